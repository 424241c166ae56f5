// Default options of the sanitizer runtimes for every program of a sanitized
// build (tests, tools, fuzzer), so a plain run reports the way CI does.
// Mesa's OpenGL driver keeps some allocations until the process ends; the
// GL dispatch library allocates them from stubs it generates at run time,
// which have no module or symbol name, so they are known by their calloc.

extern "C" const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1"; }

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libGLdispatch\n"
           "leak:__interceptor_calloc\n";
}
