#!/usr/bin/env bash
# Builds the plugin of an earlier commit beside this checkout and compares it
# with the current build, picture for picture, over random settings:
#
#   scripts/differential.sh COMMIT [vyr_differential options, e.g. --cases 500 --seed 7]
#
# The earlier commit is checked out as a worktree in build-ref/src and built in
# build-ref/build (kept for the next run); the current build is made first.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: $0 COMMIT [vyr_differential options]" >&2
  exit 2
fi
commit=$(git rev-parse --verify "$1^{commit}")
shift
scripts/build.sh
ref=build-ref
if [ ! -d "$ref/src" ]; then
  git worktree add --detach "$ref/src" "$commit" >/dev/null
else
  git -C "$ref/src" checkout --quiet --detach "$commit"
fi
cmake -S "$ref/src" -B "$ref/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ref/build" -j"$(nproc)" --target Vyr_Brush
exec build/tests/vyr_differential --reference "$ref/build/Vyr_Brush.so" "$@"
