#!/usr/bin/env bash
# "quavix-host invoke --report": a report that cannot be made stops the
# command before the plug-in runs, with a clear message, exit 2 and nothing
# written; a report is written whole, replaces an earlier one, and leaves no
# temporary folder.
# Usage: check-report-cli.sh EMULATOR HOST PLUGIN SCORE  (EMULATOR may be empty)
set -uo pipefail
emulator=$1 host=$2 plugin=$3 score=$4
emulated_paths=yes  # the report's path in the summary
# shellcheck source=emulated-run.sh
source "$(dirname "$0")/emulated-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }

# Bad report options: exit 2, the message, no score and no report.
expect_error() {  # MESSAGE REPORT-DIR ARGS...
  local message=$1 report=$2; shift 2
  rm -f "$work/out.musicxml"
  err=$(run "$host" invoke --plugin "$plugin" "$@" "$score" -o "$work/out.musicxml" 2>&1 >/dev/null); rc=$?
  check '[ $rc -eq 2 ]' "$* : exit $rc, expected 2 ($err)"
  check 'grep -qF -- "$message" <<<"$err"' "$* : message '$err' lacks '$message'"
  check '[ ! -e "$work/out.musicxml" ]' "$* : the score was written"
  check '[ -z "$report" ] || [ ! -e "$report/index.html" ]' "$* : a report was written"
}
mkdir -p "$work/taken" && printf 'keep\n' > "$work/taken/notes.txt"
expect_error "the engraver's toolkit file $work/none.js was not found" "$work/r1" \
  --report "$work/r1" --verovio "$work/none.js"
expect_error "holds other files than a report (notes.txt)" "" --report "$work/taken"
check '[ "$(cat "$work/taken/notes.txt")" = keep ] && [ "$(ls "$work/taken")" = notes.txt ]' \
  "a folder that is not a report was changed"
expect_error "$work/missing, does not exist" "$work/missing/r" --report "$work/missing/r"
mkdir -p "$work/site" && printf '<html>mine</html>\n' > "$work/site/index.html"
expect_error "its index.html is not a report's" "" --report "$work/site"
check '[ "$(cat "$work/site/index.html")" = "<html>mine</html>" ]' "a page that is not a report was replaced"
printf 'x\n' > "$work/file"
expect_error "exists and is not a folder" "" --report "$work/file"
expect_error "--verovio requires --report" "" --verovio "$work/none.js"
expect_error "--max-excerpts" "$work/r2" --report "$work/r2" --max-excerpts -1

# A report: the page and the toolkit beside it, and the summary says where.
out=$(run "$host" invoke --plugin "$plugin" --measures 3-4 "$score" -o "$work/out.musicxml" --report "$work/report/"); rc=$?
check '[ $rc -eq 0 ]' "invoke --report: exit $rc"
check 'printf "%s\n" "$out" | tail -1 | grep -qx "report written to $work/report/index.html"' \
  "the last line should name the report: $(printf '%s' "$out" | tail -1)"
check '[ "$(ls "$work/report" | tr "\n" " ")" = "index.html verovio-toolkit-wasm.js " ]' \
  "the report folder holds: $(ls "$work/report" | tr '\n' ' ')"
check 'grep -q "measures 3-4, all staves" "$work/report/index.html"' "the page does not show the region"
first=$(grep -c '<tr id="change-' "$work/report/index.html")
check '[ "$first" -eq "$(grep -c "^measure " <<<"$out")" ]' \
  "the table has $first rows for $(grep -c "^measure " <<<"$out") changes"

# Run again over it: replaced, quietly, with nothing left beside it.
quiet=$(run "$host" invoke --quiet --plugin "$plugin" --measures 3-8 "$score" -o "$work/out.musicxml" --report "$work/report"); rc=$?
check '[ $rc -eq 0 ] && [ -z "$quiet" ]' "a second report: exit $rc, printed '$quiet'"
check 'grep -q "measures 3-8" "$work/report/index.html"' "the earlier report was not replaced"
check 'grep -q -- "--quiet " "$work/report/index.html" && ! grep -q -- "--quiet true" "$work/report/index.html"' \
  "the page's command line does not give --quiet back as typed"
check '[ -z "$(ls -A "$work" | grep -E "^\.report")" ]' "a temporary folder was left: $(ls -A "$work")"
exit $fail
