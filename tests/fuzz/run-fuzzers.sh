#!/usr/bin/env bash
# run-fuzzers.sh [SECONDS]
#
# Builds every reader fuzzer with clang (configuring the build tree if it is
# not there yet) and runs them, one process per harness, each for SECONDS
# (600 by default), on a writable copy of its seeds and regression inputs. An allocation beyond 1 GiB counts as a finding (no input of a few
# kilobytes justifies one), and so does an input that takes over 10 s.
# Findings go to <work>/<harness>/findings; keep each as a regression input
# in tests/fuzz/regressions/<harness>/ once its fault is fixed.
#
# OSTRA_FUZZ_BUILD: the clang build tree (default: build-fuzz-clang beside
# the source tree); OSTRA_FUZZ_WORK: where corpora, logs and findings go
# (default: <build>/fuzz-run, emptied first); OSTRA_FUZZ_ARGS: more
# libFuzzer flags for every harness, e.g. -max_len=65536; OSTRA_FUZZ_JOBS:
# how many harnesses run at once (default: all), for a shared machine.
#
# The harness list below is the build's (tests/fuzz/CMakeLists.txt), and
# every harness has a dictionary in dict/: the test command checks both.
set -euo pipefail

seconds=${1:-600}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=${OSTRA_FUZZ_BUILD:-$(dirname "$src")/build-fuzz-clang}
work=${OSTRA_FUZZ_WORK:-$build/fuzz-run}
harnesses=(columnspectrum spectrum9809 plainimage pairimage tddata0 takeitem sessionfile parallelimage tiffstack csvtable hdf5layouts)
jobs=${OSTRA_FUZZ_JOBS:-${#harnesses[@]}}

for h in "${harnesses[@]}"; do
  if [ ! -s "$here/dict/$h.dict" ]; then
    echo "run-fuzzers.sh: no dictionary $here/dict/$h.dict" >&2
    exit 2
  fi
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_FUZZ=ON -DOSTRA_SANITIZE=ON
fi
cmake --build "$build" -j"$(nproc)" --target "${harnesses[@]/#/fuzz_}"

rm -rf "$work"
mkdir -p "$work"
# Leaks are findings too, except one inside Qt (see lsan.supp).
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  dir="$work/$h"
  mkdir -p "$dir/corpus" "$dir/findings"
  cp "$here/corpus/$h/"* "$dir/corpus/"
  if [ -d "$here/regressions/$h" ]; then
    cp "$here/regressions/$h/"* "$dir/corpus/" 2>/dev/null || true
  fi
  # fork mode keeps fuzzing after a finding, so one run reports them all.
  (cd "$dir" && "$build/tests/fuzz/fuzz_$h" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
      -dict="$here/dict/$h.dict" -artifact_prefix="$dir/findings/" ${OSTRA_FUZZ_ARGS:-} "$dir/corpus" \
      >"$dir/log" 2>&1) &
  echo "started $h ($seconds s) in $dir"
done
wait || true

printf '%-16s %14s %9s %s\n' harness executions findings "(crash/timeout/oom/leak inputs)"
total=0
for h in "${harnesses[@]}"; do
  dir="$work/$h"
  # The last status line of the fork driver: "#<executions>: cov: ...".
  execs=$(grep -Eo '^#[0-9]+:' "$dir/log" | tail -n 1 | tr -d '#:' || true)
  n=$(find "$dir/findings" -type f | wc -l)
  kinds=$(find "$dir/findings" -type f -printf '%f\n' | sed 's/-.*//' | sort | uniq -c | awk '{printf "%s %s ", $1, $2}')
  if [ -z "$execs" ]; then
    # A harness that never reached its status line did not fuzz at all.
    kinds="did not run: see $dir/log"
    n=$((n + 1))
  fi
  printf '%-16s %14s %9s %s\n' "$h" "${execs:-?}" "$n" "$kinds"
  total=$((total + n))
done
[ "$total" -eq 0 ]
