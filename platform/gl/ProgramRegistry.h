// Shader programs shared between plugin instances. Instances on one OpenGL
// context that build a program from the same source texts get the same program
// object, compiled once; it is deleted when the last user frees it.
//
// Building is split in two so that nothing has to wait for the driver:
// StartSharedProgram issues the compile and link, PollProgram asks whether
// they are done without blocking where the driver compiles in the background
// (GL_KHR_parallel_shader_compile or its ARB twin, switched on by a
// ParallelCompileScope around the building), WaitProgram blocks. Without the
// extension a program is complete when StartSharedProgram returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

enum class ProgramStatus { kBuilding, kReady, kFailed };

// Starts building the program (or shares one already started) and returns at
// once; program is 0 only when no program object could be made. A failure
// found later is reported once, by the poll or wait that finds it; the user
// then still releases its use.
SharedProgram StartSharedProgram(const ProgramSources& sources);
// Where the program stands, without blocking while the driver builds it in
// the background.
ProgramStatus PollProgram(GLuint program);
// Blocks until the program is built or has failed.
ProgramStatus WaitProgram(GLuint program);

// Whether programs started on the current context are built in the background.
bool ParallelCompileInUse();

// The driver's background compilation switched on while it lives, and the
// host's setting given back after: a host may have turned it off for itself.
class ParallelCompileScope {
public:
    ParallelCompileScope();
    ~ParallelCompileScope();
    ParallelCompileScope(const ParallelCompileScope&) = delete;
    ParallelCompileScope& operator=(const ParallelCompileScope&) = delete;

private:
    bool restore_ = false;
};

// Test seams: build as if the driver offered no parallel compilation; let
// programs started from now on report "building" to this many polls each
// (waiting still completes them), as a driver compiling in the background.
// The second form gives each program its own count, by its texts: a driver
// finishes programs in an order of its own.
void IgnoreParallelCompileForTesting(bool ignore);
void HoldProgramsForTesting(int polls);
void HoldProgramsForTesting(std::function<int(const ProgramSources&)> pollsFor);

// Gives one use of a program back; the last release deletes it.
void ReleaseProgram(GLuint program);

// Number of registry entries, for tests and diagnostics.
std::size_t RegisteredProgramCount();
// The source texts of every program registered on the current context, for
// tests that check every text the plugin builds.
std::vector<ProgramSources> RegisteredSourcesForTesting();

}  // namespace vyr::gl
