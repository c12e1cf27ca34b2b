#!/usr/bin/env bash
# CPU share of a window run during a session with all nine bars moving
# (scripts/perf/session_window.txt), with the default minimal repaints and
# with a full repaint of the viewport every frame (SOLVANE_FULL_REDRAW), each
# under its own X server; the share covers the app and the X server.
#   bash scripts/perf/window_cpu.sh [BUILD] [WARMUP] [SECONDS] [VIEW | SCRIPT]
# VIEW is the chart page's view the session shows while it is measured:
# chart (default), xHair, xHairOT, bfvChart, bfvMeter, avatar or GoNoGo; the
# script swipes to it before the session's long wait. SCRIPT (a .txt file):
# another page's run of the same length (breathing_window.txt: the
# breathing pacer alone).
set -eu
build=${1:-build}; warm=${2:-15}; secs=${3:-60}; view=${4:-chart}
here=$(cd "$(dirname "$0")" && pwd)
if [[ "$view" == *.txt ]]; then
  script=$view
  [ -f "$script" ] || script=$here/$view
else
  views=(chart xHair xHairOT bfvChart bfvMeter avatar GoNoGo)
  steps=-1
  for i in "${!views[@]}"; do [ "${views[$i]}" = "$view" ] && steps=$i; done
  [ "$steps" -ge 0 ] || { echo "unknown view '$view' (${views[*]})" >&2; exit 2; }
  script=$(mktemp --suffix=.txt)
  trap 'rm -f "$script"' EXIT
  {
    echo "setting showCPT true"
    sed '/^wait 150$/,$d' "$here/session_window.txt"
    echo "wait 2"
    for ((i = 1; i <= steps; i++)); do
      echo "drag 250,400 -150 0"
      echo "wait 1"
      # The histogram's first-time tip, closed with its Ok.
      [ "${views[$i]}" = "bfvChart" ] && { echo "tap text=Ok"; echo "wait 0.5"; }
    done
    echo "wait 150"
    echo "quit"
  } > "$script"
fi
tree_ticks() {  # utime+stime of $1 and all its descendants, in clock ticks
  local pids=$1 all=$1 next
  while [ -n "$pids" ]; do
    next=$(for p in $pids; do cat /proc/$p/task/*/children 2>/dev/null; done | tr '\n' ' ')
    all="$all $next"; pids=$(echo $next)
  done
  for p in $all; do awk '{print $14+$15}' /proc/$p/stat 2>/dev/null; done | awk '{s+=$1} END {print s+0}'
}
share() {  # FULL_REDRAW: prints the share of one core in per cent
  local docs root t0 t1 w0 w1
  docs=$(mktemp -d)
  SOLVANE_FULL_REDRAW=$1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/solvane" --documents "$docs/Documents" --script "$script" >/dev/null 2>&1 &
  root=$!
  sleep "$warm"
  t0=$(tree_ticks $root); w0=$(date +%s.%N)
  sleep "$secs"
  t1=$(tree_ticks $root); w1=$(date +%s.%N)
  kill $root 2>/dev/null; wait $root 2>/dev/null || true
  rm -rf "$docs"
  awk -v a=$t0 -v b=$t1 -v w0=$w0 -v w1=$w1 -v hz=$(getconf CLK_TCK) 'BEGIN { printf "%.2f", 100 * (b - a) / hz / (w1 - w0) }'
}
[ "$secs" -le 140 ] || { echo "at most 140 s: the session script ends after that" >&2; exit 2; }
minimal=$(share 0); full=$(share 1)
echo "view $view"
echo "minimal repaints: $minimal % of one core (target at most 3 %)"
echo "full redraw at 30 fps: $full % of one core"
awk -v a="$minimal" -v b="$full" 'BEGIN { printf "ratio %.3f (target at most 0.3)\n", a / b }'
