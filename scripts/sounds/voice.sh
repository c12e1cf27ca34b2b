#!/usr/bin/env bash
# A short spoken cue in a calm, slow voice (espeak-ng), warmed and softened
# with sox: a little reverb, the hiss above 6 kHz taken off, normalised.
# usage: voice.sh "TEXT" OUT.wav
set -euo pipefail
text="$1"; out="$2"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en-gb+f3 -s 120 -p 42 -a 140 -w "$tmp/raw.wav" "$text"
sox -q -V1 "$tmp/raw.wav" -r 44100 -c 1 -b 16 "$out" gain -8 lowpass 6000 highpass 90 reverb 30 50 60 \
  pad 0.05 0.3 norm -3
