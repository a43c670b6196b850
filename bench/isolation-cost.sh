#!/usr/bin/env bash
# What running the plug-in in a supervised worker costs invoke: the same
# command run whole (supervisor and worker) and as the worker alone, in the
# host's own process, interleaved; the median of each and their ratio.
# Usage: isolation-cost.sh HOST PLUGIN SCORE [REPS]
set -euo pipefail
host=$1 plugin=$2 score=$3 reps=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc; }
supervised=() alone=()
for _ in $(seq "$reps"); do
  supervised+=("$(seconds "$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/out.musicxml")")
  : > "$work/results"
  # The worker's own way in: a results file and the place to write to.
  alone+=("$(QUAVIX_WORKER_RESULTS="$work/results" QUAVIX_STAGED_OUTPUT="$work/alone.musicxml" \
    seconds "$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/out.musicxml")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
s=$(median "${supervised[@]}") a=$(median "${alone[@]}")
printf '%s: supervised %.4f s, in-process %.4f s, ratio %.3f, difference %.1f ms (%d runs each)\n' \
  "$(basename "$score")" "$s" "$a" "$(echo "$s / $a" | bc -l)" "$(echo "($s - $a) * 1000" | bc -l)" "$reps"
