#!/usr/bin/env bash
# load-bench.sh [COUNT] [THUMBCOUNT]: the folder scan's own work on the main thread against its
# pauses, side by side in one run, without and with the readers: COUNT JPEGs with thumbnails off (make-load-folder.sh jpeg,
# 18 in 100 without an Exif capture date), then THUMBCOUNT photos without embedded thumbnails
# with thumbnails on (make-load-folder.sh thumbs). Build first (scripts/build.sh; BUILD_DIR
# names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000}
thumbcount=${2:-200}
build=${BUILD_DIR:-build}
shift $(($# < 2 ? $# : 2)) # what follows goes to every medialist_bench run
photos=/tmp/quillstamp-bench-load
thumbs=/tmp/quillstamp-bench-load-thumbs
bench/make-load-folder.sh "$photos" "$count" jpeg
bench/make-load-folder.sh "$thumbs" "$thumbcount" thumbs
export QUILLSTAMP_APP_DIR=$PWD/$build/Quillstamp.app
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$photos"/* "$thumbs"/* > /dev/null
# Without the readers (as before) and with them, one after the other.
"$build"/bench/medialist_bench "$photos" noreadahead "$@"
"$build"/bench/medialist_bench "$photos" "$@"
"$build"/bench/medialist_bench "$thumbs" thumbnails noreadahead "$@"
"$build"/bench/medialist_bench "$thumbs" thumbnails "$@"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
