#!/usr/bin/env bash
# Builds the fuzz flavour and runs every fuzz target longer than the short runs of test.sh, each
# over its own corpus (the seeds committed with its tests and what earlier runs found).
#   scripts/fuzz-long.sh                     every target in build-fuzz/fuzz/, 300 s each
#   scripts/fuzz-long.sh NAME...             only these targets
#   FUZZ_TIME=3600 scripts/fuzz-long.sh      another time per target, in seconds
# Inputs that crash a target are kept in build-fuzz/fuzz/artifacts/. Exits non-zero when any
# target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_TIME:-300}
./scripts/build.sh fuzz

fuzzdir=build-fuzz/fuzz
artifacts=$fuzzdir/artifacts
mkdir -p "$artifacts"

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for f in "$fuzzdir"/*; do
        if [ -f "$f" ] && [ -x "$f" ]; then
            targets+=("$(basename "$f")")
        fi
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $fuzzdir" >&2
    exit 1
fi

# The arguments CTest gives a target (its corpus directories and options), without its short
# run count: read from the add_test line the build wrote for it.
target_args() {
    local name=$1 line
    line=$(grep -rhF "add_test([=[$name]=]" --include=CTestTestfile.cmake build-fuzz || true)
    [ -n "$line" ] || return 0
    grep -o '"[^"]*"' <<<"$line" | sed -e 's/^"//' -e 's/"$//' | tail -n +2 | grep -v '^-runs='
}

status=0
for name in "${targets[@]}"; do
    exe=$fuzzdir/$name
    if [ ! -x "$exe" ]; then
        echo "no fuzz target $exe" >&2
        status=1
        continue
    fi
    mapfile -t args < <(target_args "$name")
    if [ ${#args[@]} -eq 0 ]; then
        mkdir -p "$fuzzdir/$name.corpus"
        args=(-max_len=65536 "$fuzzdir/$name.corpus")
    fi
    printf '\n==== %s, %s s ====\n' "$name" "$seconds"
    if ! QT_QPA_PLATFORM=offscreen "$exe" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" "${args[@]}"; then
        echo "FAILED: $name (inputs in $artifacts)" >&2
        status=1
    fi
done
exit "$status"
