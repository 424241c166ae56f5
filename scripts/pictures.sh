#!/usr/bin/env bash
# Renders the pictures the README shows, from the built render command, into
# docs/images/. Run after a build: scripts/pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
RENDER=build/tools/vyr_render
OUT=docs/images
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"

# name, frame to keep, then --set arguments
shot() {
  local name=$1 frame=$2
  shift 2
  local args=()
  for s in "$@"; do args+=(--set "$s"); done
  "$RENDER" --quiet --out "$TMP/$name" --frames $((frame + 1)) --size 480x270 --background '#1c1c24' "${args[@]}"
  cp "$TMP/$name/$(printf 'frame_%05d.png' "$frame")" "$OUT/$name.png"
}

for palette in Blue Red Mono Gold Pink; do
  shot "palette_$palette" 36 "Palette=$palette"
done
shot strokes_1 36 Strokes=1 Roughness=0.2
shot strokes_5 36 Strokes=5
shot halftone_0 36 Halftone=0
shot volume_3d 36 Volume_3D=1
echo "pictures written to $OUT"
