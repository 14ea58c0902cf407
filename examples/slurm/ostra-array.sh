#!/usr/bin/env bash
# A series on a Slurm cluster: one array task per member, then one job that
# joins their summaries once every task has ended (ended, not succeeded: a bad
# member's line says what went wrong, and the others are still wanted).
#
#   examples/slurm/ostra-array.sh TEMPLATE.ostra MEMBERS.csv OUTDIR [sbatch options...]
#
# run on a login node submits both jobs and prints their ids; OUTDIR gets the
# members' folders, parts/N.csv per member, logs/ and summary.csv. Each task
# gets the cores Slurm gives it (--cpus-per-task, 4 unless given). Set
# OSTRA_BATCH to use an ostra-batch that is not on the PATH.
#SBATCH --job-name=ostra-series
set -euo pipefail
batch=${OSTRA_BATCH:-ostra-batch}

case "${1:-}" in
--task)  # TEMPLATE MEMBERS OUTDIR, in an array task
  shift
  n=$SLURM_ARRAY_TASK_ID
  exec "$batch" --threads "${SLURM_CPUS_PER_TASK:-1}" --template "$1" --members "$2" --out "$3" \
    --member "$n" --summary "$3/parts/$n.csv"
  ;;
--merge)  # OUTDIR COUNT, after the array
  shift
  parts=()
  for ((n = 1; n <= $2; ++n)); do parts+=("$1/parts/$n.csv"); done
  exec "$batch" --merge-summaries "$1/summary.csv" "${parts[@]}"
  ;;
esac

[ $# -ge 3 ] || { echo "usage: $0 TEMPLATE.ostra MEMBERS.csv OUTDIR [sbatch options...]" >&2; exit 2; }
template=$(realpath "$1") members=$(realpath "$2")
mkdir -p "$3/parts" "$3/logs"
out=$(realpath "$3")
shift 3
# Data lines of the list; a list with line breaks inside quoted fields needs
# its count given by hand instead.
count=$(( $(grep -c . "$members") - 1 ))
[ "$count" -ge 1 ] || { echo "$members has no members" >&2; exit 2; }
script=$(realpath "${BASH_SOURCE[0]}")
array=$(sbatch --parsable --array="1-$count" --cpus-per-task=4 --output="$out/logs/%a.log" "$@" \
  "$script" --task "$template" "$members" "$out")
merge=$(sbatch --parsable --dependency="afterany:${array%%;*}" --output="$out/logs/merge.log" "$@" \
  "$script" --merge "$out" "$count")
echo "array job ${array%%;*}, merge job ${merge%%;*}: $out/summary.csv"
