#if !defined(_WIN32)
#include "platform/os/Platform.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <cstdlib>

namespace vyr::os {

namespace {
typedef void* (*GetCurrentContextFn)();

// GLX is looked up at run time so the plugin does not need libGL's GLX part
// when a host renders through EGL only.
GetCurrentContextFn GlxGetCurrentContext() {
    static GetCurrentContextFn fn = reinterpret_cast<GetCurrentContextFn>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    return fn;
}
}  // namespace

void* CurrentGlContext() {
    EGLContext egl = eglGetCurrentContext();
    if (egl != EGL_NO_CONTEXT) return egl;
    if (GetCurrentContextFn glx = GlxGetCurrentContext()) return glx();
    return nullptr;
}

void DebugOutput(const char*) {}

bool HasEnv(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace vyr::os
#endif
