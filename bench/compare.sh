#!/usr/bin/env bash
# Times ostra against the numpy peer on the same machine and prints a table of
# medians and ratios: loading the eight text images, the non-isosbestic map
# against the peer's pinv fit, the whole batch run against the peer's load and
# fit, and ostra's peak resident memory. Then times the other map forms on an
# in-memory image of the same size, as ratios to the linear non-isosbestic map.
#
#   bash bench/compare.sh [--runs N] [--data DIR] [--build DIR] [--peer FILE] [--no-maps]
#
# --runs N     runs of each program, interleaved (default 5)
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
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --peer) peer=$2; shift 2 ;;
    --no-maps) maps=no; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$runs" in ''|*[!0-9]*|0) echo "compare.sh: --runs needs a positive number" >&2; exit 2 ;; esac
case "$data" in "$root"|"$root"/*) echo "compare.sh: keep the dataset outside the repository" >&2; exit 2 ;; esac
[ -f "$peer" ] || { echo "compare.sh: no peer script at $peer" >&2; exit 2; }

# The peer runs on Debian's python with numpy, pandas and a threaded
# OpenBLAS, as a scientist's installation would; /usr/bin/time reports the
# peak memory.
py=/usr/bin/python3
packages=(cmake make g++ qtbase5-dev qttools5-dev qttools5-dev-tools python3-numpy python3-pandas
          libopenblas0-pthread time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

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

# The peer leaves OpenBLAS to pick its own kernel for this processor.
peer_env=(env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE)
: >"$out/peer.txt"
: >"$out/ostra.txt"
for ((k = 1; k <= runs; ++k)); do
  echo "run $k of $runs"
  "${peer_env[@]}" "$py" "$peer" "$session" --loader pandas --solver pinv >"$out/peer.log"
  load=$(sed -n 's/^load (pandas): \([0-9.]*\) s.*/\1/p' "$out/peer.log")
  fit=$(sed -n 's/^fit (pinv): \([0-9.]*\) s.*/\1/p' "$out/peer.log")
  [ -n "$load" ] && [ -n "$fit" ] || { cat "$out/peer.log" >&2; echo "compare.sh: the peer printed no times" >&2; exit 1; }
  echo "$load $fit" >>"$out/peer.txt"

  # A fresh result file each run: the run writes it, and does not also
  # delete the one before.
  rm -f "$out"/result*.dat
  /usr/bin/time -v "$build/app/ostra-batch" --timing --write "$out/result.dat" "$session" \
    >"$out/batch.out" 2>"$out/batch.err" || { cat "$out/batch.err" >&2; exit 1; }
  load=$(sed -n 's/^timing: load \([0-9.]*\) s$/\1/p' "$out/batch.err")
  map=$(sed -n 's/^timing: calcMap \([0-9.]*\) s$/\1/p' "$out/batch.err")
  write=$(sed -n 's/^timing: write \([0-9.]*\) s$/\1/p' "$out/batch.err")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/batch.err" \
         | awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/batch.err")
  [ -n "$load" ] && [ -n "$map" ] && [ -n "$wall" ] && [ -n "$rss" ] || {
    cat "$out/batch.err" >&2; echo "compare.sh: ostra-batch printed no times" >&2; exit 1; }
  echo "$load $map ${write:-0} $wall $rss" >>"$out/ostra.txt"
done

median() {  # column $1 of file $2
  awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
p_load=$(median 1 "$out/peer.txt")
p_fit=$(median 2 "$out/peer.txt")
p_both=$(awk '{ print $1 + $2 }' "$out/peer.txt" >"$out/peer_both.txt"; median 1 "$out/peer_both.txt")
o_load=$(median 1 "$out/ostra.txt")
o_map=$(median 2 "$out/ostra.txt")
o_write=$(median 3 "$out/ostra.txt")
o_wall=$(median 4 "$out/ostra.txt")
o_rss=$(median 5 "$out/ostra.txt")

echo
echo "ostra against the numpy peer: $side x $side pixels, 8 energy points, $(nproc) cores,"
echo "median of $runs interleaved runs; peer: pandas.read_csv and pinv, ostra: ostra-batch"
awk -v pl="$p_load" -v pf="$p_fit" -v pb="$p_both" -v ol="$o_load" -v om="$o_map" \
    -v ow="$o_write" -v ot="$o_wall" -v rss="$o_rss" -v px="$((side * side))" 'BEGIN {
  printf "%-40s %10s %10s %8s %8s\n", "", "peer (s)", "ostra (s)", "ratio", "target"
  printf "%-40s %10.3f %10.3f %7.1fx %8s\n", "loading the 8 text images", pl, ol, pl / ol, ">= 15x"
  printf "%-40s %10.3f %10.3f %7.1fx %8s\n", "NEQ map, linear (peer: pinv fit)", pf, om, pf / om, ">= 5x"
  printf "%-40s %10.3f %10.3f %7.1fx %8s\n", "whole batch run (peer: load + fit)", pb, ot, pb / ot, ">= 8x"
  printf "%-40s %21.3f\n", "  of which writing the result files", ow
  printf "%-40s %18.2f GB %8s %8s\n", "ostra peak resident memory", rss * 1024 / 1e9, "", "< 2.5 GB"
  printf "%-40s %21.0f\n", "  bytes per pixel (all images + result)", rss * 1024 / px
}'

if [ "$maps" = yes ]; then
  echo
  echo "Map forms on an in-memory $side x $side image at 8 energies (ostra-bench-maps):"
  "$build/bench/ostra-bench-maps" --runs "$runs" "NEQ linear" "NEQ Vic." "3ps" "exact" "least square"
fi
