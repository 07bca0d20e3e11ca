#!/usr/bin/env bash
# make-photos.sh FOLDER COUNT: COUNT distinct 12-megapixel JPEGs (4000 x 3000, noisy so
# that they have a realistic size) with EXIF dates, for the benchmarks.
set -euo pipefail
folder=$1
count=${2:-1000}
mkdir -p "$folder"
template="$folder/.template.jpg"
if [[ ! -f "$template" ]]; then
    ffmpeg -v error -y -f lavfi -i "nullsrc=s=4000x3000,geq=random(1)*255:128:128" \
        -frames:v 1 -q:v 3 "$template"
    exiftool -q -overwrite_original "-AllDates=2019:05:06 07:08:09" "$template"
fi
for ((i = 1; i <= count; i++)); do
    name=$(printf '%s/IMG_%04d.jpg' "$folder" "$i")
    [[ -f "$name" ]] || cp "$template" "$name"
done
