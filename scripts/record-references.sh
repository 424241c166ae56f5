#!/usr/bin/env bash
# Records the reference pictures of the look again (tests/reference/images and
# its INDEX.md) from the current plugin, after an intended change of the look.
# Builds first (into build/, or $BUILD_DIR). Commit the pictures on their own,
# saying why the look changed; `git diff --stat tests/reference` shows which
# moved.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/setup.sh
scripts/build.sh
FX_DEMO_CLOCK=1 VYR_RECORD_REFERENCES=1 "$BUILD_DIR/tests/vyr_reference_tests" --gtest_brief=1
git status --short -- tests/reference
