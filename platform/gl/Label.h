// Names for GL objects, where the driver offers KHR_debug (core since GL
// 4.3, an extension before): a GPU debugger or profiler then shows "vyr mask
// field" instead of "program 12", and the benchmarks tell the passes apart by
// them. Costs one call when an object is made; nothing where not offered.
#pragma once

#include "platform/gl/Gl.h"

namespace vyr::gl {

// identifier: GL_PROGRAM, GL_TEXTURE, GL_FRAMEBUFFER, ...
inline void Label(GLenum identifier, GLuint name, const char* label) {
    if (!name || !label || !*label) return;
    if (!(GLEW_KHR_debug || GLEW_VERSION_4_3) || !glObjectLabel) return;
    glObjectLabel(identifier, name, -1, label);
}

}  // namespace vyr::gl
