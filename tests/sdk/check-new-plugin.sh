#!/usr/bin/env bash
# A plug-in project as "quavix-host new-plugin" writes it configures, builds,
# passes validate and its tests against an installed SDK, natively; and, given
# the Windows SDK too, as a 32-bit Windows module with its tests under Wine.
# Both through the project's own scripts/ci, as a developer's CI runs it.
# Usage: check-new-plugin.sh SDK [WINDOWS_SDK]
#   each an installed SDK's prefix, or a build folder, which is installed
#   into a temporary prefix first
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SDK [WINDOWS_SDK]" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix() {  # FOLDER NAME: the prefix of the SDK the folder holds or builds
  if [ -f "$1/CMakeCache.txt" ]; then
    cmake --install "$1" --prefix "$work/$2" >"$work/$2-install.log" 2>&1 ||
      { echo "FAIL: $1 does not install:"; tail -20 "$work/$2-install.log"; exit 1; } >&2
    echo "$work/$2"
  else
    (cd "$1" && pwd)
  fi
}
sdk=$(prefix "$1" sdk)
windows=""
if [ $# -eq 2 ]; then windows=$(prefix "$2" sdk-windows); fi
cd "$work"

# The installed host names its own SDK in the native preset.
"$sdk/bin/quavix-host" new-plugin octave_up
grep -qF "\"QuavixPluginSDK_DIR\": \"$sdk/lib/cmake/QuavixPluginSDK\"" octave_up/CMakePresets.json || {
  echo "FAIL: the native preset does not name the installed SDK:"
  grep QuavixPluginSDK_DIR octave_up/CMakePresets.json
  exit 1
}

cd octave_up
git init -q . 2>/dev/null || true  # as a developer starts; the project needs nothing from git
QUAVIX_SDK_WINDOWS="$windows" scripts/ci

# The module and the tests ran; the bundled score was read, not skipped.
test -f build/native/liboctave_up.so
QX_PLUGIN_octave_up=$PWD/build/native/liboctave_up.so build/native/octave_up_tests --gtest_filter='*BundledScore*' |
  tee bundled.out
if grep -q SKIPPED bundled.out; then echo "FAIL: the native test kit reads no MusicXML"; exit 1; fi
if [ -n "$windows" ]; then
  test -f build/windows/octave_up.dll
  QX_PLUGIN_octave_up=build/windows/octave_up.dll WINEDEBUG=-all WINEPREFIX="$PWD/build/wineprefix" \
    wine build/windows/octave_up_tests/QUAVIX.EXE \
    --gtest_filter='*BundledScore*' | tr -d '\r' | tee bundled.out
  if grep -q SKIPPED bundled.out; then echo "FAIL: the Windows test kit reads no MusicXML"; exit 1; fi
fi
echo "new-plugin project: ok (native${windows:+ and Windows})"
