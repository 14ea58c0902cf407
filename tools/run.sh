#!/usr/bin/env bash
# Installs what is missing, builds, and starts ostra. Arguments go to the program.
# Without a session among them the program opens the demo dataset, which is
# generated into build/demo/ the first time.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ostra_install_missing
# build/ holds the program only; the tests build into build-test/ with
# warnings as errors, so neither rebuilds the other's objects.
ostra_build -DOSTRA_WERROR=OFF -DOSTRA_TESTS=OFF

demo_dir="$OSTRA_BUILD/demo"
demo_session="$demo_dir/demo.ostra"
has_session=no
shopt -s nocasematch
for arg in "$@"; do
  [[ "$arg" == *.ostra ]] && has_session=yes
done
shopt -u nocasematch

if [ "$has_session" = no ]; then
  if [ ! -f "$demo_session" ]; then
    echo "Writing the demo dataset into $demo_dir"
    "$OSTRA_BUILD/tools/demo/ostra-demo" --size 256 "$demo_dir" >/dev/null \
      || echo "ostra-demo failed; starting without the demo" >&2
  fi
  [ -f "$demo_session" ] && set -- "$@" "$demo_session"
fi
exec "$OSTRA_BUILD/app/ostra" "$@"
