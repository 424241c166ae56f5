# Writes the list of OpenGL entry points the built plugin imports, read from
# its dynamic symbol table, as a header of X-macros:
#   VYR_GLEW_ENTRY(UseProgram)   a function pointer GLEW loads (__glewUseProgram)
#   VYR_GL11_ENTRY(glViewport)   an OpenGL 1.1 function exported by libOpenGL
# The benchmark counts calls through exactly these, so an entry point the
# plugin starts to use is counted without anyone editing a list.
#
#   cmake -DNM=<nm> -DPLUGIN=<Vyr_Brush.so> -DOUT=<header> -P GlImports.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND "${NM}" -D --undefined-only "${PLUGIN}"
  OUTPUT_VARIABLE symbols
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "GlImports: '${NM}' could not read ${PLUGIN}")
endif()

string(REGEX MATCHALL "__glew[A-Za-z0-9_]+" glew "${symbols}")
string(REGEX MATCHALL "[ \t]gl[A-Z][A-Za-z0-9_]*" gl11 "${symbols}")
list(REMOVE_DUPLICATES glew)
list(SORT glew)

set(text "// Generated from the dynamic symbol table of the built plugin; do not edit.\n")
foreach(name IN LISTS glew)
  string(REGEX REPLACE "^__glew" "" name "${name}")
  string(APPEND text "VYR_GLEW_ENTRY(${name})\n")
endforeach()
set(seen "")
foreach(name IN LISTS gl11)
  string(STRIP "${name}" name)
  if(NOT name IN_LIST seen)
    list(APPEND seen "${name}")
  endif()
endforeach()
list(SORT seen)
foreach(name IN LISTS seen)
  string(APPEND text "VYR_GL11_ENTRY(${name})\n")
endforeach()

# Rewritten only when the list changes, so a relinked plugin does not
# recompile the benchmark.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
