// Shader programs shared between plugin instances. Instances on one OpenGL
// context that build a program from the same source texts get the same program
// object, compiled once; it is deleted when the last user frees it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/gl/Gl.h"

namespace vyr::gl {

struct ProgramSources {
    std::string vertex;
    std::string geometry;  // empty: no geometry stage
    std::string fragment;
    std::string varyings;  // transform-feedback varying names, '\n'-separated; empty: none
};

// Returns a linked program for the sources on the current context, sharing an
// existing one when possible, or 0 after writing the compile or link error.
GLuint AcquireProgram(const ProgramSources& sources);

// Gives one use of a program back; the last release deletes it.
void ReleaseProgram(GLuint program);

// Number of registry entries, for tests and diagnostics.
std::size_t RegisteredProgramCount();

}  // namespace vyr::gl
