#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build, the threading tests under
# ThreadSanitizer, and a short run of each fuzz target. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
jobs=$(nproc)
status=0

stage() { printf '\n==== %s ====\n' "$*"; }

stage "normal build"
./scripts/build.sh normal
ctest --test-dir build --output-on-failure -j "$jobs" || status=1

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
./scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE "fuzz|slurm|locale" || status=1

stage "ThreadSanitizer (threading tests)"
./scripts/build.sh tsan
if [ -n "$(ctest --test-dir build-tsan -N -L threading | grep 'Test *#')" ]; then
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threading -LE locale || status=1
fi

stage "fuzz targets, short runs"
./scripts/build.sh fuzz
if [ -n "$(ctest --test-dir build-fuzz -N -L fuzz | grep 'Test *#')" ]; then
    ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz || status=1
fi

if [ "$status" -ne 0 ]; then
    stage "FAILED"
else
    stage "all tests passed"
fi
exit "$status"
