# Runs the leak probe with blocks lost on purpose and passes only when it fails
# with the sanitizer's report of exactly their bytes in exactly two
# allocations: cmake -DPROBE=... -DCALLOC=N -DREALLOC=M -P ExpectLeaks.cmake
execute_process(COMMAND ${PROBE} --calloc ${CALLOC} --realloc ${REALLOC}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
math(EXPR total "${CALLOC} + ${REALLOC}")
set(expected "SUMMARY: AddressSanitizer: ${total} byte(s) leaked in 2 allocation(s).")
string(FIND "${out}${err}" "${expected}" at)
if(result EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "expected the probe to fail with \"${expected}\"; it ended with ${result} and said:\n${out}${err}")
endif()
message(STATUS "reported as expected: ${expected}")
