#!/usr/bin/env bash
# Times ostra against the numpy peer on the same machine and prints a table of
# medians and ratios: loading the eight text images, the non-isosbestic map
# against the peer's pinv fit, the whole batch run against the peer's load and
# fit, and ostra's peak resident memory; on all cores, and on two (both
# programs under taskset -c 0,1, the peer's BLAS with two threads), a table
# each. Then times the other map forms on an in-memory image of the same size,
# as ratios to the linear non-isosbestic map.
#
#   bash bench/compare.sh [--runs N] [--cores all|two|both] [--data DIR] [--build DIR]
#                         [--peer FILE] [--no-maps]
#
# --runs N     runs of each program, interleaved (default 5)
# --cores C    all cores, two cores, or both one after the other (default both)
# --data DIR   where the dataset is written, and reused when it is there
#              (default /tmp/ostra-bench); keep it outside the repository
# --build DIR  Release build directory (default build-bench in the repository)
# --peer FILE  the peer script (default shared/bench/peer_numpy.py beside the
#              repository)
# --no-maps    leave out the in-memory timing of the map forms
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
data=/tmp/ostra-bench
build=$root/build-bench
peer=${OSTRA_SHARED_DIR:-$root/../shared}/bench/peer_numpy.py
maps=yes
cores=both
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --peer) peer=$2; shift 2 ;;
    --no-maps) maps=no; shift ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$runs" in ''|*[!0-9]*|0) echo "compare.sh: --runs needs a positive number" >&2; exit 2 ;; esac
case "$cores" in all) modes=(all) ;; two) modes=(two) ;; both) modes=(all two) ;;
  *) echo "compare.sh: --cores takes all, two or both" >&2; exit 2 ;; esac
case "$data" in "$root"|"$root"/*) echo "compare.sh: keep the dataset outside the repository" >&2; exit 2 ;; esac
[ -f "$peer" ] || { echo "compare.sh: no peer script at $peer" >&2; exit 2; }

# The peer runs on Debian's python with numpy, pandas and a threaded
# OpenBLAS, as a scientist's installation would; /usr/bin/time reports the
# peak memory.
py=/usr/bin/python3
# The build's own packages come from the set-up script, so that a library the
# build gains is installed here too.
source "$root/tools/setup.sh"
ostra_install_missing python3-numpy python3-pandas libopenblas0-pthread time util-linux >/dev/null

echo "Building (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target ostra-batch ostra-demo ostra-bench-maps ostra-bench-window >/dev/null

side=2048
if [ ! -f "$data/demo.ostra" ]; then
  echo "Writing the dataset ($side x $side, 8 energy points, plain text, two references) into $data"
  "$build/tools/demo/ostra-demo" --size "$side" --layout plain --energies 8 "$data" >/dev/null
fi
session=$data/demo.ostra
out=$(mktemp -d "${TMPDIR:-/tmp}/ostra-compare.XXXXXX")
trap 'rm -rf "$out"' EXIT

median() {  # column $1 of file $2
  awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One mode: `runs` interleaved runs of both programs. On two cores both run
# under taskset; the peer's BLAS is told to use two threads (OpenBLAS starts
# one per core of the machine otherwise), ostra takes them from the mask.
run_mode() {
  local mode=$1 pin=() blas=()
  if [ "$mode" = two ]; then
    pin=(taskset -c 0,1)
    blas=(OPENBLAS_NUM_THREADS=2)
  fi
  # The peer leaves OpenBLAS to pick its own kernel for this processor.
  local peer_env=(env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "${blas[@]}")
  local pt=$out/peer-$mode.txt ot=$out/ostra-$mode.txt
  : >"$pt"
  : >"$ot"
  local k load fit map write wall rss
  for ((k = 1; k <= runs; ++k)); do
    echo "$mode cores: run $k of $runs"
    "${pin[@]}" "${peer_env[@]}" "$py" "$peer" "$session" --loader pandas --solver pinv >"$out/peer.log"
    load=$(sed -n 's/^load (pandas): \([0-9.]*\) s.*/\1/p' "$out/peer.log")
    fit=$(sed -n 's/^fit (pinv): \([0-9.]*\) s.*/\1/p' "$out/peer.log")
    [ -n "$load" ] && [ -n "$fit" ] || { cat "$out/peer.log" >&2; echo "compare.sh: the peer printed no times" >&2; exit 1; }
    echo "$load $fit" >>"$pt"

    # A fresh result file each run: the run writes it, and does not also
    # delete the one before.
    rm -f "$out"/result*.dat
    "${pin[@]}" /usr/bin/time -v "$build/app/ostra-batch" --timing --write "$out/result.dat" "$session" \
      >"$out/batch.out" 2>"$out/batch.err" || { cat "$out/batch.err" >&2; exit 1; }
    load=$(sed -n 's/^timing: load \([0-9.]*\) s$/\1/p' "$out/batch.err")
    map=$(sed -n 's/^timing: calcMap \([0-9.]*\) s$/\1/p' "$out/batch.err")
    write=$(sed -n 's/^timing: write \([0-9.]*\) s$/\1/p' "$out/batch.err")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/batch.err" \
           | awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/batch.err")
    [ -n "$load" ] && [ -n "$map" ] && [ -n "$wall" ] && [ -n "$rss" ] || {
      cat "$out/batch.err" >&2; echo "compare.sh: ostra-batch printed no times" >&2; exit 1; }
    echo "$load $map ${write:-0} $wall $rss" >>"$ot"
  done
}

print_mode() {
  local mode=$1 pt=$out/peer-$mode.txt ot=$out/ostra-$mode.txt
  local p_load p_fit p_both o_load o_map o_write o_wall o_rss label tl tm tw
  p_load=$(median 1 "$pt")
  p_fit=$(median 2 "$pt")
  awk '{ print $1 + $2 }' "$pt" >"$out/peer_both.txt"
  p_both=$(median 1 "$out/peer_both.txt")
  o_load=$(median 1 "$ot")
  o_map=$(median 2 "$ot")
  o_write=$(median 3 "$ot")
  o_wall=$(median 4 "$ot")
  o_rss=$(median 5 "$ot")
  if [ "$mode" = two ]; then
    label="2 cores (taskset -c 0,1; peer: OPENBLAS_NUM_THREADS=2)"; tl=">= 12x"; tm=">= 3x"; tw=">= 8x"
  else
    label="all $(nproc) cores"; tl=">= 40x"; tm=">= 8x"; tw=">= 20x"
  fi
  echo
  echo "ostra against the numpy peer: $side x $side pixels, 8 energy points, $label,"
  echo "median of $runs interleaved runs; peer: pandas.read_csv and pinv, ostra: ostra-batch"
  awk -v pl="$p_load" -v pf="$p_fit" -v pb="$p_both" -v ol="$o_load" -v om="$o_map" \
      -v ow="$o_write" -v ot="$o_wall" -v rss="$o_rss" -v px="$((side * side))" \
      -v tl="$tl" -v tm="$tm" -v tw="$tw" 'BEGIN {
    printf "%-40s %10s %10s %8s %8s\n", "", "peer (s)", "ostra (s)", "ratio", "target"
    printf "%-40s %10.3f %10.3f %7.1fx %8s\n", "loading the 8 text images", pl, ol, pl / ol, tl
    printf "%-40s %10.3f %10.3f %7.1fx %8s\n", "NEQ map, linear (peer: pinv fit)", pf, om, pf / om, tm
    printf "%-40s %10.3f %10.3f %7.1fx %8s\n", "whole batch run (peer: load + fit)", pb, ot, pb / ot, tw
    printf "%-40s %21.3f\n", "  of which writing the result files", ow
    printf "%-40s %18.2f GB %8s %8s\n", "ostra peak resident memory", rss * 1024 / 1e9, "", "< 0.8 GB"
    printf "%-40s %21.0f\n", "  bytes per pixel (all images + result)", rss * 1024 / px
  }'
}

# The machine may be shared: its load is part of the figures.
uptime
for mode in "${modes[@]}"; do
  run_mode "$mode"
done
for mode in "${modes[@]}"; do
  print_mode "$mode"
done
uptime

if [ "$maps" = yes ]; then
  echo
  echo "Map forms on an in-memory $side x $side image at 8 energies (ostra-bench-maps):"
  "$build/bench/ostra-bench-maps" --runs "$runs" "NEQ linear" "NEQ Vic." "3ps" "exact" "least square"
fi
