# Sourced by run.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds into build/ with every core.
set -euo pipefail

OSTRA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OSTRA_BUILD=${OSTRA_BUILD:-$OSTRA_ROOT/build}
OSTRA_BUILD_TYPE=${OSTRA_BUILD_TYPE:-RelWithDebInfo}

ostra_packages=(cmake make g++ pkg-config qtbase5-dev qttools5-dev qttools5-dev-tools fonts-noto-cjk
                libtiff-dev libhdf5-dev libfftw3-dev libqt5svg5-dev)
# What the test command needs besides: GNU parallel for the series recipe test.
ostra_test_packages=(parallel)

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
  cmake -S "$OSTRA_ROOT" -B "$OSTRA_BUILD" -DCMAKE_BUILD_TYPE="$OSTRA_BUILD_TYPE" "$@" >/dev/null
  cmake --build "$OSTRA_BUILD" -j"$(nproc)"
}
