#!/usr/bin/env bash
# preview-bench.sh [FOLDER] [RUNS]: the thumbnail builder against ImageMagick's convert
# -thumbnail and ffmpeg's single-frame extraction, and the preview of 12-megapixel JPEGs,
# side by side in one run. Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp/quillstamp-bench-preview}
runs=${2:-10}
mkdir -p "$folder"
bench/make-photos.sh "$folder/seed" 1
if [[ ! -f "$folder/photo-real.heic" ]]; then
    cp "$folder/seed/IMG_0001.jpg" "$folder/photo-plain.jpg"
    cp "$folder/seed/IMG_0001.jpg" "$folder/photo-thumb.jpg"
    ffmpeg -v error -y -i "$folder/photo-plain.jpg" -vf scale=160:120 "$folder/small.jpg"
    exiftool -q -overwrite_original "-ThumbnailImage<=$folder/small.jpg" "$folder/photo-thumb.jpg"
    ffmpeg -v error -y -i "$folder/photo-plain.jpg" "$folder/photo.png"
    heif-enc -q 50 -o "$folder/photo.heic" "$folder/photo.png" > /dev/null
    heif-enc -q 50 -t 320 -o "$folder/photo-thumb.heic" "$folder/photo.png" > /dev/null
    ffmpeg -v error -y -f lavfi -i "nullsrc=s=4032x3024,geq=random(1)*255:128:128" \
        -frames:v 1 -q:v 3 "$folder/photo-4032.jpg"
    # A 12-megapixel picture of a phone photo's file size (about 3.6 MB), beside the noise
    # of make-photos.sh (about 8 MB), whose entropy decoding is the worst case.
    ffmpeg -v error -y -f lavfi -i "mandelbrot=s=4000x3000,noise=c0s=10:c0f=t" \
        -frames:v 1 -q:v 2 "$folder/photo-real.jpg"
    # The phone photo's picture as HEIC too, without a thumbnail image.
    ffmpeg -v error -y -i "$folder/photo-real.jpg" "$folder/photo-real.png"
    heif-enc -q 50 -o "$folder/photo-real.heic" "$folder/photo-real.png" > /dev/null
    ffmpeg -v error -y -f lavfi -i testsrc2=duration=60:size=1920x1080:rate=30 \
        -c:v libx264 -pix_fmt yuv420p "$folder/video.mp4"
fi
cat "$folder"/*.jpg "$folder"/*.heic "$folder"/*.mp4 > /dev/null
build=${BUILD_DIR:-build}
export QUILLSTAMP_APP_DIR=$PWD/$build/Quillstamp.app
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$build"/bench/preview/preview_bench "$folder" "$runs"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
peer() { # label, command...
    local label=$1
    shift
    "$@" > /dev/null 2>&1
    local start end
    start=$(date +%s.%N)
    for ((i = 0; i < runs; i++)); do "$@" > /dev/null 2>&1; done
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v n="$runs" -v l="$label" \
        'BEGIN { printf "peer      %-16s %8.2f ms\n", l, (e - s) * 1000 / n }'
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in photo-thumb.jpg photo-plain.jpg photo-real.jpg photo-thumb.heic photo.heic photo-real.heic; do
    peer "$name" /usr/bin/convert "$folder/$name" -thumbnail 160x120 "$out/out.jpg"
done
# The builder takes the frame at 30 s of a 60-second video.
peer video.mp4 ffmpeg -v error -y -ss 30 -i "$folder/video.mp4" -frames:v 1 "$out/out.jpg"
