// Every operating-system call the headless host and the render command make
// goes through these few functions: creating an OpenGL context without a
// window, loading a shared library, the environment and the terminal. The
// Linux versions (EGL surfaceless, dlopen) live in HostPlatformPosix.cpp; a
// Windows build supplies the same functions with WGL and LoadLibrary.
#pragma once

#include <string>

namespace vyrhost {
namespace platform {

// An OpenGL context that is not tied to any window. Both handles are opaque.
struct NativeContext {
    void* display = nullptr;
    void* context = nullptr;
};

// Creates a core-profile context of at least major.minor and makes it current
// with no drawing surface. On failure returns false and says why in error.
bool CreateGlContext(int major, int minor, NativeContext& out, std::string& error);
bool MakeGlContextCurrent(const NativeContext& ctx);
// Releases the context (first un-binding it if it is current on this thread).
// Other contexts stay usable.
void DestroyGlContext(NativeContext& ctx);
// True when some OpenGL context is current on the calling thread.
bool HasCurrentGlContext();

// Shared libraries. OpenLibrary returns null and fills error on failure.
void* OpenLibrary(const std::string& path, std::string& error);
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);

// Process environment and terminal.
bool SetEnvironment(const char* name, const char* value);
const char* GetEnvironment(const char* name);  // null when unset
bool StderrIsTerminal();

// Resident bytes of the process's anonymous executable mappings that are
// not writable (from /proc/self/smaps): the machine code a driver that
// compiles on the CPU (llvmpipe, through LLVM) generated for the programs
// alive, which its compiler seals read-only. Left out is the one writable
// executable heap llvmpipe keeps for the small vertex-format routines it
// writes directly, in microseconds and without a compiler, the first time
// it meets a vertex layout or path (its pages count once touched). -1 where
// the platform does not tell. Allocates; not for timed code.
long long GeneratedCode();

}  // namespace platform
}  // namespace vyrhost
