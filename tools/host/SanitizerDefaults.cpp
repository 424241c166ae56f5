// Default options of the sanitizer runtimes for every program of a sanitized
// build (tests, tools, fuzzer), so a plain run reports the way CI does.
//
// Leaks are reported for every module but Mesa's OpenGL driver, which keeps
// some allocations for the life of the process. The headless host keeps the
// driver's modules mapped until the leak check at exit (HostPlatformPosix.cpp),
// so that what the driver keeps stays reachable from its globals and what it
// loses is named by its module, whichever allocator it called. Nothing here
// names an allocator, a runtime or a module of the project's own: a leak of
// the plugin, the host, the render command or the fuzzer is always reported
// (tests/leaks proves it).

// intercept_tls_get_addr=0: the runtime of Debian's clang 14 keeps a record of
// every thread's dynamic TLS blocks from __tls_get_addr, which goes stale when
// glibc 2.34 and later moves a thread's vector of those blocks without calling
// it; the leak check at exit then walks freed memory and the check itself
// crashes ("Tracer caught signal 11": in most runs of the render command's
// preset test side by side on a loaded machine).
// The blocks stay roots without the record: the check scans each thread's
// static TLS, which holds the pointer to that vector, and the vector the
// blocks.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libGLdispatch\n";
}
