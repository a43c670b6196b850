#!/usr/bin/env bash
# quavix-host at its edges: outputs that are not plain files, inputs that are
# not files, numbers that do not fit, signals and races while writing, a
# report that cannot be written, a score nested deep. Each case checks the
# exit status, the message, what is left behind (nothing, or the old output
# unchanged, and never a temporary) and, measured here around the process, a
# generous bound on its time and memory. Device nodes, FIFOs and sockets are
# made in this test's own folder.
# Usage: check-host-edges.sh HOST PLUGIN SCORE
set -uo pipefail
host=$1 plugin=$2 score=$3
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }
root=0
[ "$(id -u)" -eq 0 ] && root=1

# Generous bounds for one run, whatever the build.
max_seconds=60
max_kb=1500000

# run ARGS...: runs the host with standard input from $stdin (default none),
# standard output to $work/stdout; sets rc, err, seconds and kb.
stdin=/dev/null
run() {
  timeout 120 /usr/bin/time -f "%e %M" -o "$work/time" "$host" "$@" <"$stdin" >"$work/stdout" 2>"$work/stderr"
  rc=$?
  err=$(cat "$work/stderr")
  read -r seconds kb < <(tail -1 "$work/time")
}
bounded() {  # NAME
  check 'awk -v s="$seconds" -v m=$max_seconds "BEGIN { exit !(s < m) }"' "$1: took $seconds s"
  check '[ "$kb" -lt $max_kb ]' "$1: took $kb KB"
  check '[ -z "$(find "$work" -name ".quavix-*" | head -1)" ]' "$1: temporaries left: $(find "$work" -name '.quavix-*')"
}
# expect NAME CODE MESSAGE ARGS...: the exit status and the message.
expect() {
  local name=$1 code=$2 message=$3
  shift 3
  run "$@"
  check '[ $rc -eq $code ]' "$name: exit $rc, expected $code ($err)"
  check '[ -z "$message" ] || grep -qF -- "$message" <<<"$err"' "$name: the message '$err' lacks '$message'"
  bounded "$name"
}

"$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/reference.musicxml" || { echo "FAIL: no reference"; exit 1; }
"$host" invoke --quiet --plugin "$plugin" --measures 1-1 "$score" -o "$work/reference-1.musicxml"
invoke() { expect "$1" "$2" "$3" invoke --quiet --plugin "$plugin" "$score" -o "${@:4}"; }

# --- Outputs that are not plain files -------------------------------------
mkdir "$work/folder" && printf 'kept\n' > "$work/folder/inside"
invoke "-o a folder" 2 "cannot write it: it is a folder" "$work/folder"
check '[ "$(ls -A "$work/folder")" = inside ] && [ "$(cat "$work/folder/inside")" = kept ]' "-o a folder: the folder changed"
ln -s "$work/nothing" "$work/dangling"
invoke "-o a link to nothing" 2 "it is a link to nothing" "$work/dangling"
check '[ -L "$work/dangling" ] && [ ! -e "$work/nothing" ]' "-o a link to nothing: something was made"
python3 -c "import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" "$work/socket"
invoke "-o a socket" 2 "it is a socket" "$work/socket"
check '[ -S "$work/socket" ]' "-o a socket: the socket was replaced"
if [ $root -eq 1 ]; then
  mknod "$work/null" c 1 3 && mknod "$work/full" c 1 7 && mknod "$work/block" b 7 250
  ln -s "$work/null" "$work/null-link"
  invoke "-o a character device" 0 "" "$work/null"
  check '[ -c "$work/null" ]' "-o a character device: it is no longer one"
  invoke "-o a link to a character device" 0 "" "$work/null-link"
  check '[ -L "$work/null-link" ] && [ -c "$work/null" ]' "-o a link to a device: the link or the device was replaced"
  invoke "-o a full device" 2 "No space left on device" "$work/full"
  invoke "-o a block device" 2 "it is a block device" "$work/block"
  check '[ -b "$work/block" ]' "-o a block device: it was replaced"
fi
mkfifo "$work/fifo"
timeout 30 cat "$work/fifo" > "$work/from-fifo" &
invoke "-o a FIFO with a reader" 0 "" "$work/fifo"
wait $!
check 'cmp -s "$work/from-fifo" "$work/reference.musicxml" && [ -p "$work/fifo" ]' "-o a FIFO: the reader got something else"

# Standard output carries the score alone; the summary goes to standard error.
expect "-o -" 0 "40 entries changed, written to standard output" invoke --plugin "$plugin" "$score" -o -
check 'cmp -s "$work/stdout" "$work/reference.musicxml"' "-o -: standard output is not the score"

# A link to a file: the file is replaced, the link kept.
mkdir "$work/real" && printf 'old\n' > "$work/real/score.musicxml" && ln -s "$work/real/score.musicxml" "$work/link.musicxml"
invoke "-o a link to a file" 0 "" "$work/link.musicxml"
check '[ -L "$work/link.musicxml" ] && cmp -s "$work/real/score.musicxml" "$work/reference.musicxml"' \
  "-o a link to a file: the link or the file is wrong"
check '[ "$(ls -A "$work/real")" = score.musicxml ]' "-o a link to a file: left beside it: $(ls -A "$work/real")"

# A name as long as a file name may be.
long=$(printf 'n%.0s' $(seq 240)).musicxml
invoke "-o a 249-byte name" 0 "" "$work/$long"
check 'cmp -s "$work/$long" "$work/reference.musicxml"' "a 249-byte name: not written"

# Two runs writing the same output at once: each says it wrote, and the file
# is one of theirs, whole.
for round in 1 2 3 4 5; do
  "$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/race.musicxml" 2>"$work/race-a" &
  a=$!
  "$host" invoke --quiet --plugin "$plugin" --measures 1-1 "$score" -o "$work/race.musicxml" 2>"$work/race-b" &
  b=$!
  wait $a; ra=$?
  wait $b; rb=$?
  check '[ $ra -eq 0 ] && [ $rb -eq 0 ]' "a race, round $round: exits $ra and $rb ($(cat "$work/race-a" "$work/race-b"))"
  check 'cmp -s "$work/race.musicxml" "$work/reference.musicxml" || cmp -s "$work/race.musicxml" "$work/reference-1.musicxml"' \
    "a race, round $round: the output is neither run's"
done
bounded "a race"

# SIGTERM while the result is staged: the report waits, written, beside its
# place while the score goes to a FIFO nobody reads yet.
mkfifo "$work/stuck"
"$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/stuck" --report "$work/signalled" 2>/dev/null &
pid=$!
staged() { find "$work" -path '*/.quavix-*' -name index.html | head -1; }
for _ in $(seq 600); do [ -n "$(staged)" ] && break; sleep 0.1; done
check '[ -n "$(staged)" ]' "SIGTERM: nothing was staged to interrupt"
sleep 1  # the worker ends, and the rest waits for the FIFO's reader
kill -TERM $pid
wait $pid
rc=$?
check '[ $rc -eq 143 ]' "SIGTERM: exit $rc, expected to end on the signal (143)"
check '[ -z "$(find "$work" -name ".quavix-*" | head -1)" ] && [ ! -e "$work/signalled" ]' \
  "SIGTERM: left behind: $(find "$work" -name '.quavix-*') $(ls -d "$work/signalled" 2>/dev/null)"

# --- The score and its report are one result -----------------------------
expect "--report where -o writes" 2 "would hold the score" invoke --quiet --plugin "$plugin" "$score" \
  -o "$work/same" --report "$work/same"
check '[ ! -e "$work/same" ]' "--report where -o writes: something was written"
mkdir -p "$work/earlier-report"
expect "-o inside the report folder" 2 "would hold the score" invoke --quiet --plugin "$plugin" "$score" \
  -o "$work/earlier-report/score.musicxml" --report "$work/earlier-report"
check '[ -z "$(ls -A "$work/earlier-report")" ]' "-o inside the report folder: something was written"
# A report folder that cannot be written (as a user whom permissions bind):
# the score is not written either, and an earlier one stays as it was.
as_user=()
if [ $root -eq 1 ] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
if [ $root -eq 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  mkdir -p "$work/ro/locked" && chmod 755 "$work" && chmod 777 "$work/ro" && chmod 555 "$work/ro/locked"
  printf 'earlier\n' > "$work/ro/score.musicxml" && chmod 666 "$work/ro/score.musicxml"
  "${as_user[@]}" "$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/ro/score.musicxml" \
    --report "$work/ro/locked/report" > /dev/null 2>"$work/stderr"
  rc=$?
  check '[ $rc -eq 2 ] && grep -q "Permission denied" "$work/stderr"' "a read-only report folder: exit $rc ($(cat "$work/stderr"))"
  check '[ "$(cat "$work/ro/score.musicxml")" = earlier ] && [ -z "$(ls -A "$work/ro/locked")" ]' \
    "a read-only report folder: the score was written or the report left"
  check '[ "$(ls -A "$work/ro")" = "$(printf "locked\nscore.musicxml")" ]' "a read-only report folder: left: $(ls -A "$work/ro")"
fi

# The page states the region the command was given, not the option text.
expect "the report's region" 0 "" invoke --quiet --plugin "$plugin" --measures 03-4 --start-pos 0512 --end-pos 2147483647 \
  "$score" -o "$work/region.musicxml" --report "$work/region-report"
check 'grep -q "measures 3-4, all staves, from position 512 of the first measure<" "$work/region-report/index.html"' \
  "the report's region: $(grep -o 'Region</dt><dd>[^<]*' "$work/region-report/index.html")"

# A score nested 100,000 levels deep: read, changed and reported.
python3 - "$work/deep.musicxml" <<'EOF'
import sys
depth = 100000
chord = "".join(f'<note>{"<chord/>" if i else ""}<pitch><step>{s}</step><octave>4</octave></pitch>'
                f'<duration>1</duration></note>' for i, s in enumerate("CEGB"))
with open(sys.argv[1], "w") as out:
    out.write('<score-partwise version="4.0"><part-list><score-part id="P1"><part-name>P</part-name>'
              '</score-part></part-list><part id="P1"><measure number="1"><attributes><divisions>1'
              '</divisions></attributes>' + chord + '<direction><direction-type><words>w</words>'
              '</direction-type>' + "<x>" * depth + "</x>" * depth + "</direction></measure></part>"
              "</score-partwise>\n")
EOF
expect "--report on a score nested deep" 0 "" invoke --quiet --plugin "$plugin" "$work/deep.musicxml" \
  -o "$work/deep-out.musicxml" --report "$work/deep-report"
check '[ -s "$work/deep-out.musicxml" ] && [ -s "$work/deep-report/index.html" ]' "a score nested deep: no score or report"

# --- Standard output that cannot take it ----------------------------------
if [ $root -eq 1 ]; then
  for args in "dump $score" "dump --json $score" "menu --plugin $plugin"; do
    timeout 60 "$host" $args > "$work/full" 2>"$work/stderr"
    rc=$?
    check '[ $rc -eq 2 ] && grep -q "standard output" "$work/stderr"' "$args > a full device: exit $rc ($(cat "$work/stderr"))"
  done
fi

# --- Inputs that are not files ----------------------------------------------
mkfifo "$work/no-writer"
expect "INPUT a folder" 2 "is a folder, not a file" dump "$work/folder"
expect "INPUT a FIFO" 2 "is a FIFO (a named pipe), not a file" dump "$work/no-writer"
expect "invoke a FIFO" 2 "is a FIFO" invoke --plugin "$plugin" "$work/no-writer" -o "$work/from-fifo.musicxml"
check '[ ! -e "$work/from-fifo.musicxml" ]' "invoke a FIFO: an output was written"
if [ $root -eq 1 ]; then
  mknod "$work/zero" c 1 5
  expect "INPUT an endless device" 2 "is a character device" dump "$work/zero"
fi
stdin=$score
expect "INPUT - (standard input)" 0 "" dump -
stdin=/dev/null
check '"$host" dump "$score" | cmp -s - "$work/stdout"' "dump -: not the dump of the score"

# --- Numbers on the command line --------------------------------------------
while IFS='|' read -r what message args; do
  [ -z "$what" ] && continue
  # shellcheck disable=SC2086
  expect "$what" 2 "$message" $args
  check '[ ! -e "$work/numbers.musicxml" ]' "$what: an output was written"
done <<EOF
host version not hexadecimal|--host-version: expected a hexadecimal number|invoke --plugin $plugin --host-version xx $score -o $work/numbers.musicxml
host version past 32 bits|--host-version: expected a hexadecimal number of at most 32 bits|invoke --plugin $plugin --host-version ffffffffff $score -o $work/numbers.musicxml
measures past 32 bits|--measure-index: expected A-B or A|invoke --plugin $plugin --measure-index 4294967297 $score -o $work/numbers.musicxml
measures past the score|--measure-index: expected A-B with 1 <= A <= B <= 16, got 2-17|invoke --plugin $plugin --measure-index 2-17 $score -o $work/numbers.musicxml
staves past 32 bits|--staves: expected slots A-B with 1 <= A <= B <= 2, or PART:N, got 1-4294967298|invoke --plugin $plugin --staves 1-4294967298 $score -o $work/numbers.musicxml
start position past 32 bits|--start-pos: expected a whole number from 0 to 2147483647, got 4294967296|invoke --plugin $plugin --start-pos 4294967296 $score -o $work/numbers.musicxml
end position negative|--end-pos: expected a whole number from 0 to 2147483647, got -1|invoke --plugin $plugin --end-pos -1 $score -o $work/numbers.musicxml
start position in another base|--start-pos: expected a whole number|invoke --plugin $plugin --start-pos 0x10 $score -o $work/numbers.musicxml
excerpts as a decimal|--max-excerpts: expected a whole number|invoke --plugin $plugin --max-excerpts 1e3 --report $work/numbers-report $score -o $work/numbers.musicxml
validate level|--level: expected a whole number from 1 to 5, got 6|validate --plugin $plugin --level 6
validate seed negative|--seed: expected a whole number from 0 to 18446744073709551615, got -1|validate --plugin $plugin --seed -1
validate seed past 64 bits|--seed: expected a whole number|validate --plugin $plugin --seed 18446744073709551616
validate runs|--runs: expected a whole number from 1 to 1000000, got 0|validate --plugin $plugin --runs 0
validate time|--time: expected a number|validate --plugin $plugin --time nan
validate timeout|--timeout: expected a number from 0.1 to 86400, got inf|validate --plugin $plugin --timeout inf
validate --junit a folder|cannot write it: it is a folder|validate --plugin $plugin --level 1 --junit $work/folder
EOF
if [ $root -eq 1 ]; then
  expect "validate --junit a full device" 2 "cannot write the JUnit report: $work/full: cannot write it: No space left" \
    validate --plugin "$plugin" --level 1 --junit "$work/full"
fi

[ $fail -eq 0 ] && echo "host edges: ok"
exit $fail
