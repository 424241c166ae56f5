#include "platform/gl/GlewLoader.h"

#include <mutex>

#include "platform/gl/Gl.h"

namespace vyr::gl {

bool InitGlew() {
    glewExperimental = GL_TRUE;  // core profiles need it for the entry points beyond 1.1
    GLenum result = glewInit();
    // GLEW probes the context with queries a core profile may reject; those
    // errors are ours, not the host's, so they must not be left pending.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (result == GLEW_OK) return true;
#if defined(GLEW_ERROR_NO_GLX_DISPLAY)
    // A GLEW built for GLX loads the core entry points first and then fails on
    // the missing GLX display when the context came from EGL. The core part is
    // what we need, so accept exactly that answer on a new-enough context.
    if (result == GLEW_ERROR_NO_GLX_DISPLAY) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        return major > 4 || (major == 4 && minor >= 1);
    }
#endif
    return false;
}

bool InitGlewOnce() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = InitGlew(); });
    return ok;
}

}  // namespace vyr::gl
