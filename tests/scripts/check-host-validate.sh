#!/usr/bin/env bash
# Runs "quavix-host validate" on the project's own plug-ins (every level,
# must pass) and on the broken fixtures (each must fail with its finding,
# and the run must go on past it), replays a finding from its seed, and
# checks the JSON and JUnit reports and the errors of bad usage.
# Usage: check-host-validate.sh EMULATOR HOST DROP2NDS RAISE-STEP DOUBLE-FREE NEVER-FREE WRITE-PAST
#                               HIDDEN-LAYER-CRASH HANG OUTSIDE-REGION  (EMULATOR may be empty)
set -uo pipefail
emulator=$1 host=$2
shift 2
plugins=("$@")
run() { if [ -n "$emulator" ]; then "$emulator" "$@"; else "$@"; fi; }

# Run from the plug-ins' folder with plain file names: the same on both systems.
dir=$(dirname "$1")
cd "$dir" || exit 1
for p in "${plugins[@]}"; do [ "$(dirname "$p")" = "$dir" ] || cp "$p" .; done
drop2nds=$(basename "$1") raise_step=$(basename "$2") double_free=$(basename "$3") never_free=$(basename "$4")
write_past=$(basename "$5") hidden_crash=$(basename "$6") hang=$(basename "$7") outside=$(basename "$8")
work=$(mktemp -d)
trap 'rm -rf "$work"; rm -f validate-report.xml' EXIT
# A test process under Wine takes longer to start.
limit=2
[ -n "$emulator" ] && limit=5
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }
validate() { run "$host" validate --timeout "$limit" "$@" 2>"$work/err" | tr -d '\r'; }

# The project's own plug-ins pass every level, run after run.
for plugin in "$drop2nds" "$raise_step"; do
  out=$(validate --plugin "$plugin" --level 5 --seed 11 --runs 3); rc=$?
  check '[ $rc -eq 0 ] && printf "%s\n" "$out" | tail -1 | grep -q "^validate: 48 tests, [0-9]* passed, 0 failed, [0-9]* skipped in "' \
    "$plugin at level 5: exit $rc, $(printf '%s\n' "$out" | grep -v '^pass' | head -20)"
  check '[ "$(grep -c "^pass " <<<"$out")" -ge 42 ]' "$plugin: fewer than 42 of 48 tests passed"
  # A menu text that fills its field is a warning in the text output, under
  # the tests that read the menu; Drop 2nds's description is cut there.
  warnings=$(printf '%s\n' "$out" | grep '^      warning: ' | sort -u)
  if [ "$plugin" = "$drop2nds" ]; then
    expected='      warning: menu item 0: the description fills its 64-byte field with no terminating zero; a longer text is cut to "Transposes the 2nd highest note in a 4-note block chord one octa"'
  else
    expected=''
  fi
  check '[ "$warnings" = "$expected" ]' "$plugin: the warnings: $warnings"
done

# Each broken plug-in: exit 1, its finding named, and every test of the
# level run (5 tests at level 2), the ones after the failure too.
expect_finding() {  # PLUGIN FINDING
  local plugin=$1 finding=$2
  out=$(validate --plugin "$plugin" --level 2 --seed 7 --runs 1); rc=$?
  check '[ $rc -eq 1 ]' "$plugin: exit $rc, expected 1"
  check 'grep -Eq -- "^      $finding" <<<"$out"' "$plugin: no finding '$finding' in: $out"
  check 'printf "%s\n" "$out" | tail -1 | grep -q "^validate: 5 tests, "' "$plugin: the run stopped early: $(printf '%s' "$out" | tail -1)"
  check 'grep -q "^[a-zA-Z]*  *invoke.partial " <<<"$out"' "$plugin: the test after the failure did not run"
}
expect_finding "$double_free" "contract: FX_FreeTGF: the frame is not lent \(unknown or already freed\)"
expect_finding "$never_free" "contract: frame of staff [0-9]+ \(slot 1\), measure 1, layer 1 was still lent at the end of the run"
expect_finding "$write_past" "contract: FX_SaveTGF: the module wrote past the last record of the frame of staff"
# (The sanitizer build reports the null frame before the crash.)
expect_finding "$hidden_crash" "(crash: |sanitizer: .*null pointer)"
expect_finding "$hang" "hang: the plug-in did not finish within $limit s"
expect_finding "$outside" "outside region: measure [0-9]+, staff [0-9]+ \(slot [0-9]+\), layer [0-9]+: entry [0-9]+ at position"

# A finding of a later run replays from the seed it names.
out=$(validate --plugin "$outside" --level 2 --seed 40 --runs 3)
replay=$(printf '%s\n' "$out" | grep "^      replay: " | tail -1 | sed 's/^      replay: quavix-host validate //')
finding=$(printf '%s\n' "$out" | grep "^      outside region: " | tail -1)
check '[ -n "$replay" ] && grep -q -- "--seed 4[12] --runs 1" <<<"$replay"' "no replay of a later run: $replay"
# shellcheck disable=SC2086
again=$(run "$host" validate $replay 2>/dev/null | tr -d '\r')
check 'grep -qF -- "$finding" <<<"$again"' "the replay ($replay) did not find: $finding"

# JSON on standard output, JUnit XML in a file: both well-formed, with the failure.
out=$(validate --plugin "$never_free" --level 2 --seed 7 --runs 1 --json --junit validate-report.xml); rc=$?
check '[ $rc -eq 1 ] && printf "%s" "$out" | python3 -c "
import json, sys
report = json.load(sys.stdin)
assert report[\"total\"][\"failed\"] == 2 and report[\"total\"][\"tests\"] == 5, report[\"total\"]
failed = [t for t in report[\"tests\"] if t[\"result\"] == \"fail\"]
assert all(\"still lent\" in f[\"text\"] for t in failed for f in t[\"findings\"]), failed
assert all(t[\"document\"] and t[\"region\"] and t[\"replay\"] for t in failed), failed
"' "--json: exit $rc, not the report expected: $(printf '%s' "$out" | head -5)"
check 'xmllint --noout validate-report.xml && [ "$(grep -c "<failure " validate-report.xml)" -eq 2 ]' "--junit: not well-formed or not 2 failures"
check '[ -z "$(ls -A | grep "^\.quavix-")" ]' "--junit: a temporary was left: $(ls -A | grep '^\.quavix-')"

# Bad usage: a message and exit 2; a missing module: exit 3; no report left.
expect_usage() {  # CODE MESSAGE ARGS...
  local code=$1 message=$2; shift 2
  err=$(run "$host" validate "$@" 2>&1 >/dev/null | tr -d '\r'); rc=$?
  check '[ $rc -eq $code ] && grep -q -- "$message" <<<"$err"' "validate $*: exit $rc, message: $err"
}
expect_usage 2 "--level" --plugin "$drop2nds" --level 6
expect_usage 2 "excludes" --plugin "$drop2nds" --runs 2 --time 5
expect_usage 2 "--runs" --plugin "$drop2nds" --runs 0
expect_usage 2 "no folder" --plugin "$drop2nds" --junit no-such-folder/report.xml
expect_usage 3 "plug-in module not found: no-such-module" --plugin no-such-module
check '[ ! -e no-such-folder ]' "a folder was made for the report"
help=$(run "$host" --help | tr -d '\r')
check 'grep -q "validate" <<<"$help" && ! grep -q "validate-test" <<<"$help"' "--help: $help"

[ $fail -eq 0 ] && echo "host validate: ok"
exit $fail
