#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test in four lanes:
#   1. the tests of the normal build (build/);
#   2. the tests that decode media again under valgrind's memcheck (ctest label memcheck),
#      which sees what our calls make the uninstrumented libraries do (FFmpeg, libjpeg,
#      libheif, LibRaw, exiv2, exempi, Qt);
#   3. every test in a second build with AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-asan/);
#   4. the tests of the classes that start threads (ctest label threads) in a third build with
#      ThreadSanitizer (build-tsan/).
# Any sanitizer report fails the run, also one made by a child process or inside a test that
# expects its program to fail.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
jobs="$(nproc)"

ctest --test-dir build --output-on-failure --parallel "$jobs" --label-exclude memcheck
ctest --test-dir build --output-on-failure --parallel "$jobs" --label-regex memcheck

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_SANITIZE=ON
cmake --build build-asan --parallel "$jobs"
# Reports go to files, one per process, in a folder that the tests run as the user nobody
# can write to as well; an empty folder afterwards means that nothing was reported.
reports="$(mktemp -d "${TMPDIR:-/tmp}/quillstamp-sanitizers.XXXXXX")"
chmod 1777 "$reports"
trap 'rm -rf "$reports"' EXIT
# Leaks are looked for too. Frames inside the uninstrumented libraries have no frame
# pointers, so the stacks of allocations are taken by the slower unwinder
# (fast_unwind_on_malloc=0): only then do the suppressions, which name where in those
# libraries a leak lies (tests/support/lsan.supp), match.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
status=0
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" || status=$?

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_TSAN=ON
cmake --build build-tsan --parallel "$jobs"
# Qt and the media libraries are not instrumented: the reports that they cause, which are no
# fault of ours, are suppressed one by one, each with its reason (tests/support/tsan.supp), and
# what cannot be named there is kept out of the sanitizer's sight in the test programs
# themselves (tests/support/tsanruntime.cpp).
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
export TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan.supp:second_deadlock_stack=1:log_path=$reports/tsan"
ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --label-regex threads || status=$?

if [[ -n "$(ls -A "$reports")" ]]; then
    for report in "$reports"/*; do
        echo "==== sanitizer report $(basename "$report")"
        cat "$report"
    done
    echo "The sanitizers reported the errors above." >&2
    status=1
fi
exit "$status"
