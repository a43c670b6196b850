#!/usr/bin/env bash
# A plug-in project that takes this repository with add_subdirectory
# (tests/sdk/subproject): it configures without the host's dependencies,
# builds only its own modules and the framework's libraries, registers none
# of our tests, gets C++20 and link-time optimisation from the framework's
# targets, and its build catches a command the entry points cannot see and a
# menu text longer than its field.
# Usage: check-sdk-subproject.sh SOURCE-DIR CXX-COMPILER TOOLCHAIN-FILE LAUNCHER
#        (TOOLCHAIN-FILE and LAUNCHER may be empty)
set -uo pipefail
source_dir=$1 compiler=$2 toolchain=$3 launcher=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }

args=(-S "$source_dir/tests/sdk/subproject" -B "$build" -DQX_SOURCE_DIR="$source_dir" -DCMAKE_BUILD_TYPE=Debug)
if [ -n "$toolchain" ]; then args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain"); else args+=(-DCMAKE_CXX_COMPILER="$compiler"); fi
[ -n "$launcher" ] && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
if ! cmake "${args[@]}" >"$work/configure.log" 2>&1; then
  echo "FAIL: the project does not configure:"; tail -30 "$work/configure.log"; exit 1
fi

# Nothing of the host's was looked for.
found=$(grep -E '^(pugixml_DIR|CLI11_DIR|GTest_DIR|benchmark_DIR|LIBZIP_[A-Z_]*):' "$build/CMakeCache.txt")
check '[ -z "$found" ]' "the host's dependencies were looked for: $found"

if ! cmake --build "$build" -j2 >"$work/build.log" 2>&1; then
  echo "FAIL: the project does not build:"; grep -E 'error|Error' "$work/build.log" | head -20; exit 1
fi
check '[ -n "$(find "$build" -name "*fitting_texts*" \( -name "*.so" -o -name "*.dll" \))" ]' "no module fitting_texts built"
programs=$(find "$build" \( -name quavix-host -o -name 'QUAVIX.EXE' -o -name 'libdrop2nds*' -o -name 'drop2nds.dll' \
                            -o -name 'quavix_*tests*' -o -name 'libraise_step*' \) -type f)
check '[ -z "$programs" ]' "the project's all built what it did not ask for: $programs"
tests=$(ctest --test-dir "$build" -N 2>&1 | grep -E '^Total Tests:')
check '[ "$tests" = "Total Tests: 0" ]' "our tests joined the project's ctest: $tests"

# Link-time optimisation reaches the project's module when the compiler can.
ipo=$(cat "$build/ipo.txt")
check '[ "$ipo" = "expected=OFF module=OFF" ] || [ "$ipo" = "expected=ON module=ON" ]' \
  "link-time optimisation of the project's module: $ipo"

# The mistakes: each fails its build, saying why.
out=$(cmake --build "$build" --target anonymous_command 2>&1); rc=$?
check '[ $rc -ne 0 ] && grep -q "undefined reference to .kPluginCommand" <<<"$out"' \
  "a command in an anonymous namespace: exit $rc, $(printf '%s\n' "$out" | grep -iE 'error|undefined' | head -5)"
out=$(cmake --build "$build" --target long_menu_text 2>&1); rc=$?
check '[ $rc -ne 0 ] && grep -q "a menu text holds at most 64 bytes" <<<"$out"' \
  "a 65-byte menu text: exit $rc, $(printf '%s\n' "$out" | grep -iE 'error' | head -5)"

[ $fail -eq 0 ] && echo "subproject: all checks passed"
exit $fail
