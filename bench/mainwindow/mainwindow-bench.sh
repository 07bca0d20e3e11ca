#!/usr/bin/env bash
# The list painting, the preview of a large photo and the memory with 10,000 rows, in
# private data folders on the offscreen platform. Usage: bench/mainwindow/mainwindow-bench.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QUILLSTAMP_APP_DIR=$PWD/build/Quillstamp.app
build/bench/mainwindow/mainwindow_bench
