#!/usr/bin/env bash
# Builds the Windows plugin Vyr_Brush.dll (64-bit) on Debian with mingw-w64,
# into build-win/ (or $BUILD_DIR); installs the cross compiler when missing and
# builds GLEW for Windows from Debian's sources on first use.
#
#   scripts/build-windows.sh          the DLL alone: build-win/Vyr_Brush.dll
#   scripts/build-windows.sh --all    also the headless host and the end-to-end
#                                     suite (run with: cd build-win && ctest)
#
# Further arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-win}

TARGET=(--target Vyr_Brush)
if [ "${1:-}" = "--all" ]; then
  TARGET=()
  shift
fi

scripts/setup.sh --windows
scripts/build-glew-windows.sh "$BUILD_DIR/third_party/glew"
# The toolchain counts on the first configure only (CMake warns when it is
# given again).
TOOLCHAIN=()
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  TOOLCHAIN=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
fi
cmake -S . -B "$BUILD_DIR" "${TOOLCHAIN[@]}" \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DGLEW_DIR="$(realpath "$BUILD_DIR")/third_party/glew/lib/cmake/glew" \
  "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" "${TARGET[@]}"
