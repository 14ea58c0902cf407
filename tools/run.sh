#!/usr/bin/env bash
# Installs what is missing, builds, and starts ostra. Arguments go to the program.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ostra_install_missing
ostra_build
exec "$OSTRA_BUILD/app/ostra" "$@"
