#!/usr/bin/env bash
# datereader-bench.sh [FOLDER] [COUNT]: the date reader against one exiftool batch over the
# same photos, side by side in one run. Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp/quillstamp-bench-photos}
count=${2:-1000}
bench/make-photos.sh "$folder" "$count"
export QUILLSTAMP_APP_DIR=$PWD/build/Quillstamp.app
# Warm the page cache once so neither side pays for the first read from disk.
cat "$folder"/*.jpg > /dev/null
build/bench/datereader_bench "$folder"
start=$(date +%s.%N)
exiftool -fast2 -CreateDate -a -S "$folder"/*.jpg > /dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$count" \
    'BEGIN { ms = (e - s) * 1000; printf "exiftool -fast2 batch: %d photos, %.1f ms in all, %.3f ms per photo\n", n, ms, ms / n }'
