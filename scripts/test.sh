#!/usr/bin/env bash
# Fresh machine to passing tests: installs what is missing, builds, runs the
# whole suite with CTest, three times:
#   - the Linux build in build/ (or $BUILD_DIR), which also checks the export
#     and import tables of the Windows DLL;
#   - a sanitized Linux build in build-san/ (or $SAN_BUILD_DIR): clang with
#     AddressSanitizer and UndefinedBehaviorSanitizer, plus a one-minute run of
#     the plugMain fuzzer;
#   - the Windows build in build-win/ (or $WIN_BUILD_DIR), made with mingw-w64,
#     whose end-to-end suite runs the DLL under Wine.
# Fails when either fails; the last lines are the Windows suite's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
WIN_BUILD_DIR=${WIN_BUILD_DIR:-build-win}
SAN_BUILD_DIR=${SAN_BUILD_DIR:-build-san}
export BUILD_DIR
# A test job per core. Every test draws with the same number of rasterizer
# threads on any machine (VYR_TEST_ENV in CMakeLists.txt), so the load grows
# with the jobs and no more, and no test depends on how many run beside it.
jobs=$(nproc)

# Each phase's time, so that a slow CI run shows where the minutes went.
phase_start=$SECONDS
took() {
  echo "scripts/test.sh: $1 took $((SECONDS - phase_start)) s" >&2
  phase_start=$SECONDS
}

scripts/setup.sh --windows --wine --sanitize
took "setup"

failed=()
# The Windows DLL first: the Linux suite reads its tables.
win_built=1
BUILD_DIR=$WIN_BUILD_DIR scripts/build-windows.sh --all || { win_built=0; failed+=("Windows build"); }
took "Windows build"

if scripts/build.sh -DVYR_WINDOWS_DLL="$(realpath -m "$WIN_BUILD_DIR")/Vyr_Brush.dll"; then
  took "Linux build"
  (cd "$BUILD_DIR" && ctest --output-on-failure -j"$jobs") || failed+=("Linux suite")
  took "Linux suite"
else
  failed+=("Linux build")
fi

if BUILD_DIR=$SAN_BUILD_DIR scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVYR_FUZZ=ON; then
  took "sanitized build"
  (cd "$SAN_BUILD_DIR" && ctest --output-on-failure -j"$jobs") || failed+=("sanitized suite")
  took "sanitized suite"
else
  failed+=("sanitized build")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "scripts/test.sh: failed so far: ${failed[*]}" >&2
fi
if [ $win_built -eq 1 ]; then
  (cd "$WIN_BUILD_DIR" && ctest --output-on-failure -j"$jobs") || failed+=("Windows suite")
  took "Windows suite"
fi
[ ${#failed[@]} -eq 0 ]
