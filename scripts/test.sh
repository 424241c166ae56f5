#!/usr/bin/env bash
# Fresh machine to passing tests: installs what is missing, builds, runs the
# whole suite with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j2
