#!/usr/bin/env bash
# Generates the app's sounds with sox (and small synthesis scripts in
# scripts/sounds/). A sound is made when it is missing or when its recipe
# changed since it was made: its line below, the shell functions it calls and
# the content of the script files it names (kept next to the sound as
# .NAME.recipe). MP3s are encoded with lame, whose header records the encoder
# delay and padding so that libsndfile decodes exactly the samples put in:
# the loops stay seamless.
set -euo pipefail
out="$1"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

recipe() {   # recipe WORD...   (the words, the functions among them, the named files' content)
  local w
  for w in "$@"; do
    if [[ "$w" == */* && -f "$w" ]]; then
      printf '%s %s\n' "$(basename "$w")" "$(sha256sum < "$w" | cut -d' ' -f1)"
    else
      printf '%s\n' "$w"
    fi
    if declare -F -- "$w" >/dev/null; then declare -f -- "$w"; fi
  done
}

recipe_of() {   # recipe_of NAME   (the recipe file beside the sound: DIR/.BASE.recipe)
  local name="$1"
  if [[ "$name" == */* ]]; then printf '%s/%s/.%s.recipe' "$out" "$(dirname "$name")" "$(basename "$name")"
  else printf '%s/.%s.recipe' "$out" "$name"; fi
}

fresh() {    # fresh NAME WORD...   (true when NAME exists and was made by this recipe)
  local name="$1"; shift
  local rp; rp="$(recipe_of "$name")"
  [ -f "$out/$name" ] && [ -f "$rp" ] && [ "$(recipe "$@")" = "$(cat "$rp")" ]
}

made() {     # made NAME TMP WORD...   (puts the new sound in place with its recipe)
  local name="$1" tmp="$2"; shift 2
  local rp; rp="$(recipe_of "$name")"
  mkdir -p "$(dirname "$out/$name")"
  recipe "$@" > "$rp.tmp"
  mv "$tmp" "$out/$name"
  mv "$rp.tmp" "$rp"
}

make() {   # make NAME SOX-SYNTH-ARGS...   (a WAV straight from sox)
  local name="$1"; shift
  fresh "$name" make "$@" && return 0
  local tmp="$out/.tmp.$$.${name##*.}"
  sox -q -n -r 44100 -c 1 -b 16 "$tmp" "$@"
  made "$name" "$tmp" make "$@"
}

mp3() {    # mp3 NAME COMMAND...   (COMMAND writes the WAV given as its last argument)
  local name="$1"; shift
  fresh "$name" mp3 "$@" && return 0
  local wav="$work/${name%.mp3}.wav"
  mkdir -p "$(dirname "$wav")"
  "$@" "$wav"
  lame --quiet --noreplaygain -q 2 -b 192 "$wav" "$out/.tmp.$$.mp3"
  made "$name" "$out/.tmp.$$.mp3" mp3 "$@"
}

synth() {  # synth SOX-EFFECTS... OUT.wav
  local args=("$@")
  local dst="${args[-1]}"
  unset 'args[-1]'
  sox -q -n -r 44100 -c 1 -b 16 "$dst" synth "${args[@]}"
}

# A short click used by the placeholder screen's button.
make "click.wav" synth 0.04 sine 1200 fade 0 0.04 0.03 vol 0.5

# Touch on the trend strip: a soft, dry tick.
make "tap.wav" synth 0.045 sine 1650 sine 2480 remix - fade q 0.002 0.045 0.04 lowpass 4000 vol 0.45

# Operant tone: a flute-like A4 loop, one second long.
mp3 "Piccolo.mp3" python3 "$here/sounds/piccolo.py"

# Coherence reached 100: two quick rising notes; left 100: one lower note.
beep3() {
  sox -q -n -r 44100 -c 1 -b 16 "$work/b1.wav" synth 0.09 sine 880 sine 1760 remix 1v0.8,2v0.2 \
    fade q 0.004 0.09 0.03
  sox -q -n -r 44100 -c 1 -b 16 "$work/b2.wav" synth 0.16 sine 1320 sine 2640 remix 1v0.8,2v0.2 \
    fade q 0.004 0.16 0.1
  sox -q "$work/b1.wav" "$work/b2.wav" "$1" vol 0.55
}
mp3 "beep_3.mp3" beep3
mp3 "beep_4.mp3" synth 0.18 sine 660 sine 990 remix - fade q 0.005 0.18 0.1 vol 0.45

# Go/No-Go mistake: a short, soft falling two-note buzz.
wrong() {
  sox -q -n -r 44100 -c 1 -b 16 "$work/w1.wav" synth 0.12 triangle 311 triangle 313 remix - \
    lowpass 1800 fade q 0.004 0.12 0.03
  sox -q -n -r 44100 -c 1 -b 16 "$work/w2.wav" synth 0.22 triangle 233 triangle 234.5 remix - \
    lowpass 1500 fade q 0.004 0.22 0.12
  sox -q "$work/w1.wav" "$work/w2.wav" "$1" vol 0.5
}
mp3 "wrong.mp3" wrong

# Cue tone: a soft two-partial chime that dies away.
mp3 "tone.mp3" synth 1.2 sine 784 sine 1568 sine 2352 remix 1v0.7,2v0.2,3v0.08 \
  fade l 0.01 1.2 1.15 vol 0.6

# Reward loops.
mp3 "Music.mp3" python3 "$here/sounds/music.py"
mp3 "Ambience.mp3" python3 "$here/sounds/ambience.py"
mp3 "ORV_Aquarium.mp3" python3 "$here/sounds/aquarium.py"

# The study's chord feedback: seamless 10-second loops of single notes, an
# organ-like tone with a slow swell. Each frequency makes whole cycles in the
# ten seconds (and the swell five), so the loop point is inaudible.
mkdir -p "$out/midi" "$out/.midi"
make "midi/C4_loop_10s_pcm16_clean.wav" synth 10 sine 261.6 sine 523.2 sine 784.8 remix 1v0.6,2v0.25,3v0.1 tremolo 0.5 15 vol 0.6
make "midi/E4_loop_10s_pcm16_clean.wav" synth 10 sine 329.6 sine 659.2 sine 988.8 remix 1v0.6,2v0.25,3v0.1 tremolo 0.5 15 vol 0.6
make "midi/G4_loop_10s_pcm16_clean.wav" synth 10 sine 392.0 sine 784.0 sine 1176.0 remix 1v0.6,2v0.25,3v0.1 tremolo 0.5 15 vol 0.6
make "midi/B4_loop_10s_pcm16_clean.wav" synth 10 sine 493.9 sine 987.8 sine 1481.7 remix 1v0.6,2v0.25,3v0.1 tremolo 0.5 15 vol 0.6
make "midi/D5_loop_10s_pcm16_clean.wav" synth 10 sine 587.3 sine 1174.6 sine 1761.9 remix 1v0.6,2v0.25,3v0.1 tremolo 0.5 15 vol 0.6

# The breathing pacer's cues: a calm voice, and soft breath sounds that swell
# with the inhale and fall away with the exhale.
mp3 "breath/voice/Inhale.mp3" "$here/sounds/voice.sh" "Breathe in"
mp3 "breath/voice/Exhale.mp3" "$here/sounds/voice.sh" "Breathe out"
mp3 "breath/voice/Pause.mp3" "$here/sounds/voice.sh" "Hold"
mp3 "breath/sound/Inhale.mp3" synth 3.5 pinknoise sinc 300-2600 fade h 2.8 3.5 0.7 vol 0.5
mp3 "breath/sound/Exhale.mp3" synth 4.5 brownnoise sinc 150-1800 fade q 0.25 4.5 4 vol 0.6

# The interventions media that come with the app (second argument: their
# folder). They are stored with an extra ".txt", which the app takes off
# when it copies them into its media folder; the lengths are those of the
# resource catalogue interventionMedia.txt.
media="${2:-}"
if [ -n "$media" ]; then
  out="$media"
  mkdir -p "$out"
  media_mp3() {   # media_mp3 NAME KIND SECONDS
    local name="$1"; shift
    fresh "$name" media_mp3 "$here/sounds/media.py" "$here/sounds/voice.sh" "$@" && return 0
    python3 "$here/sounds/media.py" "$1" "$work/media.wav" "$2"
    lame --quiet --noreplaygain -q 2 -b 128 "$work/media.wav" "$out/.tmp.$$.mp3"
    made "$name" "$out/.tmp.$$.mp3" media_mp3 "$here/sounds/media.py" "$here/sounds/voice.sh" "$@"
  }
  media_mp3 "Orvell_Meditation10min.mp3.txt" meditation 45
  media_mp3 "havening_1.mp3.txt" havening 40
  media_mp3 "DeltaBinauralBeats.mp3.txt" binaural 45
  if ! fresh "breathing_intro.avi.txt" python3 "$here/sounds/breathing_video.py"; then
    python3 "$here/sounds/breathing_video.py" "$out/.tmp.$$.avi"
    made "breathing_intro.avi.txt" "$out/.tmp.$$.avi" python3 "$here/sounds/breathing_video.py"
  fi
fi

# The research study's sprint tracks and introduction video (third argument:
# their folder, which the study media list names and the tests serve): a
# soft pad for each of the Pre, Focus and Post sprints, 40 seconds long.
study="${3:-}"
if [ -n "$study" ]; then
  out="$study"
  mkdir -p "$out"
  mp3 "brastel_pre.mp3" synth 40 sine 196.0 sine 246.9 sine 293.7 remix 1v0.4,2v0.3,3v0.3 tremolo 0.1 30 fade q 2 40 3 vol 0.5
  mp3 "brastel_focus.mp3" synth 40 sine 220.0 sine 277.2 sine 329.6 remix 1v0.4,2v0.3,3v0.3 tremolo 0.2 30 fade q 2 40 3 vol 0.5
  mp3 "brastel_post.mp3" synth 40 sine 174.6 sine 220.0 sine 261.6 remix 1v0.4,2v0.3,3v0.3 tremolo 0.08 30 fade q 2 40 3 vol 0.5
  if ! fresh "brastel_intro.avi" python3 "$here/sounds/breathing_video.py"; then
    python3 "$here/sounds/breathing_video.py" "$out/.tmp.$$.avi"
    made "brastel_intro.avi" "$out/.tmp.$$.avi" python3 "$here/sounds/breathing_video.py"
  fi
fi
