#!/usr/bin/env bash
# run-bench.sh [FOLDER] [COUNT]: a date-change run over COUNT JPEGs of 12 megapixels on four
# workers, with its pauses and its own work apart, backups off and on, then one
# `exiftool -alldates=… -overwrite_original` batch over the same files. Build first
# (scripts/build.sh; BUILD_DIR names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp/quillstamp-bench-run}
count=${2:-200}
build=${BUILD_DIR:-build}
bench/make-photos.sh "$folder" "$count"
export QUILLSTAMP_APP_DIR=$PWD/$build/Quillstamp.app
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cat "$folder"/*.jpg > /dev/null
"$build"/bench/batch/run_bench "$folder" 10000
start=$(date +%s.%N)
exiftool -q -overwrite_original "-alldates=2022:01:02 03:04:05" "$folder"/IMG_*.jpg
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$count" \
    'BEGIN { printf "%-44s %8.2f s  %7.1f files/s\n", "exiftool -alldates=... -overwrite_original", e - s, n / (e - s) }'
