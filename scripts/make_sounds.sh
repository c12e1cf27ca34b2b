#!/usr/bin/env bash
# Generates the app's sounds with sox. Each sound is made once; delete the
# output folder to make them anew.
set -euo pipefail
out="$1"
mkdir -p "$out"

make() {   # make NAME SOX-SYNTH-ARGS...
  local name="$1"; shift
  [ -f "$out/$name" ] && return 0
  local tmp="$out/.tmp.$$.${name##*.}"
  sox -q -n -r 44100 -c 1 -b 16 "$tmp" "$@"
  mv "$tmp" "$out/$name"
}

# A short click used by the placeholder screen's button.
make "click.wav" synth 0.04 sine 1200 fade 0 0.04 0.03 vol 0.5
