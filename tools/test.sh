#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test offscreen.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ostra_install_missing
ostra_build
export QT_QPA_PLATFORM=offscreen
cd "$OSTRA_BUILD"
ctest --output-on-failure -j"$(nproc)"
