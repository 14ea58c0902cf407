#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for trying the job-array script
# on a real scheduler: munge, slurmctld and slurmd from Debian's packages
# (munge, slurm-wlm), every file (key, sockets, slurm.conf, state, logs) in a
# work folder of their own, on ports of their own, so nothing of a cluster the
# machine may belong to is touched. It runs examples/slurm/ostra-array.sh over
# a 20-member demo series, checks that the merged summary is the one a serial
# run writes, prints the times, and stops every daemon it started.
#   tools/slurm-local.sh [BUILD_DIR [WORK_DIR]]
# Needs root (slurmd starts jobs as their user). Exit 0: the summaries agree;
# 1: they differ or the jobs did not finish; 77: the cluster cannot be set up
# here (packages missing, not root, daemons that do not start).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build}")
work=${2:-$build/slurm-local}
members=20
size=64
skip() { echo "slurm-local: $*" >&2; exit 77; }
# Seconds since a `date +%s%N`, to the millisecond.
seconds() { local ms=$(( ($(date +%s%N) - $1) / 1000000 )); printf '%d.%03d' $((ms / 1000)) $((ms % 1000)); }

for p in munged slurmctld slurmd sbatch squeue sinfo; do
  command -v "$p" >/dev/null || skip "$p is missing: apt-get install slurm-wlm munge"
done
[ "$(id -u)" -eq 0 ] || skip "needs root to run slurmd"

rm -rf "$work"
mkdir -p "$work"/{munge,state,spool,log}
work=$(realpath "$work")
chmod 700 "$work/munge"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
  done
}
trap cleanup EXIT

# munge with a key of its own.
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
munged --force --key-file="$work/munge/munge.key" --socket="$socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/log/munged.log" \
  --seed-file="$work/munge/munge.seed" || skip "munged does not start: $(tail -3 "$work/log/munged.log")"
pids+=("$(cat "$work/munge/munged.pid")")

host=$(hostname -s)
cpus=$(nproc)
export SLURM_CONF=$work/slurm.conf
cat > "$SLURM_CONF" <<CONF
ClusterName=ostralocal
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=16817
SlurmdPort=16818
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SchedulerType=sched/backfill
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -i -f "$SLURM_CONF" || skip "slurmctld does not start: $(tail -3 "$work/log/slurmctld.log")"
for _ in $(seq 50); do [ -s "$work/slurmctld.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$work/slurmctld.pid")")
slurmd -f "$SLURM_CONF" || skip "slurmd does not start: $(tail -3 "$work/log/slurmd.log")"
for _ in $(seq 50); do [ -s "$work/slurmd.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$work/slurmd.pid")")
ready=0
for _ in $(seq 100); do
  if sinfo -h -o '%T' 2>/dev/null | grep -q -E '^(idle|mixed|allocated)'; then ready=1; break; fi
  sleep 0.2
done
[ $ready -eq 1 ] || skip "the node does not come up: $(tail -3 "$work/log/slurmd.log")"

export QT_QPA_PLATFORM=offscreen
export OSTRA_BATCH=$build/app/ostra-batch
"$root/tools/demo-series.sh" "$build/tools/demo/ostra-demo" "$work/series" $members $size

start=$(date +%s%N)
"$OSTRA_BATCH" --template "$work/series/m01/demo.ostra" --members "$work/series/members.csv" \
  --out "$work/out" --summary "$work/serial.csv" >"$work/log/serial.log" 2>&1
serial=$(seconds "$start")

start=$(date +%s%N)
"$root/examples/slurm/ostra-array.sh" "$work/series/m01/demo.ostra" "$work/series/members.csv" \
  "$work/out" --cpus-per-task=2
done=0
for _ in $(seq 1200); do
  if [ -s "$work/out/summary.csv" ] && [ -z "$(squeue -h 2>/dev/null)" ]; then done=1; break; fi
  sleep 0.25
done
array=$(seconds "$start")
[ $done -eq 1 ] || { echo "slurm-local: the jobs did not finish; see $work/log" >&2; exit 1; }

echo "slurm-local: $members members of ${size} x ${size} pixels on $cpus CPUs:" \
  "serial ${serial} s, job array of 2-CPU tasks with the merge ${array} s"
if cmp "$work/serial.csv" "$work/out/summary.csv"; then
  echo "slurm-local: the merged summary is the serial one"
else
  diff "$work/serial.csv" "$work/out/summary.csv" | head >&2
  exit 1
fi
