#!/usr/bin/env bash
# Start-up to idle of the application with an empty list, in private settings and data
# folders, on the offscreen platform (or the display given in QT_QPA_PLATFORM/DISPLAY).
# Usage: bench/app/startup-bench.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-10}
bench=build/bench/app/startup_bench
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/org.quillstamp"
# Nothing answers on port 9 of the loopback address: the update check stays on the machine.
printf '[General]\nwebsiteurl=http://127.0.0.1:9\n' > "$home/config/org.quillstamp/Quillstamp.conf"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QUILLSTAMP_APP_DIR=$PWD/build/Quillstamp.app
"$bench" "$(date +%s%N)" >/dev/null # a first start warms the disk cache
for ((i = 0; i < runs; i++)); do
    "$bench" "$(date +%s%N)"
done | sort -k2 -n | awk '{ t[NR] = $2; m[NR] = $4; if ($4 > mmax) mmax = $4 }
    END { printf "runs %d  start-up to idle: median %.3f s, max %.3f s;  resident: median %.1f MB, max %.1f MB\n",
                 NR, t[int((NR + 1) / 2)], t[NR], m[int((NR + 1) / 2)], mmax }'
