#!/usr/bin/env bash
# Runs "quavix-host invoke" and "dump" on the example chorale and on bad input, and
# checks the output, the exit codes, and that no output is left behind when
# there is an error.
# Usage: check-host-invoke.sh EMULATOR HOST PLUGIN SCORE SCHEMA INCOMPLETE-PLUGIN CONFIRM-PLUGIN OPEN-EDIT-PLUGIN
# (EMULATOR may be empty)
set -uo pipefail
emulator=$1 host=$2 plugin=$3 score=$4 schema=$5 incomplete=$6 confirm=$7 open_edit=$8
# shellcheck source=emulated-run.sh
source "$(dirname "$0")/emulated-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }

out=$(run "$host" invoke --plugin "$plugin" "$score" -o "$work/out.musicxml"); rc=$?
check '[ $rc -eq 0 ]' "invoke on the chorale: exit $rc"
check 'printf "%s\n" "$out" | tail -1 | grep -q "^40 entries changed, written to "' "summary: $(printf '%s' "$out" | tail -1)"
check 'grep -q "^measure 1, part Piano, staff 1, layer 1, beat 1, position 0: G4 B4 D5 G5 -> G4 B4 D4 G5$" <<<"$out"' \
  "the first change line"
check 'xmllint --noout --schema "$schema" "$work/out.musicxml" 2>/dev/null' "the output does not validate"
# Only octave numbers differ from the input.
mask() { sed -E 's|<octave>[0-9]</octave>|<octave>?</octave>|g' "$1"; }
check 'diff -q <(mask "$score") <(mask "$work/out.musicxml") >/dev/null' "more than octaves changed"
check '[ "$(diff "$score" "$work/out.musicxml" | grep -c "^>")" -gt 0 ]' "nothing changed"

quiet=$(run "$host" invoke --quiet --plugin "$plugin" --measures 2-3 --staves 1-1 "$score" -o "$work/part.musicxml"); rc=$?
check '[ $rc -eq 0 ] && [ -z "$quiet" ]' "--quiet printed something or failed (exit $rc)"

# Errors: the exit code, the message, and no output file.
expect_error() {  # CODE MESSAGE ARGS...
  local code=$1 message=$2; shift 2
  rm -f "$work/bad.musicxml"
  err=$(run "$host" invoke "$@" -o "$work/bad.musicxml" 2>&1 >/dev/null); rc=$?
  check '[ $rc -eq $code ]' "$* : exit $rc, expected $code ($err)"
  check 'grep -q -- "$message" <<<"$err"' "$* : message '$err' lacks '$message'"
  check '[ ! -e "$work/bad.musicxml" ]' "$* : an output file was left"
}
printf '<score-partwise>\n<part id="P1">\n<measure>\n</part>\n' > "$work/malformed.musicxml"
printf '<score-timewise version="4.0"/>\n' > "$work/timewise.musicxml"
printf '<html/>\n' > "$work/page.musicxml"
# One staff: a part of the form <part-list/> .. <part>MEASURE</part>.
one_measure() {
  printf '<score-partwise version="4.0"><part-list><score-part id="P1"><part-name>P</part-name></score-part>'
  printf '</part-list><part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes>%s' "$1"
  printf '</measure></part></score-partwise>\n'
}
voices=""
for v in 1 2 3 4 5; do
  voices="$voices<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>$v</voice></note>"
  [ $v -lt 5 ] && voices="$voices<backup><duration>4</duration></backup>"
done
one_measure "$voices" > "$work/voices.musicxml"
# Drop 2nds would move the G of C0 E0 G0 C1 below octave 0.
chord=""
for p in C0 E0 G0 C1; do
  chord="$chord<note>$([ $p = C0 ] || echo '<chord/>')<pitch><step>${p%?}</step><octave>${p#?}</octave></pitch><duration>1</duration></note>"
done
one_measure "$chord" > "$work/low.musicxml"
# A direction on a staff the part lacks (a pedal mark of a piano score cut
# to one staff) is kept as written, with a warning naming it.
pedal='<direction placement="below"><direction-type><words>Ped.</words></direction-type><staff>2</staff><sound damper-pedal="yes"/></direction>'
one_measure "$pedal$chord" | sed 's/<octave>0</<octave>4</g; s/<octave>1</<octave>5</g' > "$work/pedal.musicxml"
err=$(run "$host" invoke --quiet --plugin "$plugin" "$work/pedal.musicxml" -o "$work/pedal-out.musicxml" 2>&1 >/dev/null); rc=$?
check '[ $rc -eq 0 ] && [ "$err" = "quavix-host: warning: $work/pedal.musicxml: 1 direction on staff 2 of part P1, which has 1 staff, kept as written without a record (in measure 1)" ]' \
  "a direction on a missing staff: exit $rc ($err)"
check 'grep -qF "$pedal" "$work/pedal-out.musicxml" && ! cmp -s "$work/pedal.musicxml" "$work/pedal-out.musicxml"' \
  "the direction on a missing staff was not kept, or Drop 2nds changed nothing"
err=$(run "$host" dump "$work/pedal.musicxml" 2>&1 >/dev/null); rc=$?
check '[ $rc -eq 0 ] && grep -q "^quavix-host: warning: .*1 direction on staff 2 of part P1" <<<"$err"' \
  "dump of a direction on a missing staff: exit $rc ($err)"
expect_error 2 "cannot open the file" --plugin "$plugin" "$work/none.musicxml"
expect_error 2 "malformed XML at line 4" --plugin "$plugin" "$work/malformed.musicxml"
expect_error 2 "timewise MusicXML is not supported" --plugin "$plugin" "$work/timewise.musicxml"
expect_error 2 "no measure is numbered \"99\" (nearest: 16)" --plugin "$plugin" --measures 3-99 "$score"
expect_error 2 "expected A-B" --plugin "$plugin" --measure-index 3-99 "$score"
expect_error 2 "" --plugin "$plugin" --hidden-layers 5 "$score"
expect_error 2 "not a MusicXML score (the root element is <html>)" --plugin "$plugin" "$work/page.musicxml"
expect_error 2 "more than four voices on one staff in one measure: voices 1, 2, 3, 4 and 5 (part P1, measure 1, staff 1)" \
  --plugin "$plugin" "$work/voices.musicxml"
expect_error 2 "a note moved to G-1, outside MusicXML's octaves 0 to 9" --plugin "$plugin" "$work/low.musicxml"
expect_error 3 "plug-in module not found" --plugin "$work/none.so" "$score"
err=$(run "$host" invoke --plugin "$plugin" "$score" -o "$work/no-such-folder/out.musicxml" 2>&1 >/dev/null); rc=$?
check '[ $rc -eq 2 ] && grep -q "cannot write in its folder" <<<"$err"' "-o into a missing folder: exit $rc ($err)"
expect_error 3 "does not export the entry point QuavixExtensionInvoke" --plugin "$incomplete" "$score"
expect_error 3 "1 host edit was still open at the end of the run" --plugin "$open_edit" "$score"
expect_error 2 "--answer: maybe not in" --plugin "$confirm" --answer maybe "$score"
# Bad usage: a usage message and exit 2.
err=$(run "$host" invoke --plugin "$plugin" "$score" 2>&1 >/dev/null); rc=$?
check '[ $rc -eq 2 ] && grep -q -- "-o" <<<"$err"' "invoke without -o: exit $rc ($err)"
# A file at OUTPUT is left as it was when the command fails.
printf 'kept\n' > "$work/existing.musicxml"
run "$host" invoke --plugin "$plugin" "$work/low.musicxml" -o "$work/existing.musicxml" 2>/dev/null
check '[ "$(cat "$work/existing.musicxml")" = kept ]' "a failed invoke changed the existing output file"
check '[ -z "$(ls -A "$work" | grep -e partial -e "^\.quavix-")" ]' "a temporary file was left"

# A plug-in that asks before it keeps its changes: the box is written to
# standard error, the answer is --answer's (no unless told otherwise), and a
# cancelled edit leaves the file byte for byte as it was.
asked='message box "Raise a Step" \[Yes/No\]: Keep the raised notes? -> '
err=$(run "$host" invoke --plugin "$confirm" "$score" -o "$work/kept.musicxml" 2>&1 >/dev/null); rc=$?
check '[ $rc -eq 0 ] && grep -q "^${asked}No$" <<<"$err"' "confirm, answered no by default: exit $rc ($err)"
check 'cmp -s "$score" "$work/kept.musicxml"' "a cancelled edit changed the score"
out=$(run "$host" invoke --answer yes --plugin "$confirm" "$score" -o "$work/raised.musicxml" 2>"$work/err"); rc=$?
check '[ $rc -eq 0 ] && grep -q "^${asked}Yes$" "$work/err"' "confirm, answered yes: exit $rc ($(cat "$work/err"))"
check 'printf "%s\n" "$out" | tail -1 | grep -q "^[1-9][0-9]* entries changed"' "answered yes, nothing changed: $(printf '%s' "$out" | tail -1)"

# Compressed MusicXML in and out.
run "$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/out.mxl"; rc=$?
check '[ $rc -eq 0 ]' "invoke to .mxl: exit $rc"
run "$host" invoke --quiet --plugin "$plugin" "$work/out.mxl" -o "$work/again.musicxml"; rc=$?
check '[ $rc -eq 0 ] && [ "$(diff "$score" "$work/again.musicxml" | grep -c "^>")" -gt 0 ]' "invoke from .mxl: exit $rc"

# dump: the document as read, as text and as JSON.
dump=$(run "$host" dump "$score"); rc=$?
check '[ $rc -eq 0 ] && [ "$(printf "%s\n" "$dump" | head -3 | tr "\n" "|")" = "staves: 2|measures: 16|frame staff 1 measure 1 layer 1: 4 entries|" ]' \
  "dump: exit $rc, $(printf '%s' "$dump" | head -3)"
check 'grep -q "^    note 4: displacement 7, raise/lower 0, id 4, flags 0x00040000, G5$" <<<"$dump"' "dump: the first chord's top note"
check 'run "$host" dump --json "$score" | python3 -m json.tool >/dev/null' "dump --json is not JSON"
run "$host" dump "$work/none.musicxml" >/dev/null 2>&1; rc=$?
check '[ $rc -eq 2 ]' "dump of a missing file: exit $rc"

[ $fail -eq 0 ] && echo "host invoke: ok"
exit $fail
