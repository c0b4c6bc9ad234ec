#!/usr/bin/env bash
# A study's points on a real (one-node) Slurm cluster: a 3-task job array writes one file per
# task and leaves the queue completed, and a cancelled task is reported cancelled and its process
# ends. Skips (exit 77) without root or the packages, unless CI=true, where that is a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=one-node-slurm.sh
source "$here/one-node-slurm.sh"

# --can-run: the build's configuration asks, to say early that the test will be skipped.
if [ "${1:-}" = --can-run ]; then
    reason=$(one_node_slurm_why_not)
    echo "$reason"
    [ -z "$reason" ]
    exit
fi
one_node_slurm_require "the one-node Slurm test"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

t0=$SECONDS
one_node_slurm_test_start
work=$ONS_TMP/work
mkdir -p "$work"
one_node_slurm_on_failure() { one_node_slurm_tail "$work"/*.out; }

in_queue() { [ -n "$(squeue -h -j "$1" -o %i 2>/dev/null)" ]; }
left_queue() { ! in_queue "$1"; }
# JobState of one array task, as the controller keeps it after the task left the queue.
task_state() {
    scontrol show job "$1_$2" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | head -n 1 | cut -d= -f2
}
files_written() {
    local job=$1 i
    shift
    for i in "$@"; do [ -f "$work/$job.point-$i.txt" ] || return 1; done
}

submit() {
    sbatch --parsable --chdir="$work" --output="$work/%A_%a.out" "$@" | cut -d';' -f1
}

# Each task writes its point's file from the task id Slurm gives it. Task 1 of a job submitted
# with the argument "hold-one" first records its shell's id, then sleeps, so it can be cancelled
# while running.
cat >"$work/point.sh" <<'EOF'
#!/bin/sh
i=$SLURM_ARRAY_TASK_ID
if [ "${1:-}" = hold-one ] && [ "$i" = 1 ]; then
    echo $$ > "$SLURM_ARRAY_JOB_ID.running-$i"
    sleep 600
fi
echo "point $i of job $SLURM_ARRAY_JOB_ID on $SLURMD_NODENAME" > "$SLURM_ARRAY_JOB_ID.point-$i.txt"
EOF
chmod +x "$work/point.sh"
host=$(hostname -s)

# --- three points run to the end -----------------------------------------------------------
t1=$SECONDS
job=$(submit --array=0-2 "$work/point.sh") || fail "sbatch refused the 3-task array"
if [ -n "${job:-}" ]; then
    one_node_slurm_wait_for 60 files_written "$job" 0 1 2 ||
        fail "the three point files did not appear in 60 s"
    one_node_slurm_wait_for 30 left_queue "$job" ||
        fail "job $job still in squeue after its files appeared"
    for i in 0 1 2; do
        want="point $i of job $job on $host"
        got=$(cat "$work/$job.point-$i.txt" 2>/dev/null)
        [ "$got" = "$want" ] || fail "task $i wrote '$got', expected '$want'"
        state=$(task_state "$job" "$i")
        [ "$state" = COMPLETED ] || fail "task $i: scontrol says '$state', expected COMPLETED"
    done
fi
echo "3-task array done in $((SECONDS - t1)) s"

# --- one running point cancelled, the others finish ----------------------------------------
t2=$SECONDS
job=$(submit --array=0-2 "$work/point.sh" hold-one) ||
    fail "sbatch refused the second array"
if [ -n "${job:-}" ]; then
    running=$work/$job.running-1
    one_node_slurm_wait_for 60 test -s "$running" || fail "task 1 did not start in 60 s"
    [ "$(squeue -h -j "${job}_1" -o %T 2>/dev/null)" = RUNNING ] ||
        fail "squeue does not show task 1 running"
    pid=$(cat "$running" 2>/dev/null)
    scancel "${job}_1" || fail "scancel ${job}_1 failed"
    one_node_slurm_wait_for 30 left_queue "$job" ||
        fail "job $job still in squeue 30 s after the cancel"
    state=$(task_state "$job" 1)
    [ "$state" = CANCELLED ] || fail "cancelled task: scontrol says '$state', expected CANCELLED"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null &&
        [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ]; then
        fail "the cancelled task's process $pid still runs"
    fi
    [ ! -e "$work/$job.point-1.txt" ] || fail "the cancelled task wrote its point file"
    for i in 0 2; do
        [ -f "$work/$job.point-$i.txt" ] || fail "task $i did not write its file beside the cancel"
        state=$(task_state "$job" "$i")
        [ "$state" = COMPLETED ] || fail "task $i: scontrol says '$state', expected COMPLETED"
    done
fi
echo "cancel of a running task checked in $((SECONDS - t2)) s"

# --- points still waiting are cancelled with their job --------------------------------------
job=$(submit --hold --array=0-1 "$work/point.sh") || fail "sbatch --hold refused"
if [ -n "${job:-}" ]; then
    [ "$(squeue -h -j "$job" -o %T 2>/dev/null | sort -u)" = PENDING ] ||
        fail "the held array is not pending"
    scancel "$job" || fail "scancel $job failed"
    one_node_slurm_wait_for 30 left_queue "$job" ||
        fail "held job $job still in squeue after the cancel"
    state=$(scontrol show job "$job" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | sort -u)
    [ "$state" = JobState=CANCELLED ] || fail "held array: scontrol says '$state', not CANCELLED"
    ! files_written "$job" 0 || fail "a held task ran"
fi

echo "whole test $((SECONDS - t0)) s"
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "one-node Slurm: job array, running and waiting cancels all as expected"
