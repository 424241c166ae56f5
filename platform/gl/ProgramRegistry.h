// Shader programs shared between plugin instances. Instances on one OpenGL
// context that build a program from the same source texts get the same program
// object, compiled once; it is deleted when the last user frees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/Gl.h"

namespace vyr::gl {

struct ProgramSources {
    std::string vertex;
    std::string geometry;  // empty: no geometry stage
    std::string fragment;
    std::string varyings;  // transform-feedback varying names, '\n'-separated; empty: none
};

// The values a program's uniforms were last given, shared by every user of
// the program object (instances share programs, so only the program knows
// what it holds). Slot i stands for location i.
struct UniformValues {
    struct Slot {
        bool known = false;
        GLenum type = 0;
        uint32_t bits[4] = {0, 0, 0, 0};
    };
    std::vector<Slot> slots;
};

struct SharedProgram {
    GLuint program = 0;
    std::shared_ptr<UniformValues> values;
};

// Returns a linked program for the sources on the current context, sharing an
// existing one when possible, or 0 after writing the compile or link error.
GLuint AcquireProgram(const ProgramSources& sources);
// The same, with the program's shared record of its uniform values.
SharedProgram AcquireSharedProgram(const ProgramSources& sources);

// Gives one use of a program back; the last release deletes it.
void ReleaseProgram(GLuint program);

// Number of registry entries, for tests and diagnostics.
std::size_t RegisteredProgramCount();

}  // namespace vyr::gl
