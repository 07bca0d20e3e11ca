#!/usr/bin/env bash
# Installs what is missing, builds Quillstamp and starts it; the arguments go on to the
# application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/Quillstamp.app/Contents/MacOS/quillstamp "$@"
