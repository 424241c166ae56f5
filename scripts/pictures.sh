#!/usr/bin/env bash
# Renders the pictures the README shows with the built render command into
# docs/images/, and rewrites the README's parameter reference from what the
# plugin itself reports to a host (vyr_render --list-params). Run after a
# build:
#
#   scripts/pictures.sh              everything (about ten minutes on llvmpipe)
#   scripts/pictures.sh params       only the parameter reference
#
# The animated preview docs/images/preview.gif needs ffmpeg; without it the
# existing file is kept. RENDER=path/to/vyr_render picks another build.
set -euo pipefail
cd "$(dirname "$0")/.."
RENDER=${RENDER:-build/tools/vyr_render}
OUT=docs/images
BG='#1c1c24'
README=README.md

if [ ! -x "$RENDER" ]; then
  echo "no render command at $RENDER: build first (scripts/build.sh)" >&2
  exit 1
fi

# The table between the two markers in the README is replaced by the
# plugin's own answers, so it can never drift from the code.
params() {
  local table
  table=$(mktemp)
  "$RENDER" --list-params --format markdown >"$table"
  grep -q '^<!-- parameters:begin' "$README" && grep -q '^<!-- parameters:end' "$README" || {
    echo "$README lacks the <!-- parameters:begin --> / <!-- parameters:end --> markers" >&2
    exit 1
  }
  awk -v table="$table" '
    /^<!-- parameters:begin/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /^<!-- parameters:end/   { skip = 0 }
    !skip { print }
  ' "$README" >"$README.new"
  mv "$README.new" "$README"
  rm -f "$table"
  echo "parameter reference in $README updated"
}

if [ "${1:-}" = "params" ]; then
  params
  exit 0
fi

mkdir -p "$OUT"

# name, number of frames (the last one is kept), then --set arguments.
shot() {
  local name=$1 frames=$2
  shift 2
  local args=()
  for s in "$@"; do args+=(--set "$s"); done
  "$RENDER" --quiet --out "$OUT/$name.png" --frames "$frames" --size 480x270 --background "$BG" "${args[@]}"
}

# name, then the render command's arguments for a contact sheet.
sheet() {
  local name=$1
  shift
  "$RENDER" --quiet --out "$OUT/$name.png" --background "$BG" "$@"
}

for palette in Blue Red Mono Gold Pink; do
  shot "palette_$palette" 37 "Palette=$palette"
done
shot strokes_1 37 Strokes=1 Roughness=0.2
shot strokes_5 37 Strokes=5
shot halftone_0 37 Halftone=0
shot volume_3d 37 Volume_3D=1

sheet studio_3d --sheet "Studio_3D=0,0.5,1" --set Palette=Gold --sheet-frame 36 --size 240x135
sheet inertia --sheet "Inertia=0,1,2" --sheet-frame 20,30,40 --size 200x112
sheet motion_reveal --sheet Motion_Mode --set Motion_Sens=1 --set Motion_Decay=0.5 --sheet-frame 12,24,36 \
  --size 200x112
# Every debris material at full Debris: two materials to a row, three moments each.
sheet materials --sheet "Material=Fragment..Digital" --set Debris=1 --sheet-frame 16,32,48 --size 160x90 \
  --sheet-columns 6
sheet presets --sheet "preset=Blue Sketch,Gold Rush,Mono Ink,Neon Pink,Studio Gold,Shatter,Wet Paint,Fireworks" \
  --sheet-frame 36 --size 200x112 --sheet-columns 4

if command -v ffmpeg >/dev/null; then
  "$RENDER" --quiet --out "$OUT/preview.gif" --frames 72 --size 320x180 --background "$BG" --preview-fps 12
else
  echo "ffmpeg is not installed: $OUT/preview.gif left as it is"
fi

params
echo "pictures written to $OUT"
