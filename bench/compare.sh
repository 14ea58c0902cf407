#!/usr/bin/env bash
# Times ostra against its numpy peers on the same machine and prints a table of
# medians and ratios for each dataset: for text images, loading the eight
# images, the non-isosbestic map against the peer's pinv fit, the whole batch
# run against the peer's load and fit, and ostra's peak resident memory; for
# detector files, the whole process of `ostra-batch --no-write --export-tiff
# DIR --kinds valence` against the peer's whole process writing the same
# float32 TIFF. On all cores, and on two (both programs under taskset -c 0,1,
# the peer's BLAS with two threads), a table each. Then times the other map
# forms on an in-memory image of the same size, as ratios to the linear
# non-isosbestic map.
#
#   bash bench/compare.sh [--runs N] [--cores all|two|both] [--sets LIST] [--load]
#                         [--data DIR] [--build DIR] [--peer FILE] [--no-maps]
#
# --runs N     runs of each program, interleaved (default 5)
# --cores C    all cores, two cores, or both one after the other (default both)
# --sets LIST  the datasets, comma-separated (default text):
#                text      plain text images of counts, five and six digits
#                counts7   the same counts with two more digits: seven, a few eight
#                decimals  the same as absorbance with six decimals, x y value
#                detector  a 2048 x 2048 x 8 HDF5 stack of counts with flats
#                          and darks, as ostra-demo --layout hdf5 writes it
#                aligned   the same with the sample drifting (--drift 2),
#                          aligned by both programs
#              every dataset is written once and reused when it is there
# --load       keep four cores busy with stress-ng --cpu 4 while timing, to
#              see how the figures hold beside another process
# --data DIR   where the datasets are written, and reused when there (default
#              /tmp/ostra-bench); keep it outside the repository
# --build DIR  Release build directory (default build-bench in the repository)
# --peer FILE  the text images' peer script (default shared/bench/peer_numpy.py
#              beside the repository; the detector peer is peer_detector.py
#              beside it)
# --no-maps    leave out the in-memory timing of the map forms
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
data=/tmp/ostra-bench
build=$root/build-bench
peer=${OSTRA_SHARED_DIR:-$root/../shared}/bench/peer_numpy.py
maps=yes
cores=both
sets=text
load=no
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --sets) sets=$2; shift 2 ;;
    --load) load=yes; shift ;;
    --data) data=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --peer) peer=$2; shift 2 ;;
    --no-maps) maps=no; shift ;;
    -h|--help) sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$runs" in ''|*[!0-9]*|0) echo "compare.sh: --runs needs a positive number" >&2; exit 2 ;; esac
case "$cores" in all) modes=(all) ;; two) modes=(two) ;; both) modes=(all two) ;;
  *) echo "compare.sh: --cores takes all, two or both" >&2; exit 2 ;; esac
case "$data" in "$root"|"$root"/*) echo "compare.sh: keep the dataset outside the repository" >&2; exit 2 ;; esac
[ -f "$peer" ] || { echo "compare.sh: no peer script at $peer" >&2; exit 2; }
peer_detector=$(dirname "$peer")/peer_detector.py
IFS=, read -r -a set_list <<<"$sets"
for set in "${set_list[@]}"; do
  case "$set" in text|counts7|decimals) ;;
    detector|aligned) [ -f "$peer_detector" ] || { echo "compare.sh: no peer script at $peer_detector" >&2; exit 2; } ;;
    *) echo "compare.sh: --sets takes text, counts7, decimals, detector and aligned" >&2; exit 2 ;;
  esac
done

# The peer runs on Debian's python with numpy, pandas and a threaded
# OpenBLAS, as a scientist's installation would; /usr/bin/time reports the
# peak memory.
py=/usr/bin/python3
# The build's own packages come from the set-up script, so that a library the
# build gains is installed here too.
source "$root/tools/setup.sh"
ostra_install_missing "${ostra_bench_packages[@]}" >/dev/null

echo "Building (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target ostra-batch ostra-demo ostra-bench-maps ostra-bench-window >/dev/null

side=2048
if [ ! -f "$data/demo.ostra" ]; then
  echo "Writing the dataset ($side x $side, 8 energy points, plain text, two references) into $data"
  "$build/tools/demo/ostra-demo" --size "$side" --layout plain --energies 8 "$data" >/dev/null
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/ostra-compare.XXXXXX")
stress=
cleanup() {
  [ -n "$stress" ] && kill "$stress" 2>/dev/null
  rm -rf "$out"
}
trap cleanup EXIT

# A text set made from the plain one, line by line; the session and the
# references are the same.
derive_text() {  # name awk-program
  local dir=$data/$1
  [ -f "$dir/demo.ostra" ] && return 0
  echo "Writing the $1 dataset into $dir"
  mkdir -p "$dir.part"
  cp "$data"/demo.ostra "$data"/ref_*.dat "$data"/target.dat "$dir.part"/
  local f
  for f in "$data"/img_*.dat; do
    awk "$2" "$f" >"$dir.part/$(basename "$f")"
  done
  rm -rf "$dir"
  mv "$dir.part" "$dir"
}

# A detector set from the demo maker; aligned: drifting, with `align` on.
detector_set() {  # name
  local dir=$data/$1
  [ -f "$dir/demo.ostra" ] && return 0
  echo "Writing the $1 dataset ($side x $side x 8 HDF5 counts, flats and darks) into $dir"
  local drift=()
  [ "$1" = aligned ] && drift=(--drift 2)
  "$build/tools/demo/ostra-demo" --size "$side" --layout hdf5 --energies 8 "${drift[@]}" "$dir.part" >/dev/null
  if [ "$1" = aligned ]; then
    "$py" - "$dir.part/demo.ostra" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s['align'] = True
json.dump(s, open(sys.argv[1], 'w'), indent=1)
PY
  fi
  rm -rf "$dir"
  mv "$dir.part" "$dir"
}

session_of() {  # set
  case "$1" in
    text) echo "$data/demo.ostra" ;;
    counts7)
      derive_text counts7 '/^#/ { print; next } { printf "%s %s %d %d\n", $1, $2, $3 * 100 + NR % 97, $4 * 100 + NR % 89 }'
      echo "$data/counts7/demo.ostra" ;;
    decimals)
      derive_text decimals '/^#/ { print; next } { printf "%s %s %.6f\n", $1, $2, log($4 / $3) }'
      echo "$data/decimals/demo.ostra" ;;
    *) detector_set "$1"; echo "$data/$1/demo.ostra" ;;
  esac
}

median() {  # column $1 of file $2
  awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One mode: `runs` interleaved runs of both programs. On two cores both run
# under taskset; the peer's BLAS is told to use two threads (OpenBLAS starts
# one per core of the machine otherwise), ostra takes them from the mask.
run_mode() {
  local set=$1 mode=$2 session=$3 pin=() blas=()
  if [ "$mode" = two ]; then
    pin=(taskset -c 0,1)
    blas=(OPENBLAS_NUM_THREADS=2)
  fi
  # The peer leaves OpenBLAS to pick its own kernel for this processor.
  local peer_env=(env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "${blas[@]}")
  local pt=$out/peer-$set-$mode.txt ot=$out/ostra-$set-$mode.txt
  : >"$pt"
  : >"$ot"
  local k load fit map write wall rss
  for ((k = 1; k <= runs; ++k)); do
    echo "$set, $mode cores: run $k of $runs"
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
  local set=$1 mode=$2 pt=$out/peer-$set-$mode.txt ot=$out/ostra-$set-$mode.txt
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
    label="2 cores (taskset -c 0,1; peer: OPENBLAS_NUM_THREADS=2)"; tl=">= 15x"; tm=">= 3x"; tw=">= 10x"
  else
    label="all $(nproc) cores"; tl=""; tm=">= 10x"; tw=">= 25x"
  fi
  echo
  [ "$load" = yes ] && label="$label, stress-ng --cpu 4 beside"
  echo "ostra against the numpy peer, $set: $side x $side pixels, 8 energy points, $label,"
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

# The detector peer's arguments from the session: the used references, their
# valences, the edge and the V point's row, which both align to.
detector_arguments() {  # session
  "$py" - "$1" <<'PY'
import json, os, sys
path = sys.argv[1]
s = json.load(open(path))
here = os.path.dirname(path)
refs = [r for r in s['references'] if r.get('use') and r.get('file')]
rows = s['energyPoints']
vrow = next((k + 1 for k, p in enumerate(rows) if p.get('vpoint')), 1)
print(os.path.join(here, rows[0]['image']), ','.join(os.path.join(here, r['file']) for r in refs),
      ','.join(r['valence'] for r in refs), s['fields']['EdgeE'], vrow)
PY
}

# Whole processes, wall clock: the peer reads the stack, fits and writes
# the valence as float32 TIFF; ostra the same with nothing else written.
run_detector() {
  local set=$1 mode=$2 session=$3 pin=() blas=()
  if [ "$mode" = two ]; then
    pin=(taskset -c 0,1)
    blas=(OPENBLAS_NUM_THREADS=2)
  fi
  local peer_env=(env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "${blas[@]}")
  local args align=() t=$out/$set-$mode.txt k pw ow rss start
  read -r -a args <<<"$(detector_arguments "$session")"
  [ "$set" = aligned ] && align=(--align)
  : >"$t"
  for ((k = 1; k <= runs; ++k)); do
    echo "$set, $mode cores: run $k of $runs"
    rm -rf "$out/tiff"
    start=$(date +%s.%N)
    "${pin[@]}" "${peer_env[@]}" "$py" "$peer_detector" "${args[@]}" "$out/peer.tif" "${align[@]}" \
      >"$out/peer.log" 2>&1 || { cat "$out/peer.log" >&2; echo "compare.sh: the detector peer failed" >&2; exit 1; }
    pw=$(echo "$start $(date +%s.%N)" | awk '{ print $2 - $1 }')
    start=$(date +%s.%N)
    "${pin[@]}" /usr/bin/time -f '%M' -o "$out/ostra.time" "$build/app/ostra-batch" --no-write \
      --export-tiff "$out/tiff" --kinds valence "$session" >"$out/batch.out" 2>"$out/batch.err" || {
      cat "$out/batch.err" >&2; echo "compare.sh: ostra-batch failed" >&2; exit 1; }
    ow=$(echo "$start $(date +%s.%N)" | awk '{ print $2 - $1 }')
    read -r rss <"$out/ostra.time"
    echo "$pw $ow $rss" >>"$t"
  done
}

print_detector() {
  local set=$1 mode=$2 t=$out/$1-$2.txt label target
  if [ "$mode" = two ]; then
    label="2 cores (taskset -c 0,1; peer: OPENBLAS_NUM_THREADS=2)"; target=">= 4x"
  else
    label="all $(nproc) cores"; target=">= 8x"
    [ "$set" = aligned ] && target=">= 10x"
  fi
  echo
  [ "$load" = yes ] && label="$label, stress-ng --cpu 4 beside"
  echo "ostra against the detector peer, $set: $side x $side x 8 HDF5 counts with flats and darks,"
  echo "$label, median of $runs interleaved runs, whole processes writing the valence as float32 TIFF"
  awk -v p="$(median 1 "$t")" -v o="$(median 2 "$t")" -v rss="$(median 3 "$t")" -v target="$target" 'BEGIN {
    printf "%-40s %10s %10s %8s %8s\n", "", "peer (s)", "ostra (s)", "ratio", "target"
    printf "%-40s %10.3f %10.3f %7.1fx %8s\n", "whole process", p, o, p / o, target
    printf "%-40s %18.2f GB\n", "ostra peak resident memory", rss * 1024 / 1e9
  }'
}

sessions=()
for set in "${set_list[@]}"; do
  sessions+=("$(session_of "$set" | tail -n 1)")
done

if [ "$load" = yes ]; then
  stress-ng --cpu 4 --quiet >/dev/null 2>&1 &
  stress=$!
  echo "Load: stress-ng --cpu 4 (pid $stress) runs beside the timing"
fi
# The machine may be shared: its load is part of the figures.
uptime
for k in "${!set_list[@]}"; do
  for mode in "${modes[@]}"; do
    case "${set_list[$k]}" in
      detector|aligned) run_detector "${set_list[$k]}" "$mode" "${sessions[$k]}" ;;
      *) run_mode "${set_list[$k]}" "$mode" "${sessions[$k]}" ;;
    esac
  done
done
for set in "${set_list[@]}"; do
  for mode in "${modes[@]}"; do
    case "$set" in
      detector|aligned) print_detector "$set" "$mode" ;;
      *) print_mode "$set" "$mode" ;;
    esac
  done
done
uptime
if [ -n "$stress" ]; then
  kill "$stress" 2>/dev/null
  wait "$stress" 2>/dev/null || true
  stress=
fi

if [ "$maps" = yes ]; then
  echo
  echo "Map forms on an in-memory $side x $side image at 8 energies (ostra-bench-maps):"
  "$build/bench/ostra-bench-maps" --runs "$runs" "NEQ linear" "NEQ Vic." "3ps" "exact" "least square"
fi
