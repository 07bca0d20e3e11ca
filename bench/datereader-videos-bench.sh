#!/usr/bin/env bash
# datereader-videos-bench.sh [FOLDER] [COUNT]: the date reader over a folder of videos, with
# the kept exiftool and with one-shot runs, against one exiftool batch over the same files.
# Build first (scripts/build.sh; BUILD_DIR names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp/quillstamp-bench-videos}
count=${2:-200}
build=${BUILD_DIR:-build}
mkdir -p "$folder"
template="$folder/template.mp4.src"
if [[ ! -f "$template" ]]; then
    ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -pix_fmt yuv420p \
        -metadata creation_time=2019-05-06T07:08:09Z -f mp4 "$template"
fi
for ((i = 1; i <= count; i++)); do
    name=$(printf '%s/clip%04d.mp4' "$folder" "$i")
    [[ -f "$name" ]] || cp "$template" "$name"
done
export QUILLSTAMP_APP_DIR=$PWD/$build/Quillstamp.app
cat "$folder"/*.mp4 > /dev/null
"$build"/bench/datereader_bench "$folder" mov
"$build"/bench/datereader_bench "$folder" mov oneshot
start=$(date +%s.%N)
exiftool -fast2 -CreateDate -a -S "$folder"/*.mp4 > /dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$count" \
    'BEGIN { ms = (e - s) * 1000; printf "exiftool -fast2 batch: %d videos, %.1f ms in all, %.3f ms per video\n", n, ms, ms / n }'
# The -fast batch: the peer that the reader's goal is measured against (-fast2 turns found
# dates into none on some files, so the reader does not use it).
start=$(date +%s.%N)
exiftool -fast -CreateDate -a -S "$folder"/*.mp4 > /dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$count" \
    'BEGIN { ms = (e - s) * 1000; printf "exiftool -fast batch: %d videos, %.1f ms in all, %.3f ms per video\n", n, ms, ms / n }'
# The same batch with the reader's own argument list (no -fast2), for comparison.
start=$(date +%s.%N)
exiftool -CreateDate -a -S "$folder"/*.mp4 > /dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$count" \
    'BEGIN { ms = (e - s) * 1000; printf "exiftool batch without -fast2: %d videos, %.1f ms in all, %.3f ms per video\n", n, ms, ms / n }'
