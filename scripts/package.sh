#!/bin/bash
# Builds the release ondravel.exe from a clean copy of the tree and packs it
# for users:
#   DIST_DIR/ondravel-<version>-win-x64.zip   ondravel.exe, README.ja.md, README.md
#   DIST_DIR/SHA256SUMS                        the zip's SHA-256, as sha256sum writes it
#
#   scripts/package.sh [DIST_DIR [WORK_DIR]]   (defaults: ./dist and ./build/package)
#
# The version is the manifest's (cmake/manifest_version.cmake). WORK_DIR is
# emptied first; the sources are copied into WORK_DIR/src (the files git
# tracks, and new ones it does not ignore, as they are on disk), so nothing
# else lying in the tree reaches the build, and built in WORK_DIR/build.
# Entries of the zip carry the commit's time (SOURCE_DATE_EPOCH when set):
# the same commit gives the same bytes, wherever and whenever it is packed.
# A tree with uncommitted changes is packed with a warning: the package is
# then not that of its commit.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DIST=${1:-$ROOT/dist}
WORK=${2:-$ROOT/build/package}
JOBS=${JOBS:-2}

"$ROOT/scripts/setup-deps.sh"
if ! git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "package: $ROOT is not a git checkout" >&2
  exit 2
fi

version=$(cmake -P "$ROOT/cmake/manifest_version.cmake")
commit=$(git -C "$ROOT" rev-parse HEAD)
if [ -n "$(git -C "$ROOT" status --porcelain)" ]; then
  echo "package: WARNING: uncommitted changes; the package is of the tree as it is, not of $commit" >&2
fi
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct)}

rm -rf "$WORK"
mkdir -p "$WORK/src" "$DIST"
WORK=$(cd "$WORK" && pwd)
DIST=$(cd "$DIST" && pwd)
# Files deleted but not yet committed are still listed: left out.
(cd "$ROOT" && git ls-files -z --cached --others --exclude-standard \
  | while IFS= read -r -d '' f; do if [ -e "$f" ]; then printf '%s\0' "$f"; fi; done \
  | tar --null -T - -cf -) | tar -xf - -C "$WORK/src"

echo "package: building ondravel $version from $commit in $WORK"
cmake -S "$WORK/src" -B "$WORK/build" -DCMAKE_TOOLCHAIN_FILE="$WORK/src/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DONDRAVEL_TESTS=OFF -DONDRAVEL_BENCH=OFF >"$WORK/configure.log" \
  || { tail -n 30 "$WORK/configure.log"; exit 1; }
cmake --build "$WORK/build" -j"$JOBS" --target ondravel >"$WORK/build.log" || { tail -n 30 "$WORK/build.log"; exit 1; }

zip_name="ondravel-$version-win-x64.zip"
python3 "$ROOT/scripts/pack_release.py" "$DIST/$zip_name" \
  "$WORK/build/ondravel.exe" "$WORK/src/README.ja.md" "$WORK/src/README.md"
(cd "$DIST" && sha256sum "$zip_name" >SHA256SUMS)

echo "package: $DIST/$zip_name ($(stat -c %s "$DIST/$zip_name") bytes)"
python3 -m zipfile -l "$DIST/$zip_name" | sed 's/^/  /'
sed 's/^/package: SHA256SUMS: /' "$DIST/SHA256SUMS"
