#!/usr/bin/env bash
# A study sent to a real (one-node) Slurm cluster from the program's dialog and followed in its
# window until its points finish: the cluster is started here, the window test runs against it.
# Usage: window_slurm_test.sh MAIN_CLUSTER_TEST. Skips (exit 77) without root or the packages,
# unless CI=true, where that is a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=one-node-slurm.sh
source "$here/one-node-slurm.sh"

why_not() {
    local missing
    if [ "$(id -u)" -ne 0 ]; then
        echo "it needs root (slurmd starts jobs as their users)"
    elif missing=$(one_node_slurm_missing_tool); then
        echo "$missing is missing (scripts/install-deps.sh installs slurm-wlm and munge)"
    fi
}

reason=$(why_not)
if [ -n "$reason" ]; then
    if [ "${CI:-}" = true ]; then
        echo "FAIL: the study window's cluster test cannot run: $reason" >&2
        exit 1
    fi
    echo "SKIPPED: the study window's cluster test cannot run: $reason"
    exit 77
fi

test_binary=${1:?the window test binary}
tmp=$(mktemp -d)
# Jobs and munge clients must be able to pass through to the socket.
chmod 0711 "$tmp"
cluster=$tmp/cluster
status=1
finish() {
    one_node_slurm_stop "$cluster"
    if [ "$status" -ne 0 ]; then
        for f in "$cluster"/log/*; do
            [ -s "$f" ] && { echo "---- $f"; tail -n 30 "$f"; }
        done >&2
    fi
    rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP PIPE

one_node_slurm_start "$cluster" || {
    echo "FAIL: the one-node cluster did not start" >&2
    exit 1
}
KELVARO_SLURM_CONF=$cluster/slurm.conf "$test_binary" \
    --gtest_filter='MainClusterSlurm.*'
status=$?
exit "$status"
