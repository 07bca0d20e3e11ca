#!/usr/bin/env bash
# run-bench.sh [FOLDER] [COUNT]: a date-change run over COUNT JPEGs of 12 megapixels on four
# workers, with its pauses and its own work apart, backups off and on, beside the disk's durable
# rate for as many files of the same sizes (4 writers, fsync) and one
# `exiftool -alldates=… -overwrite_original` batch over the same files followed by a flush of
# their file system, all in one run of the program. Build first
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
