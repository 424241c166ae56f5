# Checks the Windows build of the plugin from the build machine, with mingw's
# objdump, because a host on Windows sees only what these tables say:
#
#   cmake -DDLL=build-win/Vyr_Brush.dll [-DOBJDUMP=x86_64-w64-mingw32-objdump] -P cmake/CheckWindowsDll.cmake
#
# - The export table names exactly plugMain and SetLogCallback, undecorated
#   (hosts look them up by these names; nothing else may leak out).
# - Every imported DLL ships with Windows: the kernel, the C runtime (msvcrt or
#   the universal CRT), shell32, and opengl32 for OpenGL. A mingw runtime DLL
#   (libstdc++, libgcc, libwinpthread) or glew32.dll here means a user's machine
#   could not load the plugin.
if(NOT DLL)
  message(FATAL_ERROR "usage: cmake -DDLL=<path to Vyr_Brush.dll> [-DOBJDUMP=<objdump>] -P CheckWindowsDll.cmake")
endif()
if(NOT OBJDUMP)
  set(OBJDUMP x86_64-w64-mingw32-objdump)
endif()
if(NOT EXISTS "${DLL}")
  message(FATAL_ERROR "${DLL} does not exist (scripts/build-windows.sh builds it)")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
  OUTPUT_VARIABLE dump ERROR_VARIABLE dump_err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${rc}): ${dump_err}")
endif()
if(NOT dump MATCHES "file format pei-x86-64")
  message(FATAL_ERROR "${DLL} is not a 64-bit Windows DLL")
endif()

string(REPLACE ";" "\\;" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(exports "")
set(imports "")
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names)
    if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      string(STRIP "${CMAKE_MATCH_1}" name)
      list(APPEND exports "${name}")
    else()
      set(in_names FALSE)
    endif()
  endif()
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    list(APPEND imports "${dll}")
  endif()
endforeach()

set(failures "")
list(SORT exports)
if(NOT exports STREQUAL "SetLogCallback;plugMain")
  string(APPEND failures "\n  exports are [${exports}], expected exactly [SetLogCallback;plugMain]")
endif()

if(NOT imports)
  string(APPEND failures "\n  no import table found (objdump output not understood)")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt|ucrtbase|shell32|opengl32)\\.dll$"
     AND NOT lower MATCHES "^api-ms-win-crt-[a-z0-9-]+\\.dll$")
    string(APPEND failures "\n  imports ${dll}, which Windows does not ship")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${DLL}:${failures}")
endif()
message(STATUS "${DLL}: exports [${exports}]; imports [${imports}]")
