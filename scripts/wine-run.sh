#!/usr/bin/env bash
# Runs a 64-bit Windows program of the Windows build on this Linux machine:
# Wine, on a virtual X server (Wine's OpenGL goes through the X display, where
# Mesa's llvmpipe renders; without a display no window, and no context, can be
# made). The Windows build uses it as CMAKE_CROSSCOMPILING_EMULATOR, so ctest
# runs the Windows tests through it; by hand:
#
#   scripts/wine-run.sh build-win/tests/vyr_e2e_tests.exe --gtest_filter='PluginTest.*'
#
# The Wine prefix is $WINEPREFIX (ctest sets build-win/wineprefix), created on
# first use. Runs on one prefix take turns: each ends by stopping the prefix's
# wineserver, so that no Wine process outlives the X server it was given.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 program.exe [arguments...]" >&2
  exit 2
fi
for tool in wine wineserver xvfb-run; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing (scripts/setup.sh --windows --wine installs it)" >&2
    exit 127
  fi
done

export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/vyr-wineprefix-$(id -u)}
export WINEARCH=win64
# Wine's own messages drown the program's; VYR_WINEDEBUG brings them back
# (e.g. VYR_WINEDEBUG=err+all,warn+wgl).
export WINEDEBUG=${VYR_WINEDEBUG:--all}
# No Mono or Gecko installer prompts: the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$WINEPREFIX")"

run() {
  # shellcheck disable=SC2016
  xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init >/dev/null 2>&1
      wineserver -w
    fi
    wine "$@"
    rc=$?
    wineserver -k 2>/dev/null
    exit $rc' sh "$@"
}

if command -v flock >/dev/null; then
  exec 9>"$WINEPREFIX.lock"
  flock 9
fi
run "$@"
