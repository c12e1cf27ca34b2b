#!/usr/bin/env bash
# Builds the app's resource folder: SVG drawings under resources/ become the
# PNG files of the same name, other files are copied as they are, sounds are
# generated and the Lexend fonts are taken from the npm package.
set -euo pipefail
src="$1/resources"
out="$2"
mkdir -p "$out"

while IFS= read -r -d '' f; do
  rel="${f#$src/}"
  mkdir -p "$out/$(dirname "$rel")"
  case "$rel" in
    *.py) ;;   # the drawing script that writes the SVGs
    *.jpg.svg)   # a picture the app loads under a .jpg name (PNG inside; the loader reads it by content)
      png="$out/${rel%.svg}"
      if [ ! -f "$png" ] || [ "$f" -nt "$png" ]; then
        rsvg-convert -o "$png" "$f"
      fi ;;
    *.svg)
      png="$out/${rel%.svg}.png"
      if [ ! -f "$png" ] || [ "$f" -nt "$png" ]; then
        rsvg-convert -o "$png" "$f"
      fi ;;
    *)
      if [ ! -f "$out/$rel" ] || [ "$f" -nt "$out/$rel" ]; then
        cp "$f" "$out/$rel"
      fi ;;
  esac
done < <(find "$src" -type f -print0)

"$1/scripts/make_sounds.sh" "$out/sounds" "$out/interventions" "$out/study"

fonts="$1/node_modules/@expo-google-fonts/lexend"
for w in 400Regular:Regular 300Light:Light 500Medium:Medium 600SemiBold:SemiBold 700Bold:Bold; do
  dir="${w%%:*}"; name="${w##*:}"
  f=$(ls "$fonts/$dir/"*.ttf 2>/dev/null | head -n1 || true)
  if [ -n "$f" ]; then
    cp -u "$f" "$out/Lexend-$name.ttf"
  else
    echo "build_resources: Lexend $name missing; run scripts/install.sh" >&2
  fi
done
