#!/usr/bin/env bash
# Start-up to the first frame: the app's main screen against a bare Qt window
# with one graphics view (bench/perf/bare_window.cpp), RUNS runs each under
# one X server, median of each and their ratio.
#   bash scripts/perf/startup.sh [BUILD] [RUNS]
set -eu
build=${1:-build}; runs=${2:-9}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build" "$runs"
fi
docs=$(mktemp -d); trap 'rm -rf "$docs"' EXIT
first_frame_ms() {  # COMMAND...: ms from launch to its first frame on screen
  local t0 out
  t0=$(date +%s%N)
  out=$(SOLVANE_FIRST_FRAME_EXIT=1 "$@" 2>&1 >/dev/null | grep -m1 first-frame-epoch-ns || true)
  [ -n "$out" ] || { echo "no first frame from: $*" >&2; exit 1; }
  echo $(( (${out##* } - t0) / 1000000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
app=("$build/solvane" --documents "$docs/Documents")
bare=("$build/solvane_bare_window")
first_frame_ms "${app[@]}" >/dev/null    # the first run makes the documents folder
first_frame_ms "${bare[@]}" >/dev/null
a=(); b=()
for _ in $(seq "$runs"); do
  b+=("$(first_frame_ms "${bare[@]}")")
  a+=("$(first_frame_ms "${app[@]}")")
done
ma=$(printf '%s\n' "${a[@]}" | median); mb=$(printf '%s\n' "${b[@]}" | median)
echo "bare window: ${b[*]} ms, median $mb ms"
echo "main screen: ${a[*]} ms, median $ma ms"
awk -v a="$ma" -v b="$mb" 'BEGIN { printf "ratio %.2f (target at most 3)\n", a / b }'
