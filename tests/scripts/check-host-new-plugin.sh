#!/usr/bin/env bash
# Runs "quavix-host new-plugin": the project it writes, where its presets
# look for the SDK, and what it refuses (exit 2, nothing written).
# Usage: check-host-new-plugin.sh EMULATOR HOST  (EMULATOR may be empty)
set -uo pipefail
emulator=$1 host=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
run() { if [ -n "$emulator" ]; then "$emulator" "$@"; else "$@"; fi; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
# Everything below the folder, with each file's checksum: a refusal leaves it as it was.
snapshot() { find . -path ./prefix -prune -o -print0 | sort -z | xargs -0 -r md5sum 2>/dev/null; find . | sort; }

out=$(run "$host" new-plugin octave_up 2>&1 | tr -d '\r'); rc=$?
files=$(cd octave_up 2>/dev/null && find . -type f | sort | tr '\n' ' ')
expected="./.gitignore ./CMakeLists.txt ./CMakePresets.json ./README.md ./scripts/ci ./src/Command.cpp ./tests/CommandTest.cpp ./tests/scores/example.musicxml "
if [ $rc -ne 0 ] || [ "$files" != "$expected" ]; then
  echo "FAIL: new-plugin octave_up (exit $rc): $out"; echo "  files: $files"; fail=1
fi
# Not run from an installed SDK: the native preset takes the SDK from the environment.
if ! grep -q '"QuavixPluginSDK_DIR": "$env{QUAVIX_SDK}/lib/cmake/QuavixPluginSDK"' octave_up/CMakePresets.json; then
  echo "FAIL: the native preset of a host outside an SDK:"; grep QuavixPluginSDK_DIR octave_up/CMakePresets.json; fail=1
fi
if ! grep -q 'QUAVIX_SDK' <<<"$out"; then echo "FAIL: no word of QUAVIX_SDK: $out"; fail=1; fi
if [ -z "$emulator" ] && [ ! -x octave_up/scripts/ci ]; then echo "FAIL: scripts/ci is not executable"; fail=1; fi

# Run from an installed SDK (its package beside the program): the presets name that SDK.
mkdir -p prefix/bin prefix/lib/cmake/QuavixPluginSDK
cp "$host" prefix/bin/
touch prefix/lib/cmake/QuavixPluginSDK/QuavixPluginSDKConfig.cmake
out=$(run "prefix/bin/$(basename "$host")" new-plugin from_sdk elsewhere/from_sdk 2>&1 | tr -d '\r'); rc=$?
if [ $rc -ne 2 ] || ! grep -q 'elsewhere/from_sdk' <<<"$out"; then
  echo "FAIL: a folder whose parent is missing (exit $rc): $out"; fail=1
fi
mkdir elsewhere
out=$(run "prefix/bin/$(basename "$host")" new-plugin from_sdk elsewhere/from_sdk 2>&1 | tr -d '\r'); rc=$?
if [ $rc -ne 0 ] || ! grep -q "\"QuavixPluginSDK_DIR\": \".*/prefix/lib/cmake/QuavixPluginSDK\"" elsewhere/from_sdk/CMakePresets.json; then
  echo "FAIL: the native preset of an installed host (exit $rc): $out"
  grep QuavixPluginSDK_DIR elsewhere/from_sdk/CMakePresets.json; fail=1
fi

# Refusals: each exits 2 with its message and changes nothing.
touch a-file
mkdir empty
before=$(snapshot)
refuse() {  # MESSAGE ARGS...
  local message=$1; shift
  local err rc
  err=$(run "$host" new-plugin "$@" 2>&1 >/dev/null | tr -d '\r'); rc=$?
  if [ $rc -ne 2 ] || ! grep -qF -- "$message" <<<"$err"; then
    echo "FAIL: new-plugin $*: exit $rc, expected 2 and \"$message\": $err"; fail=1
  fi
  if [ "$(snapshot)" != "$before" ]; then echo "FAIL: new-plugin $* changed the folder"; fail=1; fi
}
refuse "is there already and not empty" octave_up
refuse "is there already and not empty" other octave_up
refuse "is there already, and is not a folder" other a-file
refuse "only letters, digits and underscores" octave-up
refuse "only letters, digits and underscores" "octave up"
refuse "begins with a letter" 2nds
refuse "begins with a letter" ../escape
refuse "a name CMake keeps" test
refuse "at most 48 characters" "$(printf 'n%.0s' {1..49})"
refuse "NAME is required"
# An empty folder takes the project.
out=$(run "$host" new-plugin into_empty empty 2>&1 | tr -d '\r'); rc=$?
if [ $rc -ne 0 ] || [ ! -f empty/src/Command.cpp ]; then echo "FAIL: into an empty folder (exit $rc): $out"; fail=1; fi
# Nothing staged is left beside any of them.
if find . -name '.quavix-*' | grep -q .; then echo "FAIL: temporaries left:"; find . -name '.quavix-*'; fail=1; fi

[ $fail -eq 0 ] && echo "host new-plugin: ok"
exit $fail
