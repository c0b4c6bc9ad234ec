#!/usr/bin/env bash
# Parameter studies sent to a real (one-node) Slurm cluster by kelvaro-run: a 3-point study runs
# to the end through --slurm and --status; in a second one a running point is cancelled with
# --cancel and the others finish; a held study is cancelled before any point starts and resumed.
# Usage: study_slurm_test.sh KELVARO_BIN_DIR. Skips (exit 77) without root or the packages,
# unless CI=true, where that is a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=one-node-slurm.sh
source "$here/one-node-slurm.sh"

one_node_slurm_require "the cluster study test"

bin=$(cd "${1:?the program directory}" && pwd)
runner=$bin/kelvaro-run
model=$bin/Models/DefModel.cfg

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

t0=$SECONDS
one_node_slurm_test_start
tmp=$ONS_TMP
# A project path a shell would split or unquote, as the job script must not.
project="$ONS_TMP/work/my 'project' \$x"
mkdir -p "$project"
one_node_slurm_on_failure() {
    one_node_slurm_tail "$project"/.studies/*/slurm-* "$project"/.studies/*/study.txt
}

# Each study state check runs the runner: once a second is often enough.
ONS_POLL_S=1

# A field of point INDEX in the study file (tab-separated: index, values, changes, calculation,
# state, reason, job, set), counted back from the job column, found by its name.
field() { # STUDY INDEX COLUMNS-BEFORE-THE-JOB (0 job, 1 reason, 2 state, 3 calculation)
    awk -F'\t' -v i="$2" -v c="$3" '
        j && $1 == i { print $(j - c) }
        $1 == "index" { for (k = 1; k <= NF; ++k) if ($k == "job") j = k }' "$1/study.txt"
}
point_state() { field "$1" "$2" 2; }
# --status brings the study file up to date; true when every listed point has the state.
states_are() {
    local study=$1 want=$2 i
    shift 2
    "$runner" --status "$study" >"$tmp/status.txt" 2>&1 || return 1
    for i in "$@"; do [ "$(point_state "$study" "$i")" = "$want" ] || return 1; done
}
submit() { # NAME OUTPUT ARGS...: submits a study; prints its job id
    local name=$1 out=$2
    shift 2
    "$runner" --vary "$@" --name "$name" --project "$project" --slurm "$model" >"$out" 2>&1 ||
        return 1
    sed -n 's/^Job \([0-9]*\)$/\1/p' "$out"
}

# --- three points to the end ----------------------------------------------------------------
t1=$SECONDS
study="$project/.studies/U sweep"
job=$(submit "U sweep" "$tmp/submit1.txt" gen.U=15000,20000,25000 --set time.EndTime=4e-6 \
    --slurm-opt "--time=00:05:00 --comment='a study with blanks'") ||
    fail "--vary --slurm did not submit: $(cat "$tmp/submit1.txt")"
if [ -n "${job:-}" ]; then
    grep -q '^#SBATCH --array=0-2$' "$study/slurm-job.sh" || fail "the job script has no array 0-2"
    for i in 0 1 2; do
        [ "$(field "$study" "$i" 0)" = "${job}_$i" ] || fail "point $i: no job id ${job}_$i recorded"
        calc=$(field "$study" "$i" 3)
        [ -n "$calc" ] && [ -d "$project/$calc" ] || fail "point $i: no directory made at submission"
    done
    one_node_slurm_wait_for 120 states_are "$study" finished 0 1 2 ||
        fail "--status did not show the three points finished in 120 s: $(cat "$tmp/status.txt")"
    for i in 0 1 2; do
        calc=$project/$(field "$study" "$i" 3)
        grep -q '^state=finished$' "$calc/run-state.txt" 2>/dev/null ||
            fail "point $i: run-state.txt does not say finished"
        [ -s "$calc/dat-files/304_EnergyParams.dat" ] || fail "point $i: no dat-files written"
        "$runner" --list "$calc/DefModel.cfg" | grep -qx "gen.U=$((15000 + 5000 * i))" ||
            fail "point $i: its cfg copy does not hold its value"
        [ -f "$study/slurm-${job}_$i.out" ] || fail "point $i: no task log in the study folder"
    done
fi
echo "3-point study done in $((SECONDS - t1)) s"

# --- a running point cancelled, the others finish --------------------------------------------
t2=$SECONDS
study="$project/.studies/long one"
job=$(submit "long one" "$tmp/submit2.txt" time.EndTime=4e-6,3e-4,4e-6) ||
    fail "the second study was not submitted: $(cat "$tmp/submit2.txt")"
if [ -n "${job:-}" ]; then
    one_node_slurm_wait_for 60 states_are "$study" running 1 ||
        fail "point 1 did not start running in 60 s"
    "$runner" --cancel "$study" --index 1 >"$tmp/cancel.txt" 2>&1 ||
        fail "--cancel --index 1 failed: $(cat "$tmp/cancel.txt")"
    one_node_slurm_wait_for 120 states_are "$study" finished 0 2 ||
        fail "points 0 and 2 did not finish beside the cancel: $(cat "$tmp/status.txt")"
    one_node_slurm_wait_for 30 states_are "$study" stopped 1 ||
        fail "the cancelled point is not shown stopped: $(cat "$tmp/status.txt")"
    calc=$project/$(field "$study" 1 3)
    grep -q '^state=stopped$' "$calc/run-state.txt" 2>/dev/null ||
        fail "the cancelled point's run-state.txt does not say stopped"
fi
echo "cancel of a running point checked in $((SECONDS - t2)) s"

# --- a held study cancelled before any point starts, then resumed ---------------------------
study="$project/.studies/held"
job=$(submit held "$tmp/submit3.txt" gen.U=15000,20000 --set time.EndTime=4e-6 \
    --slurm-opt --hold) ||
    fail "the held study was not submitted: $(cat "$tmp/submit3.txt")"
if [ -n "${job:-}" ]; then
    states_are "$study" waiting 0 1 || fail "the held points are not waiting"
    made_calc=$(field "$study" 0 3)
    "$runner" --cancel "$study" >"$tmp/cancel.txt" 2>&1 || fail "--cancel of the held study failed"
    states_are "$study" stopped 0 1 || fail "the held points are not stopped after the cancel"
    [ "$(field "$study" 0 1)" = "cancelled before it started" ] ||
        fail "a held point's reason is '$(field "$study" 0 1)'"
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] || fail "the held job is still queued"
    # The directory made at the submission and never run in is gone with its record.
    [ -n "$made_calc" ] && [ ! -e "$project/$made_calc" ] && [ -z "$(field "$study" 0 3)" ] ||
        fail "the held point's unused directory '$made_calc' was not removed"
    # A resume sends the stopped points again, in new calculation directories; without
    # --slurm-opt it would take the kept options, and --hold is not one of them.
    "$runner" --resume "$study" --slurm >"$tmp/resume.txt" 2>&1 ||
        fail "--resume --slurm failed: $(cat "$tmp/resume.txt")"
    again=$(sed -n 's/^Job \([0-9]*\)$/\1/p' "$tmp/resume.txt")
    [ -n "$again" ] && [ "$again" != "$job" ] || fail "--resume --slurm printed no new job id"
    [ -n "$(field "$study" 0 3)" ] || fail "the resumed point has no directory"
    one_node_slurm_wait_for 120 states_are "$study" finished 0 1 ||
        fail "the resumed points did not finish: $(cat "$tmp/status.txt")"
fi

echo "whole test $((SECONDS - t0)) s"
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "cluster studies: submitted, followed, cancelled as expected"
