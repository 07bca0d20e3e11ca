#!/usr/bin/env bash
# medialist-bench.sh [FOLDER] [COUNT]: the folder scan with thumbnails off against
# exiftool -fast2 -r over the same photos, side by side in one run, and the memory of a row
# model of 10,000 rows. Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp/quillstamp-bench-photos}
count=${2:-1000}
build=${BUILD_DIR:-build}
bench/make-photos.sh "$folder" "$count"
export QUILLSTAMP_APP_DIR=$PWD/$build/Quillstamp.app
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Warm the page cache once so neither side pays for the first read from disk.
cat "$folder"/*.jpg "$folder"/.template.jpg > /dev/null
"$build"/bench/medialist_bench "$folder" memory
start=$(date +%s.%N)
exiftool -fast2 -r -CreateDate -a -S "$folder" > /dev/null
end=$(date +%s.%N)
files=$(find "$folder" -type f -iname '*.jpg' | wc -l)
awk -v s="$start" -v e="$end" -v n="$files" \
    'BEGIN { ms = (e - s) * 1000; printf "exiftool -fast2 -r: %d photos, %.1f ms in all, %.3f ms per photo\n", n, ms, ms / n }'
