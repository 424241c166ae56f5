#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and
# only those that are missing (so a prepared machine costs nothing).
#
#   scripts/setup.sh                    the Linux build, its tests, the demo
#                                       (ffmpeg for the render command's video
#                                       modes and their tests)
#   scripts/setup.sh --windows          also the Windows DLL: the mingw-w64
#                                       cross compiler and GoogleTest's sources
#   scripts/setup.sh --windows --wine   also Wine on a virtual X server, to run
#                                       the Windows tests
#   scripts/setup.sh --sanitize         also clang with libFuzzer, for the
#                                       sanitized build and the fuzzer
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config
  libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libpng-dev libgtest-dev libcli11-dev libbenchmark-dev
  glslang-tools
  ffmpeg
)

# The Windows build compiles with posix threads (std::mutex needs them) and
# builds GoogleTest and GLEW from Debian's own sources; its tests read and write
# PNG files with the header-only stb (mingw has no libpng).
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  googletest xz-utils libstb-dev
)
# Wine draws through Mesa (llvmpipe) into an X display, which Xvfb supplies.
WINE_PACKAGES=(
  wine wine64 xvfb xauth libgl1 libgl1-mesa-dri
)
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer come with clang.
SANITIZE_PACKAGES=(
  clang libclang-rt-14-dev
)

for arg in "$@"; do
  case "$arg" in
    --windows) PACKAGES+=("${WINDOWS_PACKAGES[@]}") ;;
    --wine) PACKAGES+=("${WINE_PACKAGES[@]}") ;;
    --sanitize) PACKAGES+=("${SANITIZE_PACKAGES[@]}") ;;
    *) echo "usage: $0 [--windows] [--wine] [--sanitize]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
