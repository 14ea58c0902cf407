#!/usr/bin/env bash
# Writes a series of demo datasets, one per member, and a members list over
# them, for trying series runs and testing them:
#   tools/demo-series.sh DEMO_EXE OUTDIR MEMBERS SIZE [--bad]
# gives OUTDIR/mNN/ (one demo dataset per member, seeds 1..MEMBERS), whose
# first, OUTDIR/m01/demo.ostra, is the template, and OUTDIR/members.csv. --bad
# adds a member whose images are missing, which must fail without stopping
# the others.
set -euo pipefail
demo=$1 out=$2 members=$3 size=$4 bad=${5:-}
mkdir -p "$out"
for ((k = 1; k <= members; ++k)); do
  "$demo" --size "$size" --seed "$k" "$out/$(printf 'm%02d' "$k")" >/dev/null
done
# The template's own rows, in its order, so that member row k is its image k.
mapfile -t images < <(sed -n 's/^ *"image": "\(.*\)",*$/\1/p' "$out/m01/demo.ostra")
{
  printf 'name'
  for ((r = 1; r <= ${#images[@]}; ++r)); do printf ',row%d' "$r"; done
  printf ',target\r\n'
  for ((k = 1; k <= members; ++k)); do
    m=$(printf 'm%02d' "$k")
    printf '%s' "$m"
    for i in "${images[@]}"; do printf ',%s/%s' "$m" "$i"; done
    printf ',%s/target.dat\r\n' "$m"
  done
  if [ "$bad" = "--bad" ]; then
    printf 'missing'
    for i in "${images[@]}"; do printf ',gone/%s' "$i"; done
    printf ',\r\n'
  fi
} > "$out/members.csv"
