#!/usr/bin/env bash
# Builds GLEW for 64-bit Windows (a static library, as the plugin and the
# headless host link it) from Debian's own glew source package, with the
# mingw-w64 cross compiler:
#
#   scripts/build-glew-windows.sh [PREFIX]      (default build-win/third_party/glew)
#
# PREFIX receives include/GL/*.h, lib/libglew32s.a and a CMake package file
# (lib/cmake/glew/glew-config.cmake) that find_package(GLEW) picks up when
# GLEW_DIR points at it. Nothing is done when the library is already there.
# Fetching the source needs a deb-src entry for this Debian release; when there
# is none, one is added (mirroring the Debian 'deb' entries) in
# /etc/apt/sources.list.d/vyr-deb-src.list.
set -euo pipefail
cd "$(dirname "$0")/.."
PREFIX=$(realpath -m "${1:-${BUILD_DIR:-build-win}/third_party/glew}")
CC=${MINGW_CC:-x86_64-w64-mingw32-gcc-posix}
AR=${MINGW_AR:-x86_64-w64-mingw32-ar}

if [ -f "$PREFIX/lib/libglew32s.a" ] && [ -f "$PREFIX/lib/cmake/glew/glew-config.cmake" ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# Prints one-line 'deb-src' entries for the Debian archives among the enabled
# 'deb' entries (one-line .list files and deb822 .sources files). Third-party
# repositories are left out: most publish no sources, and apt-get update would
# fail on them.
debian_src_lines() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$(basename "$f")" != vyr-deb-src.list ] && files+=("$f")
  done
  [ ${#files[@]} -eq 0 ] && return 0
  awk '
    function is_debian(uri) { return uri ~ /debian\.org/ || uri ~ /\/debian(-security)?\/?$/ }
    function flush(   n, i, s, u, us, ss) {
      if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no") {
        n = split(uris, us, /[ \t]+/); split(suites, ss, /[ \t]+/)
        for (i = 1; i <= n; i++) {
          if (us[i] == "" || !is_debian(us[i])) continue
          for (s in ss) if (ss[s] != "") print "deb-src" opts " " us[i] " " ss[s] " " comps
        }
      }
      types = uris = suites = comps = opts = ""; enabled = ""
    }
    FNR == 1 && NR != 1 { flush() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if ($0 ~ /^[ \t]*#/) next
      key = tolower($1); sub(/:$/, "", key); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
      if (key == "types") types = val
      else if (key == "uris") uris = val
      else if (key == "suites") suites = val
      else if (key == "components") comps = val
      else if (key == "enabled") enabled = tolower(val)
      else if (key == "signed-by" && val !~ /BEGIN PGP/) opts = " [signed-by=" val "]"
      next
    }
    /^[ \t]*deb[ \t]/ {
      line = $0; sub(/^[ \t]*deb[ \t]+/, "", line)
      o = ""
      if (line ~ /^\[/) { o = " " substr(line, 1, index(line, "]")); line = substr(line, index(line, "]") + 1); sub(/^[ \t]+/, "", line) }
      split(line, f, /[ \t]+/)
      if (!is_debian(f[1])) next
      rest = line; sub(/^[^ \t]+[ \t]+[^ \t]+/, "", rest)
      print "deb-src" o " " f[1] " " f[2] rest
    }
    END { flush() }
  ' "${files[@]}" | sort -u
}

ensure_source_entry() {
  if apt-cache showsrc glew 2>/dev/null | grep -q '^Package: glew'; then
    return 0
  fi
  local lines
  lines=$(debian_src_lines)
  if [ -z "$lines" ]; then
    echo "build-glew-windows: no Debian 'deb' entry in /etc/apt/sources.list*; cannot derive a deb-src entry" >&2
    return 1
  fi
  echo "build-glew-windows: adding Debian source entries (/etc/apt/sources.list.d/vyr-deb-src.list):"
  echo "$lines" | sed 's/^/  /'
  echo "$lines" | $SUDO tee /etc/apt/sources.list.d/vyr-deb-src.list >/dev/null
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  apt-cache showsrc glew 2>/dev/null | grep -q '^Package: glew'
}

ensure_source_entry

WORK="$PREFIX/src"
rm -rf "$WORK"
mkdir -p "$WORK"
# apt drops root privileges to the _apt user for downloads; let it write here.
chmod 0777 "$WORK"
(cd "$WORK" && apt-get source --download-only -qq glew 2>&1 | grep -v "unsandboxed as root" || true)
ORIG=$(ls "$WORK"/glew_*.orig.tar.* 2>/dev/null | head -n1)
if [ -z "$ORIG" ]; then
  echo "build-glew-windows: apt-get source did not deliver glew's source tarball" >&2
  exit 1
fi
tar --no-same-owner -xf "$ORIG" -C "$WORK"
SRC=$(dirname "$(ls -d "$WORK"/*/src/glew.c | head -n1)")/..
SRC=$(realpath "$SRC")

mkdir -p "$PREFIX/include/GL" "$PREFIX/lib/cmake/glew"
"$CC" -O2 -DGLEW_STATIC -DGLEW_NO_GLU -I"$SRC/include" -c "$SRC/src/glew.c" -o "$WORK/glew.o"
rm -f "$PREFIX/lib/libglew32s.a"
"$AR" rcs "$PREFIX/lib/libglew32s.a" "$WORK/glew.o"
cp "$SRC"/include/GL/glew.h "$SRC"/include/GL/wglew.h "$PREFIX/include/GL/"
cp "$SRC/LICENSE.txt" "$PREFIX/" 2>/dev/null || true

# The package file: GLEW::GLEW as a static library. GLEW_STATIC must reach
# every user of the header, or it declares the functions as DLL imports.
cat > "$PREFIX/lib/cmake/glew/glew-config.cmake" <<'CMAKE'
get_filename_component(_vyr_glew_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET GLEW::GLEW)
  add_library(GLEW::GLEW STATIC IMPORTED)
  set_target_properties(GLEW::GLEW PROPERTIES
    IMPORTED_CONFIGURATIONS RELEASE
    IMPORTED_LOCATION "${_vyr_glew_prefix}/lib/libglew32s.a"
    IMPORTED_LOCATION_RELEASE "${_vyr_glew_prefix}/lib/libglew32s.a"
    MAP_IMPORTED_CONFIG_DEBUG RELEASE
    MAP_IMPORTED_CONFIG_RELWITHDEBINFO RELEASE
    MAP_IMPORTED_CONFIG_MINSIZEREL RELEASE
    INTERFACE_INCLUDE_DIRECTORIES "${_vyr_glew_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS "GLEW_STATIC;GLEW_NO_GLU"
    INTERFACE_LINK_LIBRARIES "opengl32")
endif()
set(GLEW_CONFIG "${CMAKE_CURRENT_LIST_FILE}")
unset(_vyr_glew_prefix)
CMAKE
rm -rf "$WORK"
echo "build-glew-windows: $PREFIX/lib/libglew32s.a"
