#!/usr/bin/env bash
# Runs "quavix-host invoke" over many scores: a folder with --jobs 2, whose
# outputs must equal single invokes byte for byte; a failing score among
# good ones; --dry-run, --json, --shard, --in-place with --backup; the usage
# errors; and a plug-in that leaves processes behind, run two at a time,
# which must be caught for every score with nothing left running.
# Usage: check-host-batch.sh HOST PLUGIN CORPUS-FOLDER FORK-SETSID-PLUGIN
set -uo pipefail
host=$1 plugin=$2 corpus=$3 forking=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }
# The lines without the summary's time, which differs from run to run.
untimed() { sed -E 's/ in [0-9.]+ s$//; s/"seconds":[0-9.]+//' "$1"; }

# The folder, two at a time, against one invoke per score.
"$host" invoke --plugin "$plugin" --jobs 2 "$corpus" --output-dir "$work/batch" >"$work/batch.out" 2>"$work/batch.err"
rc=$?
check '[ $rc -eq 0 ]' "the corpus batch: exit $rc ($(head -3 "$work/batch.err"))"
mkdir -p "$work/single"
count=0
for score in "$corpus"/*.xml "$corpus"/*.musicxml "$corpus"/*.mxl; do
  [ -f "$score" ] || continue
  count=$((count + 1))
  name=$(basename "$score")
  "$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/single/$name" || echo "FAIL: single invoke of $name"
done
check '[ "$count" -gt 10 ]' "the corpus has only $count scores"
check 'diff -r "$work/single" "$work/batch" >/dev/null' "batch outputs differ from single invokes: $(diff -rq "$work/single" "$work/batch" | head -3)"
check '[ "$(tail -1 "$work/batch.out" | sed -E "s/ in [0-9.]+ s$//")" = "$count files: $count succeeded, 0 failed" ]' \
  "the corpus summary: $(tail -1 "$work/batch.out")"
# One at a time prints the same, in the same order.
"$host" invoke --plugin "$plugin" --jobs 1 "$corpus" --output-dir "$work/batch1" >"$work/batch1.out" 2>/dev/null
check 'diff <(untimed "$work/batch.out" | sed "s|$work/batch/|OUT/|") <(untimed "$work/batch1.out" | sed "s|$work/batch1/|OUT/|") >/dev/null' \
  "--jobs 1 and --jobs 2 print different lines"

# The progress bar: on a terminal only (script gives the run one).
check '! grep -q "files$\|\] [0-9]*/[0-9]* files" "$work/batch.err"' "a progress bar without a terminal"
if command -v script >/dev/null; then
  script -qfec "$(printf '%q ' "$host" invoke --plugin "$plugin" --jobs 2 --dry-run "$corpus")" "$work/typescript" \
    >"$work/script.out" 2>&1
  check 'grep -q "\[#*\.*\] 0/$count files" "$work/typescript" && grep -q "\[#*\] $count/$count files" "$work/typescript"' \
    "no progress bar on a terminal"
fi

# A score that fails among good ones: the others are written, the batch goes
# on, and the status says not every score succeeded.
mkdir -p "$work/mixed"
cp "$corpus/lc4985964.musicxml" "$work/mixed/a.musicxml"
printf '<score-partwise>\n<part id="P1">\n<measure>\n</part>\n' >"$work/mixed/b.musicxml"
cp "$corpus/lc6022185.musicxml" "$work/mixed/c.MXL.xml"
: >"$work/mixed/notes.txt"  # not a score: left out
cp "$corpus/lc4985964.musicxml" "$work/mixed/.hidden.musicxml"  # hidden: left out
mkdir -p "$work/mixed/sub.xml"                                  # a subfolder: not entered
cp "$corpus/lc4985964.musicxml" "$work/mixed/sub.xml/d.musicxml"
"$host" invoke --plugin "$plugin" --jobs 2 "$work/mixed" --output-dir "$work/mixed-out" >"$work/mixed.out" 2>"$work/mixed.err"
rc=$?
check '[ $rc -eq 2 ]' "a failing score in a batch: exit $rc"
check '[ "$(ls "$work/mixed-out" | tr "\n" " ")" = "a.musicxml c.MXL.xml " ]' "a failing score: written: $(ls "$work/mixed-out")"
check 'grep -q "^quavix-host: $work/mixed/b.musicxml: malformed XML" "$work/mixed.err"' "a failing score: $(cat "$work/mixed.err")"
check '[ "$(tail -1 "$work/mixed.out" | sed -E "s/ in [0-9.]+ s$//")" = "3 files: 2 succeeded, 1 failed" ]' \
  "a failing score: summary $(tail -1 "$work/mixed.out")"
check '[ "$(grep -o "^[^:]*" "$work/mixed.out" | uniq | head -2 | tr "\n" " ")" = "$work/mixed/a.musicxml $work/mixed/c.MXL.xml " ]' \
  "a failing score: lines out of input order"

# --dry-run computes and prints everything and writes nothing.
cp -r "$work/mixed" "$work/dry"
rm -r "$work/dry/b.musicxml" "$work/dry/.hidden.musicxml" "$work/dry/sub.xml"
(cd "$work/dry" && md5sum ./* >"$work/dry.md5")
"$host" invoke --plugin "$plugin" --dry-run "$work/dry" --output-dir "$work/dry-out" >"$work/dry.out" 2>&1
rc=$?
check '[ $rc -eq 0 ] && [ ! -e "$work/dry-out" ]' "--dry-run --output-dir: exit $rc, or the folder was made"
check 'grep -q "entries changed, nothing written (dry run)$" "$work/dry.out"' "--dry-run: $(cat "$work/dry.out")"
"$host" invoke --plugin "$plugin" --dry-run --in-place "$work/dry" >/dev/null 2>&1
check '(cd "$work/dry" && md5sum -c --quiet "$work/dry.md5") && [ "$(ls "$work/dry" | wc -l)" -eq 3 ]' \
  "--dry-run --in-place changed or left a file"

# --json: every line parses; every change carries every field; the summary
# counts the scores.
"$host" invoke --plugin "$plugin" --json --dry-run --jobs 2 "$corpus" "$work/mixed/b.musicxml" >"$work/all.json" 2>/dev/null
python3 - "$work/all.json" "$count" "$work/mixed/b.musicxml" <<'EOF' || fail=1
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1])]
count, bad = int(sys.argv[2]), sys.argv[3]
fields = {"file": str, "part": str, "partId": str, "staff": int, "slot": int, "measure": str, "measureIndex": int,
          "beat": (int, float), "position": int, "layer": int, "voice": (str, type(None)), "kind": str,
          "before": (list, type(None)), "after": (list, type(None))}
changes = [l for l in lines if "kind" in l]
scores = [l for l in lines if "status" in l]
summary = lines[-1].get("summary", {})
problems = []
if not changes:
    problems.append("no change lines")
for change in changes:
    missing = [f for f, kind in fields.items() if not isinstance(change.get(f), kind)]
    if missing or set(change) != set(fields):
        problems.append(f"fields {missing} of {change}")
ok = [s for s in scores if s["status"] == 0]
if sum(s["entries"] for s in ok) != len(changes):
    problems.append("the scores' entries do not add up to the change lines")
if [s for s in scores if s["status"] != 0] != [{"file": bad, "status": 2, "error": s["error"]} for s in scores if s["file"] == bad]:
    problems.append(f"the failed score's line: {[s for s in scores if s['status'] != 0]}")
if (summary.get("files"), summary.get("succeeded"), summary.get("failed"), summary.get("failedFiles"),
        summary.get("dryRun")) != (count + 1, count, 1, [bad], True):
    problems.append(f"summary {summary}")
for p in problems[:5]:
    print("FAIL: --json: " + p)
sys.exit(1 if problems else 0)
EOF

# One score that fails has its JSON line too.
line=$("$host" invoke --plugin "$plugin" --json "$work/mixed/b.musicxml" -o "$work/bad.musicxml" 2>/dev/null)
rc=$?
check '[ $rc -eq 2 ] && printf "%s" "$line" | python3 -c "import json, sys; l = json.load(sys.stdin); sys.exit(not (l[\"status\"] == 2 and l[\"file\"] == \"$work/mixed/b.musicxml\" and \"malformed XML\" in l[\"error\"]))"' \
  "--json for one failing score: exit $rc, $line"

# Two shards hold every score exactly once.
for i in 1 2; do
  "$host" invoke --plugin "$plugin" --json --dry-run --shard $i/2 "$corpus" 2>/dev/null |
    python3 -c 'import json, sys; [print(l["file"]) for l in map(json.loads, sys.stdin) if "status" in l]' >"$work/shard$i"
done
check '[ "$(sort "$work/shard1" "$work/shard2" | uniq -d | wc -l)" -eq 0 ]' "a score in both shards"
check '[ "$(cat "$work/shard1" "$work/shard2" | wc -l)" -eq "$count" ]' "the shards hold $(cat "$work/shard1" "$work/shard2" | wc -l) of $count"
check '[ "$(( $(wc -l <"$work/shard1") - $(wc -l <"$work/shard2") ))" -le 1 ] && [ -s "$work/shard2" ]' "unequal shards"

# The shards spread over machines with GNU parallel, this one standing for
# them all (":" in the login file is the local machine).
if command -v parallel >/dev/null; then
  echo ":" >"$work/logins"
  seq 2 | parallel --will-cite --sshloginfile "$work/logins" \
    "$host" invoke --quiet --plugin "$plugin" --shard {}/2 "$corpus" --output-dir "$work/parallel"
  rc=$?
  check '[ $rc -eq 0 ] && diff -r "$work/single" "$work/parallel" >/dev/null' \
    "two shards under parallel: exit $rc, $(diff -rq "$work/single" "$work/parallel" 2>&1 | head -3)"
fi

# --in-place with --backup: the result in place, the original beside it.
mkdir -p "$work/inplace"
cp "$corpus/lc4985964.musicxml" "$corpus/lc6022185.musicxml" "$work/inplace/"
"$host" invoke --quiet --plugin "$plugin" --in-place --backup .orig "$work/inplace"
rc=$?
check '[ $rc -eq 0 ]' "--in-place: exit $rc"
for name in lc4985964.musicxml lc6022185.musicxml; do
  check 'cmp -s "$work/inplace/$name" "$work/single/$name" && cmp -s "$work/inplace/$name.orig" "$corpus/$name"' \
    "--in-place --backup: $name"
done

# Usage: each refused before anything runs, with its message.
expect_usage() {  # MESSAGE ARGS...
  local message=$1
  shift
  err=$("$host" invoke --plugin "$plugin" "$@" 2>&1 >/dev/null)
  rc=$?
  check '[ $rc -eq 2 ] && grep -q -- "$message" <<<"$err"' "$*: exit $rc, message '$err' lacks '$message'"
}
mkdir -p "$work/twin"
cp "$corpus/lc4985964.musicxml" "$work/twin/"
expect_usage "-o names the output of one input" "$work/mixed/a.musicxml" "$work/dry/a.musicxml" -o "$work/x.musicxml"
expect_usage "say where the results go" "$work/mixed"
expect_usage "would both be written to" "$corpus/lc4985964.musicxml" "$work/twin" --output-dir "$work/twin-out"
expect_usage "--report makes the report of one input" "$work/mixed" --output-dir "$work/r" --report "$work/report"
expect_usage "--shard: expected I/N" "$work/mixed" --output-dir "$work/r" --shard 3/2
check '[ ! -e "$work/x.musicxml" ] && [ ! -e "$work/twin-out" ] && [ ! -e "$work/r" ]' "a refused batch wrote something"

# A plug-in that leaves processes, two scores at a time: each score is the
# plug-in's fault, nothing is written, nothing is left running.
mark="batch-$$"
QX_BATCH_MARK=$mark "$host" invoke --plugin "$forking" --jobs 2 "$work/inplace" --output-dir "$work/forked" \
  >"$work/forked.out" 2>"$work/forked.err"
rc=$?
check '[ $rc -eq 3 ]' "a forking plug-in in a batch: exit $rc"
check '[ "$(grep -c "the plug-in left 2 processes running; nothing was written" "$work/forked.err")" -eq 2 ]' \
  "a forking plug-in: $(cat "$work/forked.err")"
check '[ -z "$(ls -A "$work/forked")" ]' "a forking plug-in: written: $(ls -A "$work/forked")"
left=$(grep -lsz "^QX_BATCH_MARK=$mark\$" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)
check '[ -z "$left" ]' "processes left running: $left"
for pid in $left; do kill -9 "$pid" 2>/dev/null; done

exit $fail
