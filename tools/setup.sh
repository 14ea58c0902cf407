# Sourced by run.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds into build/ with every core.
set -euo pipefail

OSTRA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OSTRA_BUILD_TYPE=${OSTRA_BUILD_TYPE:-RelWithDebInfo}

# OSTRA_QT_MAJOR=6 builds with Qt 6 (into build-qt6 unless OSTRA_BUILD says
# otherwise); the default is Qt 5.
OSTRA_QT_MAJOR=${OSTRA_QT_MAJOR:-5}
if [ "$OSTRA_QT_MAJOR" = 6 ]; then
  OSTRA_BUILD=${OSTRA_BUILD:-$OSTRA_ROOT/build-qt6}
else
  OSTRA_BUILD=${OSTRA_BUILD:-$OSTRA_ROOT/build}
fi
ostra_packages=(cmake make g++ pkg-config fonts-noto-cjk libtiff-dev libhdf5-dev libfftw3-dev zlib1g-dev
                libeigen3-dev libssl-dev)
case $OSTRA_QT_MAJOR in
  5) ostra_packages+=(qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev qttranslations5-l10n) ;;
  6) ostra_packages+=(qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
                      qt6-svg-dev libgl-dev qt6-translations-l10n) ;;
  *) echo "OSTRA_QT_MAJOR is 5 or 6, not $OSTRA_QT_MAJOR" >&2; exit 1 ;;
esac
# What the test command needs besides: GNU parallel for the series recipe test,
# h5py and numpy for the test that reads the stack analysis's results file.
ostra_test_packages=(parallel python3-h5py python3-numpy clang-format-14)
# What bench/compare.sh needs: the peers' numpy, pandas, h5py, SciPy and
# tifffile with a threaded OpenBLAS, GNU time for the peak memory, taskset,
# and stress-ng for its load mode.
ostra_bench_packages=(python3-numpy python3-pandas python3-h5py python3-scipy python3-tifffile
                      libopenblas0-pthread time util-linux stress-ng)

ostra_install_missing() {
  local missing=() p
  for p in "${ostra_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

ostra_build() {
  cmake -S "$OSTRA_ROOT" -B "$OSTRA_BUILD" -DCMAKE_BUILD_TYPE="$OSTRA_BUILD_TYPE" \
        -DOSTRA_QT_MAJOR="$OSTRA_QT_MAJOR" "$@" >/dev/null
  cmake --build "$OSTRA_BUILD" -j"$(nproc)"
}
