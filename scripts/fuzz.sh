#!/usr/bin/env bash
# The headband event fuzzer under AddressSanitizer and UBSan: the seeded run
# of EVENTS events split over JOBS processes (seeds 1..JOBS, each run checked
# on its own), then libFuzzer for SECONDS on its growing corpus.
#   scripts/fuzz.sh BUILD [EVENTS] [JOBS] [SECONDS]
set -euo pipefail
build="${1:-build-fuzz}"
events="${2:-10000000}"
jobs="${3:-8}"
seconds="${4:-60}"
# Allocation stacks of eight frames keep the run fast and still name the owner of a bad access.
ASAN_EXTRA="malloc_context_size=8" source "$(dirname "$0")/sanitizer_env.sh"

logs="$build/fuzz-logs"
mkdir -p "$logs" "$build/fuzz-corpus" "$build/fuzz-artifacts"
rm -f "$logs"/seed-*.txt

echo "fuzz: $events headband events in $jobs seeded runs"
start=$(date +%s)
pids=()
for ((seed = 1; seed <= jobs; seed++)); do
  share=$(( events / jobs + (seed <= events % jobs ? 1 : 0) ))
  "$build/fuzz/fuzz_orvell_events" --events "$share" --seed "$seed" >"$logs/seed-$seed.txt" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < ${#pids[@]}; i++)); do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "fuzz: seed $((i + 1)) failed:"
    tail -n 40 "$logs/seed-$((i + 1)).txt"
  fi
done
elapsed=$(( $(date +%s) - start ))
cat "$logs"/seed-*.txt | awk -v secs="$elapsed" '
  /^headband events:/ { ev += $3 }
  /^malformed by the event table:/ { gsub(";", "", $6); mal += $6; ign += $NF }
  /^empty state records taken:/ { gsub(",", "", $5); taken += $5; dropped += $NF }
  /^disagreements:/ { dis += $2 }
  END {
    printf "fuzz: seeded runs: %d events in %d s: %d malformed by the event table, %d ignored by the headband object\n", ev, secs, mal, ign
    printf "fuzz: empty state records taken %d, dropped %d; %d disagreements\n", taken, dropped, dis
  }'
[ "$failed" -eq 0 ] || exit 1

if [ "$seconds" -gt 0 ]; then
  # A first corpus of long inputs, so that each run carries many events.
  if [ -z "$(ls -A "$build/fuzz-corpus")" ]; then
    for i in $(seq 1 16); do head -c 8192 /dev/urandom >"$build/fuzz-corpus/seed-$i"; done
  fi
  echo "fuzz: libFuzzer for $seconds s (corpus $build/fuzz-corpus)"
  "$build/fuzz/fuzz_orvell_libfuzzer" -max_total_time="$seconds" -max_len=8192 -len_control=0 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/" "$build/fuzz-corpus" >"$logs/libfuzzer.txt" 2>&1 || {
    echo "fuzz: libFuzzer found a fault (input kept in $build/fuzz-artifacts):"
    tail -n 60 "$logs/libfuzzer.txt"
    exit 1
  }
  grep -E "^stat::number_of_executed_units|^headband events" "$logs/libfuzzer.txt" | sed 's/^/fuzz: libFuzzer: /'
fi
