#!/usr/bin/env bash
# The installed kit, as a plug-in developer uses it: installed into a
# temporary prefix, examples/ built as a project of its own with
# find_package against it (with the kit's toolchain file for the Windows
# kit), and the example module run through the installed host: its menu,
# and validate.
# Usage: check-sdk-install.sh BUILD-DIR SOURCE-DIR CXX-COMPILER WINDOWS LAUNCHER
#        (WINDOWS: 1 for the Windows kit, run under Wine; LAUNCHER may be empty)
set -uo pipefail
build_dir=$1 source_dir=$2 compiler=$3 windows=$4 launcher=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/kit
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }

if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  echo "FAIL: the kit does not install:"; tail -20 "$work/install.log"; exit 1
fi
package=$prefix/lib/cmake/QuavixPluginSDK
for file in include/quavix-sdk/framework/Framework.h include/quavix-sdk/interface/EntryPoints.def \
            lib/cmake/QuavixPluginSDK/QuavixPluginSDKConfig.cmake lib/cmake/QuavixPluginSDK/i686-w64-mingw32.cmake \
            share/doc/quavix-sdk/README.md share/doc/quavix-sdk/LICENSE; do
  check '[ -f "$prefix/$file" ]' "the kit lacks $file"
done

run() { if [ "$windows" = 1 ]; then wine "$@"; else "$@"; fi; }
args=(-S "$source_dir/examples" -B "$work/examples" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix")
if [ "$windows" = 1 ]; then
  host=$prefix/bin/QUAVIX.EXE module=raise_step.dll
  args+=(-DCMAKE_TOOLCHAIN_FILE="$package/i686-w64-mingw32.cmake")
else
  host=$prefix/bin/quavix-host module=libraise_step.so
  args+=(-DCMAKE_CXX_COMPILER="$compiler")
fi
[ -n "$launcher" ] && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
check '[ -x "$host" ]' "the kit lacks its host, $host"
if ! cmake "${args[@]}" >"$work/configure.log" 2>&1; then
  echo "FAIL: examples/ does not configure against the kit:"; tail -30 "$work/configure.log"; exit 1
fi
# The build configures the project's own source folder with nothing from
# the repository: no include path leads into it.
if grep -rq --include=flags.make -e "-I$source_dir" -e "-isystem $source_dir" "$work/examples"; then
  echo "FAIL: examples/ compiles with the repository's headers, not the kit's"; fail=1
fi
if ! cmake --build "$work/examples" -j2 >"$work/build.log" 2>&1; then
  echo "FAIL: examples/ does not build against the kit:"; grep -E 'error|Error' "$work/build.log" | head -20; exit 1
fi
built=$(find "$work/examples" -name "$module" -type f | head -1)
check '[ -n "$built" ]' "no $module built"

if [ -n "$built" ]; then
  cd "$(dirname "$built")" || exit 1
  out=$(run "$host" menu --plugin "$module" 2>&1 | tr -d '\r'); rc=$?
  check '[ $rc -eq 0 ] && grep -q "^  long name: QZ Raise a Step$" <<<"$out"' \
    "the installed host's menu of $module: exit $rc, $out"
  limit=2
  [ "$windows" = 1 ] && limit=5
  out=$(run "$host" validate --plugin "$module" --level 5 --seed 5 --timeout $limit 2>&1 | tr -d '\r'); rc=$?
  check '[ $rc -eq 0 ] && tail -1 <<<"$out" | grep -q "^validate: [0-9]* tests, [0-9]* passed, 0 failed"' \
    "the installed host's validate of $module: exit $rc, $(printf '%s\n' "$out" | grep -v '^pass' | head -20)"
fi

[ $fail -eq 0 ] && echo "install: all checks passed"
exit $fail
