#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test offscreen but the timed soak (ctest -L soak runs that).
# First it checks that every C++ file is formatted (tools/check-format.sh).
#   bash tools/test.sh               the normal build
#   bash tools/test.sh --sanitizers  then the whole suite again under
#                                    AddressSanitizer and UndefinedBehaviorSanitizer,
#                                    and the tests that use no widgets under
#                                    ThreadSanitizer (Qt is not built with it)
# Either way the suite then runs once more built with Qt 6 (build-qt6, no
# sanitizers: one pass under them is enough, and CI has two cores).
# The tests build into a folder of their own, apart from the program's build/.
OSTRA_BUILD=${OSTRA_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-test}
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
sanitizers=0
[ "${1:-}" = "--sanitizers" ] && sanitizers=1
ostra_install_missing "${ostra_test_packages[@]}"
# Warnings are errors here only: the build is kept warning-free, and this is
# where a new warning has to stop the change that brought it.
ostra_build -DOSTRA_WERROR=ON
export QT_QPA_PLATFORM=offscreen
status=0
echo "== the layout of the C++ files =="
bash "$OSTRA_ROOT/tools/check-format.sh" || status=1
# The timed soak (label soak) is left out: every run covers the same ground;
# so is the local Slurm cluster (label cluster), which needs daemons and root.
(cd "$OSTRA_BUILD" && ctest --output-on-failure -j"$(nproc)" -LE 'soak|cluster') || status=1
if [ $sanitizers -eq 1 ]; then
  echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
  OSTRA_BUILD=$OSTRA_ROOT/build-sanitize OSTRA_BUILD_TYPE=Debug ostra_build -DOSTRA_SANITIZE=ON -DOSTRA_WERROR=ON
  (cd "$OSTRA_ROOT/build-sanitize" && ctest --output-on-failure -j"$(nproc)" -LE 'soak|cluster' --timeout 900) || status=1
  echo "== the tests that use no widgets under ThreadSanitizer =="
  OSTRA_BUILD=$OSTRA_ROOT/build-tsan OSTRA_BUILD_TYPE=RelWithDebInfo ostra_build -DOSTRA_TSAN=ON -DOSTRA_WERROR=ON
  (cd "$OSTRA_ROOT/build-tsan" && ctest --output-on-failure -j"$(nproc)" -LE cluster --timeout 900) || status=1
fi
echo "== the same tests built with Qt 6 =="
OSTRA_QT_MAJOR=6
OSTRA_BUILD=$OSTRA_ROOT/build-qt6
ostra_packages+=(qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev libgl-dev
                qt6-translations-l10n)
ostra_install_missing
ostra_build -DOSTRA_WERROR=ON
(cd "$OSTRA_BUILD" && ctest --output-on-failure -j"$(nproc)" -LE 'soak|cluster') || status=1
exit $status
