#!/bin/bash
# Fails when a C++ source or header of the tree differs from the house style
# in .clang-format, and lists the files that do.
#
#   scripts/check-format.sh            (clang-format from PATH, or CLANG_FORMAT)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$FORMAT" >/dev/null; then
  echo "check-format: $FORMAT not found (scripts/setup-deps.sh installs it)" >&2
  exit 2
fi
cd "$ROOT"
mapfile -t files < <(find app base bench platform presentation reports sensors tests \
  -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
bad=()
for f in "${files[@]}"; do
  "$FORMAT" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} of ${#files[@]} files differ from .clang-format (fix: $FORMAT -i FILE):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
