# Cross-compiles the 64-bit Windows build on Debian with mingw-w64:
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Debian's g++-mingw-w64-x86-64-posix: the "-posix" compilers use the
# winpthreads thread model, without which std::mutex and std::thread do not
# exist in mingw's libstdc++ at all.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VYR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VYR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VYR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VYR_MINGW_PREFIX}-windres)
set(CMAKE_AR ${VYR_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VYR_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot only (never from the Linux
# system); programs run on the build machine, so those are found there.
set(CMAKE_FIND_ROOT_PATH /usr/${VYR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is linked statically, so that neither Wine nor a user's machine
# needs mingw's libstdc++, libgcc or libwinpthread DLLs next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run on this Linux machine through Wine, on a virtual X server.
get_filename_component(VYR_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VYR_WINE_RUN}" CACHE FILEPATH "Runs a Windows program on the build machine")
