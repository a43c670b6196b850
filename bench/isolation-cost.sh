#!/usr/bin/env bash
# What running the plug-in in a supervised worker costs invoke: the same
# command run whole (supervisor and worker) and as the worker alone, in the
# host's own process, interleaved; the medians of each, wall-clock and
# processor time (user and system, the worker's included), and their
# ratios. On a busy machine the processor time is the steadier measure.
# Usage: isolation-cost.sh HOST PLUGIN SCORE [REPS]
set -euo pipefail
host=$1 plugin=$2 score=$3 reps=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure() { /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1; awk '{ print $1, $2 + $3 }' "$work/time"; }
wall_s=() wall_a=() cpu_s=() cpu_a=()
for _ in $(seq "$reps"); do
  read -r wall cpu < <(measure "$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/out.musicxml")
  wall_s+=("$wall") cpu_s+=("$cpu")
  : > "$work/results"
  # The worker's own way in: a results file and the place to write to.
  read -r wall cpu < <(QUAVIX_WORKER_RESULTS="$work/results" QUAVIX_STAGED_OUTPUT="$work/alone.musicxml" \
    measure "$host" invoke --quiet --plugin "$plugin" "$score" -o "$work/out.musicxml")
  wall_a+=("$wall") cpu_a+=("$cpu")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
report() {  # WHAT SUPERVISED ALONE
  printf '  %-9s supervised %.3f s, in-process %.3f s, ratio %.3f, difference %.0f ms\n' "$1" "$2" "$3" \
    "$(echo "$2 / ($3 + 0.0000001)" | bc -l)" "$(echo "($2 - $3) * 1000" | bc -l)"
}
echo "$(basename "$score"), $reps runs each, medians:"
report wall "$(median "${wall_s[@]}")" "$(median "${wall_a[@]}")"
report processor "$(median "${cpu_s[@]}")" "$(median "${cpu_a[@]}")"
