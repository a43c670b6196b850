#!/usr/bin/env bash
# Runs "quavix-host invoke --jobs 1" over three scores whose middle one makes
# the plug-in misbehave (crash, hang, run out of memory, end the process,
# break the contract, leave a process running). The middle score must fail
# alone, with the message and exit status a single invoke of it gives; the
# first and last must be written as single invokes write them, with what
# the plug-in printed for each under its own name; nothing may be left
# running. A plug-in that keeps memory in its globals score after score
# must not run later scores out of their memory limit, nor one that changes
# its folder and file mode mask make later scores read or write elsewhere.
#
# Usage: check-batch-isolation.sh EMULATOR HOST SCORE-FAULT-PLUGIN (EMULATOR
# may be empty)
set -uo pipefail
emulator=$1 host=$2 plugin=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }
limit=2 sep=/
# Under Wine: more time, and a folder's scores named with a backslash.
[ -n "$emulator" ] && limit=8 sep='\'
# A file without the carriage returns Windows ends its lines with.
unix() { tr -d '\r' <"$1" >"$1.unix" && mv "$1.unix" "$1"; }
sanitized=0
ldd "$host" 2>/dev/null | grep -q libasan && sanitized=1

# Runs the host (under the emulator, if any), its processes marked with MARK.
hosted() {  # MARK ARGS...
  local mark=$1; shift
  if [ -n "$emulator" ]; then set -- "$emulator" "$@"; fi
  QX_BATCH_MARK=$mark timeout 300 "$@"
}
# Reports and ends what still carries the mark after a run.
no_process_left() {  # MARK WHAT
  local pid left=""
  for pid in $(grep -lsz "^QX_BATCH_MARK=$1\$" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do
    [ -n "$emulator" ] && ! tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qi quavix && continue
    left="$left $pid"
  done
  check '[ -z "$left" ]' "$2: processes left running:$left"
  [ -n "$left" ] && kill -KILL $left 2>/dev/null
  return 0
}

# A score of N measures, a whole note in each.
score() {  # FILE N
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="4.0">\n'
    printf '<part-list><score-part id="P1"><part-name>Keys</part-name></score-part></part-list>\n<part id="P1">\n'
    for ((m = 1; m <= $2; m++)); do
      printf '<measure number="%d">' "$m"
      [ "$m" -eq 1 ] && printf '<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>'
      printf '<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type></note></measure>\n'
    done
    printf '</part>\n</score-partwise>\n'
  } >"$1"
}
# Each line as a batch prints it for SCORE (invoke's messages name it).
named() {  # SCORE TEXT
  local line
  while IFS= read -r line; do
    if [[ $line == "quavix-host: "* ]]; then
      printf '%s\n' "quavix-host: $1: ${line#quavix-host: }"
    else
      printf '%s\n' "$1: $line"
    fi
  done <<<"$2"
}

# What the plug-in does on the middle score (its measures), by name. Wine
# holds no memory limit, and forking is POSIX's.
cases=(crash:2 hang:3 exit:5 contract:6)
[ -z "$emulator" ] && cases+=(memory:4 left-process:7)
for entry in "${cases[@]}"; do
  name=${entry%%:*} measures=${entry#*:}
  dir=$work/$name
  mkdir -p "$dir/in" "$dir/single"
  score "$dir/in/a.musicxml" 1
  score "$dir/in/b.musicxml" "$measures"
  score "$dir/in/c.musicxml" 9
  options=(--plugin "$plugin" --timeout "$limit" --memory-limit 256)
  for s in a b c; do
    hosted "$name-single" "$host" invoke "${options[@]}" "$dir/in/$s.musicxml" -o "$dir/single/$s.musicxml" \
      >"$dir/single-$s.out" 2>"$dir/single-$s.err"
    echo $? >"$dir/single-$s.rc"
    unix "$dir/single-$s.err"
  done
  no_process_left "$name-single" "$name: single invokes"
  hosted "$name" "$host" invoke "${options[@]}" --jobs 1 "$dir/in" --output-dir "$dir/out" \
    >"$dir/batch.out" 2>"$dir/batch.err"
  rc=$?
  unix "$dir/batch.out"
  unix "$dir/batch.err"
  no_process_left "$name" "$name: the batch"

  check '[ "$(cat "$dir/single-b.rc")" -eq 3 ] && [ $rc -eq 3 ]' \
    "$name: exit $rc, the middle score alone $(cat "$dir/single-b.rc"), expected 3 ($(head -3 "$dir/batch.err"))"
  check '[ "$(ls "$dir/out" | tr "\n" " ")" = "a.musicxml c.musicxml " ]' "$name: written: $(ls "$dir/out" | tr '\n' ' ')"
  for s in a c; do
    check 'cmp -s "$dir/single/$s.musicxml" "$dir/out/$s.musicxml"' "$name: $s.musicxml differs from a single invoke's"
  done
  # The scores as the batch names them; a single invoke names its score
  # as given.
  a=$dir/in${sep}a.musicxml b=$dir/in${sep}b.musicxml c=$dir/in${sep}c.musicxml
  # The host's lines (its messages, and a contract's violations below
  # them), not what the plug-in printed, as a sanitizer's report.
  single=$(grep -E '^(quavix-host: |  )' "$dir/single-b.err")
  expected=$(named "$b" "${single//"$dir/in/b.musicxml"/"$b"}")
  actual=$(B=$b awk 'index($0, "quavix-host: " ENVIRON["B"] ": ") == 1 || index($0, ENVIRON["B"] ":   ") == 1' \
    "$dir/batch.err")
  check '[ -n "$expected" ] && [ "$actual" = "$expected" ]' \
    "$name: the middle score's message: $actual, a single invoke's: $expected"
  # What the plug-in printed, with the score it printed it for.
  check 'grep -qxF "$a: region of 1 measures" "$dir/batch.err" && grep -qxF "$c: region of 9 measures" "$dir/batch.err"' \
    "$name: the plug-in's lines are not with their scores: $(grep -v "b.musicxml" "$dir/batch.err")"
  check '[ "$(tail -1 "$dir/batch.out" | sed -E "s/ in [0-9.]+ s$//")" = "3 files: 2 succeeded, 1 failed" ]' \
    "$name: summary $(tail -1 "$dir/batch.out")"
done

# 80 MiB more kept in the plug-in's globals with every score: five scores
# under a limit of 256 MiB each succeed, as each would alone. (An address
# space limit: the sanitizer's shadow memory admits none.)
if [ -z "$emulator" ] && [ $sanitized -eq 0 ]; then
  mkdir -p "$work/keep"
  for s in 1 2 3 4 5; do score "$work/keep/$s.musicxml" 8; done
  hosted keep "$host" invoke --plugin "$plugin" --memory-limit 256 --jobs 1 "$work/keep" --output-dir "$work/keep-out" \
    >"$work/keep.out" 2>"$work/keep.err"
  rc=$?
  check '[ $rc -eq 0 ] && [ "$(ls "$work/keep-out" | wc -l)" -eq 5 ]' \
    "a plug-in that keeps memory: exit $rc, $(ls "$work/keep-out" | wc -l) written ($(head -3 "$work/keep.err"))"
  no_process_left keep "a plug-in that keeps memory"
fi

# A score on which the plug-in moves to the folder above and sets the file
# mode mask to 0777: the score after it is read from, and written to, the
# folders the batch was given, with the permissions the first one got.
if [ -z "$emulator" ]; then
  mkdir -p "$work/moved/run/in"
  score "$work/moved/run/in/a.musicxml" 1
  score "$work/moved/run/in/b.musicxml" 10
  score "$work/moved/run/in/c.musicxml" 9
  # The inputs named from the folder the batch starts in; the outputs'
  # folder in full, so that the plug-in's own score is written.
  (cd "$work/moved/run" && hosted moved "$host" invoke --plugin "$plugin" --jobs 1 in --output-dir "$PWD/out" \
    >"$work/moved.out" 2>"$work/moved.err")
  rc=$?
  check '[ $rc -eq 0 ] && [ -f "$work/moved/run/out/c.musicxml" ] && grep -q "region of 9 measures" "$work/moved.err" &&
         [ "$(stat -c %a "$work/moved/run/out/c.musicxml")" = "$(stat -c %a "$work/moved/run/out/a.musicxml")" ]' \
    "the score after a moved folder and mask: exit $rc, $(ls -l "$work/moved/run/out" 2>&1) $(head -3 "$work/moved.err")"
  no_process_left moved "a plug-in that moves its folder"
fi

[ $fail -eq 0 ] && echo "batch isolation: ok"
exit $fail
