#!/usr/bin/env bash
# daterescue-bench.sh [FOLDER] [COUNT]: Change Now of the Date Rescue window over COUNT JPEGs,
# with "Current Date" beside one `touch -d` over the same files, and with "EXIF Date" beside
# one `exiftool -fast2` read over them. Build first (scripts/build.sh). The photos are
# 640 x 480 of noise with EXIF dates; FOLDER defaults to a new temporary folder, removed after.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${2:-1000}
if [[ $# -ge 1 ]]; then
    folder=$1
else
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
fi
mkdir -p "$folder"
seed="$folder/.seed.jpg"
if [[ ! -f "$seed" ]]; then
    ffmpeg -v error -y -f lavfi -i "nullsrc=s=640x480,geq=random(1)*255:128:128" \
        -frames:v 1 -q:v 3 "$seed"
    exiftool -q -overwrite_original "-AllDates=2019:05:06 07:08:09" "$seed"
fi
for ((i = 1; i <= count; i++)); do
    name=$(printf '%s/IMG_%04d.jpg' "$folder" "$i")
    [[ -f "$name" ]] || cp "$seed" "$name"
done
export QUILLSTAMP_APP_DIR=$PWD/build/Quillstamp.app
cat "$folder"/*.jpg > /dev/null
build/bench/daterescue/daterescue_bench "$folder"
# The median of five runs of a command over the files, as for Change Now.
timed() {
    local label=$1
    shift
    local runs=()
    for round in 1 2 3 4 5; do
        local start end
        start=$(date +%s.%N)
        "$@" > /dev/null
        end=$(date +%s.%N)
        runs+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }')")
    done
    printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p | awk -v n="$count" -v l="$label" \
        '{ printf "%s: %d files, median of 5: %.1f ms in all, %.3f ms per file\n", l, n, $1, $1 / n }'
}
timed "touch -d, one process" touch -d "2020-01-02 03:04:05" "$folder"/IMG_*.jpg
timed "exiftool -fast2 -CreateDate -a -S" exiftool -fast2 -CreateDate -a -S "$folder"/IMG_*.jpg
