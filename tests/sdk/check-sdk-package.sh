#!/usr/bin/env bash
# The release archive of a build, made by cpack into a temporary folder:
# one archive, named with the version, holding the kit (the package, the
# headers, the host), the README and the licences; the Windows one also
# drop2nds.dll beside QUAVIX.EXE and the licences of the runtimes it links.
# Usage: check-sdk-package.sh BUILD-DIR VERSION WINDOWS  (WINDOWS: 1 or 0)
set -uo pipefail
build_dir=$1 version=$2 windows=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }

if ! (cd "$build_dir" && cpack -B "$work" >"$work/cpack.log" 2>&1); then
  echo "FAIL: cpack:"; tail -20 "$work/cpack.log"; exit 1
fi
if [ "$windows" = 1 ]; then
  archive=$work/quavix-sdk-$version-win32.zip
  list() { unzip -Z1 "$archive"; }
  expected=(bin/QUAVIX.EXE bin/drop2nds.dll share/doc/quavix-sdk/licenses/gcc-runtime.txt
            share/doc/quavix-sdk/licenses/mingw-w64-runtime.txt)
else
  archive=$work/quavix-sdk-$version-linux-$(uname -m).tar.gz
  list() { tar tzf "$archive"; }
  expected=(bin/quavix-host)
fi
if [ ! -f "$archive" ]; then
  echo "FAIL: no archive $(basename "$archive"); cpack made: $(ls "$work")"; exit 1
fi
expected+=(share/doc/quavix-sdk/README.md share/doc/quavix-sdk/LICENSE include/quavix-sdk/framework/Framework.h
           lib/cmake/QuavixPluginSDK/QuavixPluginSDKConfig.cmake lib/cmake/QuavixPluginSDK/QuavixPluginSDKConfigVersion.cmake)
entries=$(list)
top=quavix-sdk-$version-$([ "$windows" = 1 ] && echo win32 || echo "linux-$(uname -m)")
for file in "${expected[@]}"; do
  check 'grep -qx "$top/$file" <<<"$entries"' "$(basename "$archive") lacks $file"
done
# The test framework is not shipped.
shipped=$(printf '%s\n' "$entries" | grep -iE 'gtest|gmock' | head -3)
check '[ -z "$shipped" ]' "$(basename "$archive") ships the test framework: $shipped"

[ $fail -eq 0 ] && echo "package: all checks passed"
exit $fail
