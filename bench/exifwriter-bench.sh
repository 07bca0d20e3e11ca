#!/usr/bin/env bash
# exifwriter-bench.sh [ROUNDS]: the XMP route of the EXIF date writer on the shared 8 MB JPEG
# of 12 megapixels (make-photos.sh) against a plain copy of the file and one exiftool run,
# side by side, with the route's steps timed one by one. Build first (scripts/build.sh;
# BUILD_DIR names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
build=${BUILD_DIR:-build}
bench/make-photos.sh /tmp/quillstamp-bench-photos 1
photo=/tmp/quillstamp-bench-photos/.template.jpg
export QUILLSTAMP_APP_DIR=$PWD/$build/Quillstamp.app
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$photo" > /dev/null
"$build"/bench/exifwriter_bench "$photo" "$rounds"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
