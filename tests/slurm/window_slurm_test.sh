#!/usr/bin/env bash
# A study sent to a real (one-node) Slurm cluster from the program's dialog and followed in its
# window until its points finish: the cluster is started here, the window test runs against it.
# Usage: window_slurm_test.sh MAIN_CLUSTER_TEST. Skips (exit 77) without root or the packages,
# unless CI=true, where that is a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=one-node-slurm.sh
source "$here/one-node-slurm.sh"

one_node_slurm_require "the study window's cluster test"

test_binary=${1:?the window test binary}
one_node_slurm_test_start
KELVARO_SLURM_CONF=$SLURM_CONF "$test_binary" --gtest_filter='MainClusterSlurm.*'
