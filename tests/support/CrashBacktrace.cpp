// A test process that crashes says where: on a fatal signal the stack is
// written to standard error before the process dies as it would have, so a
// crash that happens once in many loaded runs leaves a backtrace in the test
// log instead of only "Exception: SegFault". Linked into the Linux test
// programs of the plain build (the sanitizers bring their own reports).
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace {

void OnFatalSignal(int sig) {
    const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGILL ? "SIGILL"
                                                   : sig == SIGFPE ? "SIGFPE" : "SIGABRT";
    // Only async-signal-safe calls: write and backtrace_symbols_fd.
    const char head[] = "\n*** fatal signal ";
    (void)!write(STDERR_FILENO, head, sizeof head - 1);
    (void)!write(STDERR_FILENO, name, std::strlen(name));
    const char tail[] = ", stack of the crashing thread:\n";
    (void)!write(STDERR_FILENO, tail, sizeof tail - 1);
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    // Die of the same signal, so the test runner and core dumps see the crash.
    signal(sig, SIG_DFL);
    raise(sig);
}

struct Install {
    Install() {
        // backtrace() loads libgcc on first use; do it now, not inside the handler.
        void* warm[1];
        backtrace(warm, 1);
        for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(sig, &OnFatalSignal);
    }
};
const Install g_install;

}  // namespace
