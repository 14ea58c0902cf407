#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says,
# with the pinned formatter (Debian's clang-format-14): a different version
# lays some constructs out differently. Prints the files that differ.
#   bash tools/check-format.sh          check
#   bash tools/check-format.sh --fix    format them in place
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "check-format.sh: $formatter is not installed (tools/test.sh installs it)" >&2
  exit 2
fi
# New files too, before they are added.
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  "$formatter" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (bash tools/check-format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "Every C++ file is formatted."
