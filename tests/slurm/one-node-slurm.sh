#!/usr/bin/env bash
# A private one-node Slurm cluster in one directory, for the tests and for trying the runner's
# cluster commands by hand. Needs root (slurmd starts jobs as their users) and Debian's slurm-wlm
# and munge packages (scripts/install-deps.sh installs them).
#
# By hand, in one terminal (Ctrl-C stops the cluster):
#   tests/slurm/one-node-slurm.sh run /tmp/cluster
# and in another:
#   eval "$(tests/slurm/one-node-slurm.sh env /tmp/cluster)"; sinfo; sbatch ...; squeue
# From a script, which then owns the daemons and reaps them when it stops them:
#   source tests/slurm/one-node-slurm.sh
#   one_node_slurm_start DIR && export SLURM_CONF=DIR/slurm.conf
#   ...
#   one_node_slurm_stop DIR
# (`one-node-slurm.sh start DIR` and `stop DIR` do the same as separate commands.)
#
# Everything lives in DIR: its own munge key and socket (never the system's key, which may be a
# real cluster's), slurm.conf with this host's CPU count and ports of its own, state, spool, logs and
# the daemons' process ids. munged, slurmctld and slurmd run in the foreground as children of the
# starting shell; stopping ends exactly those processes by their recorded ids and removes nothing.

# Bounds, in seconds.
_ons_start_limit_s=${SLURM_START_LIMIT_S:-60}
_ons_stop_limit_s=15

_ons_say() { echo "one-node-slurm: $*" >&2; }

_ons_abs() { (cd "$1" && pwd); }

# The daemons' process ids, one "name pid" line each, in start order.
_ons_pids_file() { echo "$1/daemons.pids"; }

_ons_env_lines() {
    echo "export SLURM_CONF=$1/slurm.conf"
    # The munge command-line tools do not read slurm.conf; they take --socket with this path.
    echo "export ONE_NODE_MUNGE_SOCKET=$1/munge/munge.socket"
}

# True while the process lives and is still the one we started: its command line names DIR, so a
# process id reused by an unrelated process after ours ended is never signalled.
_ons_is_ours() {
    local dir=$1 pid=$2 state
    [ -r "/proc/$pid/cmdline" ] || return 1
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || return 1
    [ "$state" != Z ] || return 1
    { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF -- "$dir/"
}

_ons_port_in_use() {
    ss -Htan "sport = :$1" 2>/dev/null | grep -q .
}

# Two neighbouring free ports away from the defaults (6817, 6818), starting from one derived from
# this shell's process id so that two runs at once try different ports first.
_ons_pick_ports() {
    local base=$((20000 + ($$ % 10000) * 2)) i p
    for ((i = 0; i < 200; i++)); do
        p=$((20000 + (base - 20000 + 2 * i) % 40000))
        if ! _ons_port_in_use "$p" && ! _ons_port_in_use $((p + 1)); then
            echo "$p"
            return 0
        fi
    done
    _ons_say "no two free neighbouring ports found"
    return 1
}

_ons_write_conf() {
    local dir=$1 host=$2 ctld_port=$3 cpus
    cpus=$(nproc)
    cat >"$dir/slurm.conf" <<EOF
# One-node test cluster; every path is inside $dir.
ClusterName=onenode
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$((ctld_port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
TmpFS=$dir/tmp
# No cgroups: the container may not delegate them, and a test job needs no confinement.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
# One CPU per task, so array tasks share the node as a study's points share a cluster.
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MailProg=/bin/true
KillWait=2
InactiveLimit=0
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=1000 State=UNKNOWN
PartitionName=debug Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
}

_ons_print_logs() {
    one_node_slurm_tail "$1"/log/* >&2
}

_ons_wait_until() {
    local what=$1 limit_s=$2
    shift 2
    local deadline=$((SECONDS + limit_s))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            _ons_say "$what did not happen within $limit_s s"
            return 1
        fi
        sleep 0.2
    done
}

_ons_munge_answers() {
    munge -n --socket="$1/munge/munge.socket" 2>/dev/null |
        unmunge --socket="$1/munge/munge.socket" >/dev/null 2>&1
}

_ons_node_state() {
    SLURM_CONF=$1/slurm.conf sinfo -h -N -o %t 2>/dev/null | head -n 1
}

_ons_node_idle() { [ "$(_ons_node_state "$1")" = idle ]; }

# The tools the cluster needs; prints the first one missing and fails.
one_node_slurm_missing_tool() {
    local tool
    for tool in munged munge unmunge slurmctld slurmd sbatch squeue scontrol scancel sinfo ss; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool"
            return 0
        fi
    done
    return 1
}

# Starts munged, slurmctld and slurmd as children of this shell and waits until the node is idle.
# On failure prints the daemons' logs, stops what it started and returns non-zero.
one_node_slurm_start() {
    local dir=$1 host port missing
    if missing=$(one_node_slurm_missing_tool); then
        _ons_say "$missing is missing (scripts/install-deps.sh installs it)"
        return 1
    fi
    mkdir -p "$dir" && dir=$(_ons_abs "$dir") || return 1
    if [ -e "$(_ons_pids_file "$dir")" ]; then
        _ons_say "$dir already has a cluster; stop it first"
        return 1
    fi
    # munged refuses a key or socket in a directory others can write to, and its clients need
    # to pass through the socket's directory.
    mkdir -p "$dir"/{munge,state,spool,run,log,tmp} || return 1
    chmod 0711 "$dir" "$dir/munge"
    dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none || return 1
    chmod 0400 "$dir/munge/munge.key"

    host=$(hostname -s)
    port=$(_ons_pick_ports) || return 1
    _ons_write_conf "$dir" "$host" "$port"
    : >"$(_ons_pids_file "$dir")"

    # As root munged wants --force; in the foreground its id is the one recorded.
    munged --foreground --force --socket="$dir/munge/munge.socket" \
        --key-file="$dir/munge/munge.key" --pid-file="$dir/run/munged.pid" \
        --log-file="$dir/log/munged.log" --seed-file="$dir/munge/munged.seed" \
        </dev/null >>"$dir/log/munged.out" 2>&1 &
    echo "munged $!" >>"$(_ons_pids_file "$dir")"
    if ! _ons_wait_until "munged answering on its socket" 15 _ons_munge_answers "$dir"; then
        _ons_print_logs "$dir"
        one_node_slurm_stop "$dir"
        return 1
    fi

    slurmctld -D -c -f "$dir/slurm.conf" </dev/null >>"$dir/log/slurmctld.out" 2>&1 &
    echo "slurmctld $!" >>"$(_ons_pids_file "$dir")"
    slurmd -D -f "$dir/slurm.conf" </dev/null >>"$dir/log/slurmd.out" 2>&1 &
    echo "slurmd $!" >>"$(_ons_pids_file "$dir")"

    if ! _ons_wait_until "the node becoming idle" "$_ons_start_limit_s" _ons_node_idle "$dir"; then
        _ons_say "node state now: '$(_ons_node_state "$dir")'"
        _ons_print_logs "$dir"
        one_node_slurm_stop "$dir"
        return 1
    fi
}

_ons_queue_empty() {
    [ -z "$(SLURM_CONF=$1/slurm.conf squeue -h -o %i 2>/dev/null)" ]
}

# Every job of this private cluster is cancelled first, so no job step outlives the daemons.
_ons_cancel_jobs() {
    local dir=$1 ctld_pid
    ctld_pid=$(awk '$1 == "slurmctld" {print $2}' "$(_ons_pids_file "$dir")")
    [ -n "$ctld_pid" ] && _ons_is_ours "$dir" "$ctld_pid" || return 0
    SLURM_CONF=$dir/slurm.conf scancel --user="$(id -un)" >/dev/null 2>&1 || return 0
    _ons_wait_until "the jobs leaving the queue" "$_ons_stop_limit_s" _ons_queue_empty "$dir" ||
        true
}

_ons_stop_one() {
    local dir=$1 name=$2 pid=$3 deadline
    _ons_is_ours "$dir" "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    deadline=$((SECONDS + _ons_stop_limit_s))
    while _ons_is_ours "$dir" "$pid"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            _ons_say "$name ($pid) ignored SIGTERM; killing it"
            kill -KILL "$pid" 2>/dev/null
            break
        fi
        sleep 0.1
    done
    # Reaps it when this shell started it; otherwise its new parent does.
    wait "$pid" 2>/dev/null
    return 0
}

# Stops the daemons started in DIR: the node, the controller, then the authentication they use.
one_node_slurm_stop() {
    local dir=$1 name pid pids
    [ -d "$dir" ] && dir=$(_ons_abs "$dir") || return 0
    pids=$(_ons_pids_file "$dir")
    [ -f "$pids" ] || return 0
    _ons_cancel_jobs "$dir"
    while read -r name pid; do
        _ons_stop_one "$dir" "$name" "$pid"
    done < <(tac "$pids")
    rm -f "$pids"
}

# Runs the cluster until Ctrl-C or SIGTERM, then stops it.
_ons_run() {
    local dir=$1
    one_node_slurm_start "$dir" || exit 1
    dir=$(_ons_abs "$dir")
    trap 'one_node_slurm_stop "$dir"; exit 0' INT TERM
    echo "One-node cluster running; in another shell:"
    echo "  eval \"\$($0 env $dir)\""
    echo "Ctrl-C stops it."
    while :; do
        sleep 1 &
        wait $!
    done
}

# --- For test scripts -------------------------------------------------------------------------

# Prints why the cluster cannot run here, or nothing.
one_node_slurm_why_not() {
    local missing
    if [ "$(id -u)" -ne 0 ]; then
        echo "it needs root (slurmd starts jobs as their users)"
    elif missing=$(one_node_slurm_missing_tool); then
        echo "$missing is missing (scripts/install-deps.sh installs slurm-wlm and munge)"
    fi
}

# Returns when the cluster can run here. Otherwise says why and exits 77 (skipped), or 1 under
# CI=true, where a skipped cluster test would hide a machine that lost its packages.
# Usage: one_node_slurm_require "the cluster study test"
one_node_slurm_require() {
    local reason
    reason=$(one_node_slurm_why_not)
    [ -z "$reason" ] && return 0
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $1 cannot run: $reason" >&2
        exit 1
    fi
    echo "SKIPPED: $1 cannot run: $reason"
    exit 77
}

# Makes a scratch directory ONS_TMP that jobs and munge clients of other users can pass through,
# starts the cluster in ONS_TMP/cluster and exports SLURM_CONF. When the script exits, for any
# reason, the daemons are stopped and ONS_TMP removed; if it exits non-zero, the daemons' logs are
# printed first, and so is what the script's own one_node_slurm_on_failure prints, if it has one.
one_node_slurm_test_start() {
    ONS_TMP=$(mktemp -d)
    chmod 0711 "$ONS_TMP"
    trap _ons_test_finish EXIT
    # A stop by signal (ctest's timeout, Ctrl-C) still stops the daemons.
    trap 'exit 1' INT TERM HUP PIPE
    local t0=$SECONDS
    one_node_slurm_start "$ONS_TMP/cluster" || {
        echo "FAIL: the one-node cluster did not start" >&2
        exit 1
    }
    export SLURM_CONF=$ONS_TMP/cluster/slurm.conf
    echo "cluster idle after $((SECONDS - t0)) s"
}

_ons_test_finish() {
    local status=$?
    one_node_slurm_stop "$ONS_TMP/cluster"
    if [ "$status" -ne 0 ]; then
        one_node_slurm_tail "$ONS_TMP"/cluster/log/* >&2
        if declare -F one_node_slurm_on_failure >/dev/null; then one_node_slurm_on_failure >&2; fi
    fi
    rm -rf "$ONS_TMP"
    return "$status"
}

# Runs the command given until it succeeds, every ONS_POLL_S seconds (0.2), for at most LIMIT
# seconds; fails when it never did. Usage: one_node_slurm_wait_for LIMIT COMMAND...
one_node_slurm_wait_for() {
    local limit_s=$1 deadline
    shift
    deadline=$((SECONDS + limit_s))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep "${ONS_POLL_S:-0.2}"
    done
}

# Prints the last lines of each non-empty file named: the daemons' logs when the cluster fails,
# and what a script's one_node_slurm_on_failure shows.
one_node_slurm_tail() {
    local f
    for f in "$@"; do
        [ -s "$f" ] && { echo "---- $f"; tail -n 30 "$f"; }
    done
    return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -uo pipefail
    [ $# -eq 2 ] || {
        echo "usage: $0 start|stop|run|env DIR" >&2
        exit 2
    }
    case "$1" in
    start) one_node_slurm_start "$2" && _ons_env_lines "$(_ons_abs "$2")" ;;
    stop) one_node_slurm_stop "$2" ;;
    run) _ons_run "$2" ;;
    env) _ons_env_lines "$(_ons_abs "$2")" ;;
    *)
        echo "usage: $0 start|stop|run|env DIR" >&2
        exit 2
        ;;
    esac
fi
