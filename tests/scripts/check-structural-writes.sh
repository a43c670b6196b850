#!/usr/bin/env bash
# Scores written after notes were added and removed, notes and rests
# swapped and entries added to and removed from voices (or what the tests
# named by the optional fourth argument change) still validate against the
# MusicXML schema, wherever their input did.
# Arguments: the emulator that runs the test executable (may be empty), the
# MusicXML test executable, the schema, the corpus[, tests].
set -euo pipefail
emulator=$1 tests=$2 schema=$3 corpus=$4
test=${5:-MusicXmlWriterTest.StructuralChangesOnEveryCorpusScoreReadBackAsTheDocument:VoiceWriterTest.LayerChangesOnEveryCorpusScoreReadBackAsTheDocument}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QX_WRITTEN_SCORES_DIR="$out" ${emulator:+"$emulator"} "$tests" --gtest_brief=1 --gtest_filter="$test"
checked=0 failed=0
for written in "$out"/*; do
  name=$(basename "$written")
  input="$corpus/${name#voices-}"
  xmllint --noout --schema "$schema" "$input" 2>/dev/null || continue  # invalid as written by its author
  checked=$((checked + 1))
  if ! xmllint --noout --schema "$schema" "$written" 2>"$out/.errors"; then
    failed=$((failed + 1))
    echo "FAIL: $(basename "$written") no longer validates:"
    head -5 "$out/.errors"
  fi
done
if [ "$checked" -eq 0 ]; then
  echo "FAIL: no written score was checked"
  exit 1
fi
echo "$checked written scores checked against the schema, $failed failed"
[ "$failed" -eq 0 ]
