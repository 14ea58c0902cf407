#!/usr/bin/env bash
# Times the full-spectrum stack analysis of ostra-batch against the numpy
# peer (shared/bench/peer_stack.py) on the same stack and prints medians of
# interleaved runs: the per-pixel stages (reading, absorbance, normalisation,
# edge kinds and the fit), the principal components with k-means, the
# clusters' mean spectra (which the peer does not make), the whole run, the
# ratios, and ostra's peak resident memory; on all cores and on two (both
# programs under taskset -c 0,1, the peer's BLAS with two threads).
#
#   bash bench/stack.sh [--runs N] [--cores all|two|both] [--size N] [--frames N]
#                       [--data DIR] [--build DIR] [--peer FILE]
#
# --runs N     runs of each program, interleaved (default 3)
# --cores C    all cores, two cores, or both one after the other (default both)
# --size N     frame width and height (default 2048)
# --frames N   energies of the stack (default 150)
# --data DIR   where ostra-demo writes the stack (16-bit counts, one contiguous
#              HDF5 dataset, 4 flat and 4 dark frames), reused when there
#              (default /tmp/ostra-bench-stack-SIZE-FRAMES)
# --build DIR  the build directory with ostra-batch and ostra-demo (default
#              build-bench in the repository, built Release when missing)
# --peer FILE  the peer script (default shared/bench/peer_stack.py beside the
#              repository)
# Needs python3-h5py and python3-numpy for the peer, GNU time and bc.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=3
cores=both
size=2048
frames=150
data=
build=$root/build-bench
peer=${OSTRA_SHARED_DIR:-$root/../shared}/bench/peer_stack.py
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --peer) peer=$2; shift 2 ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "stack.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$runs" in ''|*[!0-9]*|0) echo "stack.sh: --runs needs a positive number" >&2; exit 2 ;; esac
case "$cores" in all) modes=(all) ;; two) modes=(two) ;; both) modes=(all two) ;;
  *) echo "stack.sh: --cores takes all, two or both" >&2; exit 2 ;; esac
data=${data:-/tmp/ostra-bench-stack-$size-$frames}
case "$data" in "$root"|"$root"/*) echo "stack.sh: keep the dataset outside the repository" >&2; exit 2 ;; esac
[ -f "$peer" ] || { echo "stack.sh: no peer script at $peer" >&2; exit 2; }

if [ ! -x "$build/app/ostra-batch" ] || [ ! -x "$build/tools/demo/ostra-demo" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j8 --target ostra-batch ostra-demo
fi
if [ ! -f "$data/demo.ostra" ]; then
  "$build/tools/demo/ostra-demo" --size "$size" --layout hdf5 --frames "$frames" "$data" >/dev/null
fi
session=$data/demo.ostra
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

for mode in "${modes[@]}"; do
  pin=()
  threads=()
  if [ "$mode" = two ]; then
    pin=(taskset -c 0,1)
    threads=(env OPENBLAS_NUM_THREADS=2 OMP_NUM_THREADS=2)
  fi
  : >"$results/peer" ; : >"$results/ostra"
  for run in $(seq "$runs"); do
    "${threads[@]}" "${pin[@]}" /usr/bin/python3 "$peer" "$data/stack.h5" \
      --refs "$data/ref_v2.dat:2,$data/ref_v3.dat:3" --edge 8350 --pre-end -50 --post-start 100 \
      --fit 8330,8400 --pca 5 --clusters 4 --scores 3 2>/dev/null |
      awk '/^(read|absorbance|normalise|edge-kinds|lcf) / {p += $2} /^(pca|kmeans) / {c += $2}
           /^total / {t = $2} END {print p, c, t}' >>"$results/peer"
    "${pin[@]}" /usr/bin/time -f 'rss %M' "$build/app/ostra-batch" --timing --stack-results "$results/r.h5" \
      "$session" 2>&1 >/dev/null |
      awk '/timing: stack pixels/ {p = $4} /timing: stack (pca|kmeans) / {c += $4}
           /timing: stack cluster-spectra/ {s = $4}
           /timing: stack [0-9.]+ s/ {t = $3} /^rss / {m = $2} END {print p, c, t, m, s}' >>"$results/ostra"
  done
  col() { awk -v k="$2" '{print $k}' "$results/$1" | median; }
  pp=$(col peer 1); pc=$(col peer 2); pt=$(col peer 3)
  op=$(col ostra 1); oc=$(col ostra 2); ot=$(col ostra 3); om=$(col ostra 4); os=$(col ostra 5)
  echo "== $size x $size x $frames, $mode cores, medians of $runs interleaved runs (load $(cut -d' ' -f1 /proc/loadavg)) =="
  printf '%-40s %10s %10s %8s\n' step peer ostra ratio
  printf '%-40s %10.2f %10.2f %7.1fx\n' "read, absorbance, normalise, edges, LCF" "$pp" "$op" "$(echo "$pp / $op" | bc -l)"
  printf '%-40s %10.2f %10.2f %7.1fx\n' "PCA and k-means" "$pc" "$oc" "$(echo "$pc / $oc" | bc -l)"
  printf '%-40s %10s %10.2f\n' "the clusters' mean spectra" "-" "$os"
  printf '%-40s %10.2f %10.2f %7.1fx\n' "whole run" "$pt" "$ot" "$(echo "$pt / $ot" | bc -l)"
  printf '%-40s %21.0f MB\n' "ostra's peak resident memory" "$(echo "$om / 1024" | bc -l)"
done
