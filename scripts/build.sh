#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh            normal build in build/
#   scripts/build.sh asan       AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/build.sh tsan       ThreadSanitizer, threading tests only, in build-tsan/
#   scripts/build.sh fuzz       libFuzzer targets with clang, in build-fuzz/
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-normal}
jobs=$(nproc)
case "$flavour" in
normal)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs"
    ;;
asan)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARO_ASAN_UBSAN=ON >/dev/null
    cmake --build build-asan -j "$jobs"
    ;;
tsan)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TSAN=ON >/dev/null
    cmake --build build-tsan -j "$jobs" --target threading_tests
    ;;
fuzz)
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVARO_FUZZ=ON >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzzers
    ;;
*)
    echo "unknown build flavour: $flavour" >&2
    exit 2
    ;;
esac
