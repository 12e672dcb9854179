#!/bin/bash
# The release build is reproducible: builds the package again with
# scripts/package.sh (a clean copy of the tree, another directory, a later
# time than WIN_BUILD_DIR's build) and holds the two byte for byte:
#   - ondravel.exe of the package against WIN_BUILD_DIR/ondravel.exe;
#   - the package's zip against a zip packed the same way from
#     WIN_BUILD_DIR's exe and the guides as they lie in this tree.
# On a difference, scripts/compare_builds.py names the first differing
# offset and what lies there (PE header field, section, zip entry).
#
#   scripts/check-reproducible.sh WIN_BUILD_DIR [OUT_DIR]   (default: WIN_BUILD_DIR/../release)
#
# WIN_BUILD_DIR is a Release build of the MinGW-w64 tree. The package is left
# in OUT_DIR/dist for the end-to-end run. Exit 0 when both are identical.
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:?usage: check-reproducible.sh WIN_BUILD_DIR [OUT_DIR]}" && pwd) || exit 2
out=${2:-$build_dir/../release}
mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2
if [ ! -f "$build_dir/ondravel.exe" ]; then
  echo "reproducible: missing $build_dir/ondravel.exe (build the Windows tree first)" >&2
  exit 2
fi

# No package of an earlier run can stand in for this one's.
rm -rf "$out/dist" "$out/first-build.zip"
"$ROOT/scripts/package.sh" "$out/dist" "$out/work" || exit 2
version=$(cmake -P "$ROOT/cmake/manifest_version.cmake")
zip_name="ondravel-$version-win-x64.zip"

status=0
echo "reproducible: ondravel.exe, built in $build_dir and again in $out/work/build"
python3 "$ROOT/scripts/compare_builds.py" "$build_dir/ondravel.exe" "$out/work/build/ondravel.exe" || status=1

# The zip as package.sh packs it (same entry time), from the first build.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct)} \
  python3 "$ROOT/scripts/pack_release.py" "$out/first-build.zip" \
  "$build_dir/ondravel.exe" "$ROOT/README.ja.md" "$ROOT/README.md" || exit 2
echo "reproducible: $zip_name, packed from each build"
python3 "$ROOT/scripts/compare_builds.py" "$out/first-build.zip" "$out/dist/$zip_name" || status=1
exit $status
