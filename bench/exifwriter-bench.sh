#!/usr/bin/env bash
# exifwriter-bench.sh [ROUNDS]: the XMP route of the EXIF date writer on a 3 MB JPEG against
# a plain copy of the file and one exiftool run, side by side. Build first (scripts/build.sh;
# BUILD_DIR names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
build=${BUILD_DIR:-build}
photo=/tmp/quillstamp-bench-3mb.jpg
if [[ ! -f "$photo" ]]; then
    # 2500 x 1875 of noise at this quality comes to about 3 MB.
    ffmpeg -v error -y -f lavfi -i "nullsrc=s=2500x1875,geq=random(1)*255:128:128" \
        -frames:v 1 -q:v 3 "$photo"
    exiftool -q -overwrite_original "-AllDates=2019:05:06 07:08:09" "$photo"
fi
export QUILLSTAMP_APP_DIR=$PWD/$build/Quillstamp.app
cat "$photo" > /dev/null
"$build"/bench/exifwriter_bench "$photo" "$rounds"
