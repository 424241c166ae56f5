#!/usr/bin/env bash
# Fresh machine to rendered demo clip: installs what is missing, builds, and
# renders the built-in performer through the plugin into out/demo/ as PNG
# frames (with the plugin's transparency) and as out/demo/demo.mp4 (over
# black, through ffmpeg, which the setup installs). Builds only what it runs:
# the plugin and the render command (scripts/test.sh builds everything).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_TARGETS="Vyr_Brush vyr_render" scripts/build.sh
OUT=${1:-out/demo}
build/tools/vyr_render --out "$OUT" --frames 48 --size 640x360
build/tools/vyr_render --out "$OUT/demo.mp4" --frames 48 --size 640x360 --quiet
