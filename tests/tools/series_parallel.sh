#!/usr/bin/env bash
# The GNU parallel recipe of docs/cluster.md over a 20-member series with a bad
# member: its merged summary must be the serial run's, byte for byte.
#   series_parallel.sh OSTRA_BATCH OSTRA_DEMO SOURCE_DIR WORK_DIR
set -euo pipefail
batch=$1 demo=$2 source=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
cd "$work"
"$source/tools/demo-series.sh" "$demo" series 20 32 --bad

# serially, one process (into the same folders: the messages name them)
"$batch" --template series/m01/demo.ostra --members series/members.csv --out out \
  --summary serial.csv >serial.log 2>&1 && exit 1  # the bad member makes it 2
# the recipe
M=$(( $(grep -c . series/members.csv) - 1 ))
J=3
T=$(( $(nproc) / J )); [ "$T" -ge 1 ] || T=1
mkdir -p parts logs
seq "$M" | parallel --will-cite -j "$J" \
  "$batch" --threads "$T" --template series/m01/demo.ostra --members series/members.csv \
  --out out --member {} --summary parts/{}.csv '>' logs/{}.log '2>&1' || true
"$batch" --merge-summaries parallel.csv $(seq -f 'parts/%g.csv' "$M")

cmp serial.csv parallel.csv
[ "$(grep -c ",ok," parallel.csv)" -eq 20 ]
grep -q '^missing,failed,' parallel.csv
