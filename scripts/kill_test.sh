#!/usr/bin/env bash
# The kill test: a Release build of the app runs a script of sessions and
# saves offscreen (scripts/kill/sessions.txt) and is killed with SIGKILL at a
# random moment of the run, KILLS times over one documents folder. After
# every kill scripts/kill/check.py checks the folder: every JSON file parses,
# every CSV has a whole header and whole rows (only a cut last row), and no
# report record found after the kill before is gone. A last run without a
# kill must then still train and report.
#
#   scripts/kill_test.sh [BUILD_DIR] [KILLS] [SEED]
#
# BUILD_DIR (default build-release) is configured as a Release build of its
# own when it holds no solvane yet. The figures go to the console and to
# BUILD_DIR/kill-test/summary.json; the documents folder stays there for
# inspection. Exit status 0 when nothing was found, 1 otherwise.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build-release}"
kills="${2:-100}"
seed="${3:-$$}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-/work}"
if [ ! -x "$build/solvane" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-4}" --target solvane
fi
out="$build/kill-test"
rm -rf "$out"
mkdir -p "$out/documents" "$out/runs"
docs="$out/documents"
seen="$out/seen-records.txt"
export QT_QPA_PLATFORM=offscreen
RANDOM=$seed
run_app() {   # the app over the shared documents folder, in the background
  (cd "$out/runs" && exec "$build/solvane" --offscreen --documents "$docs" --script "$here/scripts/kill/sessions.txt") \
    >"$out/runs/run-$1.log" 2>&1 &
  pid=$!
}

# One whole run first: how long a run takes here, and that it reports.
start=$(date +%s%N)
run_app 0
wait "$pid" || true
length_ms=$(( ($(date +%s%N) - start) / 1000000 ))
python3 "$here/scripts/kill/check.py" "$docs" "$seen" >"$out/runs/check-0.json" || true
first_reports=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["reports"])' "$out/runs/check-0.json")
echo "kill test: a whole run takes ${length_ms} ms and made ${first_reports} reports; seed ${seed}"

failed=0
killed_mid_run=0
for i in $(seq 1 "$kills"); do
  delay_ms=$(( (RANDOM * 32768 + RANDOM) % (length_ms + 1) ))
  run_app "$i"
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null && killed_mid_run=$((killed_mid_run + 1))
  fi
  wait "$pid" 2>/dev/null || true
  if ! python3 "$here/scripts/kill/check.py" "$docs" "$seen" >"$out/runs/check-$i.json"; then
    failed=$((failed + 1))
    echo "kill $i at ${delay_ms} ms: $(cat "$out/runs/check-$i.json")"
  fi
done

# A last run without a kill: the app still trains and reports over what the kills left.
before=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["reports"])' "$out/runs/check-$kills.json")
run_app final
wait "$pid" || true
final_ok=1
python3 "$here/scripts/kill/check.py" "$docs" "$seen" >"$out/runs/check-final.json" || final_ok=0
after=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["reports"])' "$out/runs/check-final.json")
[ "$after" -gt "$before" ] || final_ok=0

python3 - "$out" "$kills" "$killed_mid_run" "$failed" "$final_ok" "$length_ms" "$seed" <<'PY'
import glob, json, os, sys
out, kills, mid, failed, final_ok, length, seed = sys.argv[1], *map(int, sys.argv[2:])
checks = [json.load(open(p)) for p in glob.glob(os.path.join(out, "runs", "check-*.json"))]
last = json.load(open(os.path.join(out, "runs", "check-final.json")))
summary = {
    "kills": kills, "killedMidRun": mid, "runLengthMs": length, "seed": seed,
    "checksWithProblems": failed, "recordsLost": sum(c.get("lost", 0) for c in checks),
    "finalRunReported": bool(final_ok),
    "finally": {k: last[k] for k in ("json", "csv", "csvRows", "reports", "keptAside", "staleTemporary")},
    "problems": sorted({p for c in checks for p in c["problems"]}),
}
json.dump(summary, open(os.path.join(out, "summary.json"), "w"), indent=2)
print(json.dumps(summary, indent=2))
PY
[ "$failed" -eq 0 ] && [ "$final_ok" -eq 1 ]
