#!/usr/bin/env bash
# make-load-folder.sh FOLDER COUNT [KIND]: COUNT photos of 12 megapixels for the folder-load
# benchmarks, copies of three templates in a fixed mix. KIND "jpeg" (the default): the noise
# JPEG of make-photos.sh with EXIF dates and no embedded thumbnail, and every 100 files 18 of
# them without any Exif capture date (no DateTimeOriginal, no DateTimeDigitized), which the
# date reader asks exiftool about. KIND "thumbs": JPEGs and HEICs without embedded thumbnails,
# the files whose thumbnails are decoded from the picture: a 3.6 MB JPEG of a phone photo's
# size, the 8 MB noise JPEG, and every tenth file a HEIC (heif-enc -q 50, one image, no
# thumbnail).
set -euo pipefail
folder=$1
count=${2:-1000}
kind=${3:-jpeg}
mkdir -p "$folder"
# The templates lie beside the folder: the scan enters hidden folders too.
seed="${folder%/}.seed"
mkdir -p "$seed"
if [[ ! -f "$seed/noise.jpg" ]]; then
    ffmpeg -v error -y -f lavfi -i "nullsrc=s=4000x3000,geq=random(1)*255:128:128" \
        -frames:v 1 -q:v 3 "$seed/noise.jpg"
    exiftool -q -overwrite_original "-AllDates=2019:05:06 07:08:09" "$seed/noise.jpg"
    cp "$seed/noise.jpg" "$seed/nodate.jpg"
    exiftool -q -overwrite_original "-ExifIFD:DateTimeOriginal=" "-ExifIFD:CreateDate=" \
        "$seed/nodate.jpg"
    ffmpeg -v error -y -f lavfi -i "mandelbrot=s=4000x3000,noise=c0s=10:c0f=t" \
        -frames:v 1 -q:v 2 "$seed/phone.jpg"
    exiftool -q -overwrite_original "-AllDates=2020:07:08 09:10:11" "$seed/phone.jpg"
    ffmpeg -v error -y -i "$seed/phone.jpg" "$seed/phone.png"
    heif-enc -q 50 -o "$seed/phone.heic" "$seed/phone.png" > /dev/null
fi
for ((i = 1; i <= count; i++)); do
    if [[ $kind == thumbs ]]; then
        if ((i % 10 == 0)); then
            source="$seed/phone.heic" name=$(printf 'IMG_%04d.heic' "$i")
        elif ((i % 2 == 0)); then
            source="$seed/noise.jpg" name=$(printf 'IMG_%04d.jpg' "$i")
        else
            source="$seed/phone.jpg" name=$(printf 'IMG_%04d.jpg' "$i")
        fi
    else
        name=$(printf 'IMG_%04d.jpg' "$i")
        if ((i % 100 < 18)); then source="$seed/nodate.jpg"; else source="$seed/noise.jpg"; fi
    fi
    [[ -f "$folder/$name" ]] || cp "$source" "$folder/$name"
done
