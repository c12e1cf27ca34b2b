#!/usr/bin/env bash
# Starts the app in a window when there is a display; otherwise runs the
# built-in demonstration offscreen and says where its pictures and files are.
set -euo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/solvane" "${@:2}"
fi
out="$here/out/demo"
rm -rf "$out"
mkdir -p "$out/documents"
cd "$out"
QT_QPA_PLATFORM=offscreen "$here/$build/solvane" --offscreen --documents "$out/documents" --script "$here/scripts/demo.txt"
echo
echo "No display found: ran the demonstration offscreen."
echo "  screenshots: $out/*.png"
echo "  display tree: $out/*.json"
echo "  documents folder: $out/documents"
for f in "$out"/documents/sessionData_*.csv; do
  [ -e "$f" ] && echo "  session CSV: $f"
done
[ -e "$out/documents/reportsData.json" ] && echo "  report record: $out/documents/reportsData.json"
echo "  chart page during training: $out/demo-03-training.png"
echo "  end-of-session report: $out/demo-04-report.png"
