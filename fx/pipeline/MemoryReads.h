// What the effect's memory programs (pre, state) read of the frame, beside
// their own memory: the stage input, the fields and the clock, bound on the
// units the effect's code reads them at (TextureUnits.h).
#pragma once

#include <functional>

#include "fx/pipeline/PassKit.h"
#include "platform/gl/Shader.h"

namespace vyr {

struct MemoryReads {
    GLuint stageInput = 0, maskField = 0, motionField = 0 /* 0: the effect has none */, physField = 0;
    float maxU = 1.0f, maxV = 1.0f;
    float fieldTexel[2] = {0.0f, 0.0f};
    float beatClock = 0.0f;  // read, not advanced: the main pass counts bars
};

// Sends the effect's standard and parameter uniforms to a memory program,
// bound in its pass (the plugin shell's).
using SendParameters = std::function<void(gl::Shader&)>;

// Binds them for a memory program, in its pass.
void BindMemoryReads(PassScope& pass, gl::Shader& program, const MemoryReads& reads);

}  // namespace vyr
