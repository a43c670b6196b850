#!/usr/bin/env bash
# Runs "quavix-host invoke" and "validate" on plug-ins that misbehave as
# processes do (exit, abort, overflow the stack, throw out of the command,
# sleep, allocate without end, flood standard output, print the result
# lines, fork, fork and setsid). Each must be caught with its message or
# finding, with no output written and no process left running; the host's
# own trouble (no folder for temporary files, a full one) is exit 2, never
# a finding against the plug-in; an interrupted run leaves nothing behind.
#
# Every process a run starts carries a mark in its environment: after the
# run, no process may carry it (any that does is ended here).
#
# Usage: check-host-isolation.sh EMULATOR HOST SCORE PLUGIN... (EMULATOR may
# be empty; SCORE may be empty when the host reads no MusicXML)
set -uo pipefail
emulator=$1 host=$2 score=$3
shift 3
plugins=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }
limit=2
[ -n "$emulator" ] && limit=8

# The test's own bounds around the host's: a time limit on every run, and,
# outside the sanitizer build (whose shadow memory no address-space limit
# admits), an address-space limit of 4 GiB.
contain=""
if [ -z "$emulator" ] && ! ldd "$host" 2>/dev/null | grep -q libasan; then contain="ulimit -v 4194304;"; fi

# The processes that carry the mark MARK. Under Wine only the host's own:
# Wine's server and services outlive the programs they serve by design.
marked() {
  local mark=$1 pid
  for pid in $(grep -lsz "^QX_ISOLATION_MARK=$mark\$" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do
    [ "$pid" = "$$" ] && continue
    [ -n "$emulator" ] && ! tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qi quavix && continue
    echo "$pid"
  done
}
# Runs the host (under the emulator, if any) with the mark and the test's
# own bounds.
hosted() {  # MARK ARGS...
  local mark=$1; shift
  QX_ISOLATION_MARK=$mark QX_EMULATOR=$emulator timeout 120 bash -c \
    "$contain"' if [ -n "$QX_EMULATOR" ]; then exec "$QX_EMULATOR" "$@"; else exec "$@"; fi' bash "$@"
}
# Reports and ends what still carries the mark after a run.
no_process_left() {  # MARK WHAT
  local left
  left=$(marked "$1")
  check '[ -z "$left" ]' "$2: processes left running: $(for p in $left; do tr '\0' ' ' < "/proc/$p/cmdline"; echo; done)"
  [ -n "$left" ] && kill -KILL $left 2>/dev/null
  return 0
}

declare -A invoke_message validate_finding
# What invoke says, and the finding validate reports, for each plug-in.
invoke_message=(
  [exit]="the plug-in ended the process with status 0 during its command; nothing was written"
  [abort]="the plug-in (crashed: SIGABRT|ended the process with status 3) during its command; nothing was written"
  [stack_overflow]="the plug-in crashed: (SIGSEGV|.*stack-overflow|exception 0xC00000FD \(stack overflow\)|exception 0xC0000005 \(access violation\))"
  # (A Windows module links its own C++ runtime, which ends the process
  # when an exception would leave the module.)
  [throw]="the plug-in (let an exception out of QuavixExtensionInvoke: thrown out of the command|ended the process with status 3 during its command; nothing was written)"
  [sleep]="the plug-in did not finish within $limit s; nothing was written"
  [allocate]="the plug-in exceeded the memory limit of 256 MiB during its command; nothing was written"
  [output_flood]="frame of staff 1 \(slot 1\), measure 1, layer 1 was still lent at the end of the run"
  [result_marker]="frame of staff 1 \(slot 1\), measure 1, layer 1 was still lent at the end of the run"
  [fork]="the plug-in left 1 process running; nothing was written"
  [fork_setsid]="the plug-in left 2 processes running; nothing was written"
)
validate_finding=(
  [exit]="crash: the plug-in ended the process with status 0 during its command"
  [abort]="crash: the plug-in (crashed: SIGABRT|ended the process with status 3) during its command"
  [stack_overflow]="crash: the plug-in crashed: "
  [throw]="crash: the plug-in (let an exception out of QuavixExtensionInvoke: thrown out of the command|ended the process with status 3 during its command)"
  [sleep]="hang: the plug-in did not finish within $limit s"
  [allocate]="memory: the plug-in exceeded the memory limit of 256 MiB during its command"
  [output_flood]="contract: frame of staff [0-9]+ \(slot [0-9]+\), measure 1, layer 1 was still lent"
  [result_marker]="contract: frame of staff [0-9]+ \(slot [0-9]+\), measure 1, layer 1 was still lent"
  [fork]="left processes: the plug-in left 1 process running"
  [fork_setsid]="left processes: the plug-in left 2 processes running"
)

for plugin in "${plugins[@]}"; do
  name=$(basename "$plugin")
  name=${name#lib}
  name=${name%.so}
  name=${name%.dll}
  name=${name%_plugin}
  [ -n "${invoke_message[$name]:-}" ] || { echo "FAIL: no expectation for $plugin"; fail=1; continue; }
  # Wine does not hold a job object's memory limit: the plug-in would take
  # all of its address space.
  if [ "$name" = allocate ] && [ -n "$emulator" ]; then echo "skipped under Wine: $name"; continue; fi

  if [ -n "$score" ]; then
    mkdir -p "$work/$name"
    # What the plug-in printed goes to a file: Wine writes to /dev/null at a
    # few kilobytes a second.
    err=$(hosted "invoke-$name" "$host" invoke --plugin "$plugin" --timeout "$limit" --memory-limit 256 \
      "$score" -o "$work/$name/out.musicxml" 2>&1 >"$work/$name.stdout" | tail -c 2000); rc=$?
    check '[ $rc -eq 3 ]' "invoke $name: exit $rc, expected 3 ($err)"
    check 'grep -Eq -- "${invoke_message[$name]}" <<<"$err"' "invoke $name: '${invoke_message[$name]}' not in: $err"
    check '[ -z "$(ls -A "$work/$name")" ]' "invoke $name: left $(ls -A "$work/$name")"
    no_process_left "invoke-$name" "invoke $name"
  fi

  out=$(hosted "validate-$name" "$host" validate --plugin "$plugin" --level 2 --seed 7 --runs 1 --timeout "$limit" \
    --memory-limit 256 2>"$work/err" | tr -d '\r'); rc=$?
  check '[ $rc -eq 1 ]' "validate $name: exit $rc, expected 1 ($(head -c 500 "$work/err"))"
  check 'grep -Eq -- "^      ${validate_finding[$name]}" <<<"$out"' \
    "validate $name: no finding '${validate_finding[$name]}' in: $(grep -v '^pass' <<<"$out" | head -c 1500)"
  check 'printf "%s\n" "$out" | tail -1 | grep -q "^validate: 5 tests, 3 passed, 2 failed, 0 skipped in "' \
    "validate $name: not every test ran, or the wrong ones failed: $(printf '%s' "$out" | tail -1)"
  no_process_left "validate-$name" "validate $name"
done

# A flood on standard output is kept as the plug-in's output, within its
# bound, beside the finding.
flood=$(printf '%s\n' "${plugins[@]}" | grep output_flood)
if [ -n "$flood" ]; then
  out=$(hosted json "$host" validate --plugin "$flood" --level 2 --seed 7 --runs 1 --json 2>/dev/null | tr -d '\r')
  check 'printf "%s" "$out" | python3 -c "
import json, sys
tests = [t for t in json.load(sys.stdin)[\"tests\"] if t[\"result\"] == \"fail\"]
assert len(tests) == 2, tests
for t in tests:
    assert t[\"stdoutBytes\"] == 8 << 20 and 0 < len(t[\"stdout\"]) <= 8192, (t[\"stdoutBytes\"], len(t[\"stdout\"]))
    assert all(f[\"kind\"] == \"contract\" for f in t[\"findings\"]), t[\"findings\"]
"' "validate --json on the output flood: $(printf '%s' "$out" | head -c 600)"
fi

# The host's own trouble: no folder for temporary files. Exit 2, said as the
# host's, no finding against the plug-in.
exiting=$(printf '%s\n' "${plugins[@]}" | grep -m1 exit_plugin)
# (Wine takes its folder for temporary files from its own registry, and
# needs TMPDIR itself.)
if [ -z "$emulator" ]; then
  printf 'a file, not a folder\n' > "$work/not-a-folder"
  tmp_as_file() { TMPDIR="$work/not-a-folder" TMP="$work/not-a-folder" TEMP="$work/not-a-folder" "$@"; }
  err=$(tmp_as_file hosted tmpdir "$host" validate --plugin "$exiting" --level 2 --seed 7 --runs 1 2>&1 >"$work/out"); rc=$?
  check '[ $rc -eq 2 ] && grep -q "host error" <<<"$err" && ! grep -q "^FAIL" "$work/out"' \
    "validate without a folder for temporary files: exit $rc, $err $(cat "$work/out")"
  # invoke keeps its worker's results beside its output, and needs none.
  if [ -n "$score" ]; then
    err=$(tmp_as_file hosted tmpdir "$host" invoke --plugin "$exiting" "$score" -o "$work/tmp.musicxml" 2>&1 >/dev/null); rc=$?
    check '[ $rc -eq 3 ] && grep -q "${invoke_message[exit]}" <<<"$err" && [ ! -e "$work/tmp.musicxml" ]' \
      "invoke without a folder for temporary files: exit $rc, $err"
  fi
  no_process_left tmpdir "without a folder for temporary files"
fi

# A full folder for temporary files (a small file system of the test's own,
# where the system lets the test mount one in a namespace of its own).
if [ -z "$emulator" ] && [ -n "$exiting" ] && unshare -m true 2>/dev/null; then
  mkdir "$work/full"
  out=$(unshare -m bash -c '
    mount -t tmpfs -o size=256k tmpfs "$1" || exit 99
    head -c 1048576 /dev/zero > "$1/filler" 2>/dev/null
    TMPDIR="$1" "$2" validate --plugin "$3" --level 2 --seed 7 --runs 1 2>&1' bash "$work/full" "$host" "$exiting"); rc=$?
  if [ $rc -ne 99 ]; then
    check '[ $rc -eq 2 ] && grep -q "host error" <<<"$out" && ! grep -q "^FAIL" <<<"$out"' \
      "validate with a full folder for temporary files: exit $rc, $out"
  fi
fi

# Interrupted while a plug-in sleeps: the worker and everything it started
# end with the host, and no scratch folder is left.
slow=$(printf '%s\n' "${plugins[@]}" | grep -m1 sleep_plugin)
if [ -z "$emulator" ] && [ -n "$slow" ]; then
  mkdir "$work/scratch"
  QX_ISOLATION_MARK=interrupted TMPDIR="$work/scratch" "$host" validate --plugin "$slow" --level 2 --runs 1 \
    --timeout 60 >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 50); do [ -n "$(ls -A "$work/scratch")" ] && break; sleep 0.1; done
  sleep 0.5
  kill -TERM $pid
  wait $pid; rc=$?
  check '[ $rc -eq 143 ]' "validate ended by SIGTERM: exit $rc"
  no_process_left interrupted "validate ended by SIGTERM"
  check '[ -z "$(ls -A "$work/scratch")" ]' "validate ended by SIGTERM left $(ls -A "$work/scratch")"
fi

[ $fail -eq 0 ] && echo "host isolation: ok"
exit $fail
