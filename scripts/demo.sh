#!/usr/bin/env bash
# Fresh machine to rendered demo clip: installs what is missing, builds, and
# renders the built-in performer through the plugin into out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
OUT=${1:-out/demo}
build/tools/vyr_render --out "$OUT" --frames 48 --size 640x360
