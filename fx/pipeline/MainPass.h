// The main pass: the effect's program over the whole output with every field
// bound on its fixed unit (TextureUnits.h), drawn where the plan says: into
// the host framebuffer, under the full-size target's depth buffer that skips
// empty tiles (into the host's own colour buffer where it can be borrowed,
// else into the full-size target, then copied), a reduced-size target that is
// then upscaled, or the debris capture.
//
// A unit with no targets of its own: it is handed where to draw, the
// pipelines to draw under and what the programs read, as values, and the
// effect's additions around each draw as hooks.
//
// Usage, one frame (with the host's viewport set):
//   MainPass::Draw(pass, destination, pipelines, reads, hooks);
#pragma once

#include <functional>

#include "fx/pipeline/Fields.h"
#include "fx/pipeline/PassKit.h"
#include "fx/pipeline/Pipeline.h"
#include "fx/pipeline/TileMap.h"
#include "platform/gl/RenderTarget.h"

namespace vyr {

namespace MainPass {

// Where the pass draws, as the plan decided it.
struct Destination {
    const gl::RenderTarget* target = nullptr;  // none: the host's framebuffer, as bound
    GLuint borrowed = 0;   // with a target: the host's colour beside its depth buffer (FramePlan::borrowsHost)
    bool keepColour = false;  // the target is not cleared: every texel the frame leaves is drawn
    bool depthMarks = false, tiles = false;
    const TileMap* tileMap = nullptr;  // with depth marks
    int renderWidth = 0, renderHeight = 0;
};

// The pipelines: the marks' (over every tile, or at depth 0 where the rim tube
// reaches), the main program's as the plan chose it, and the variant without
// the rim tube drawn first where Studio 3D is split (null: not split).
struct Pipelines {
    const Pipeline& spanDepth;
    const Pipeline* rimDepth = nullptr;
    const Pipeline& main;
    const Pipeline* noRim = nullptr;
};

// What every main program reads this frame.
struct Reads {
    GLuint stageInput = 0;
    Fields::Output fields;
    bool motion = false;   // the effect reads the motion field
    bool inertia = false;  // the effect reads the inertia field: fxInertiaPre says whether it is this frame's
    bool big = false;
    bool revealUnit = false;  // the effect has the reveal: revealField, fxReveal
    GLuint revealField = 0;
    bool reveal = false;
    float maxU = 1.0f, maxV = 1.0f;
    bool setResolution = false;  // drawn off-screen: resolution is the render size
    float resolution[2] = {0.0f, 0.0f};
    float beatClock = 0.0f;
};

// The effect's additions: the memory passes' results bound (returns the
// units bound), the frame's parameters sent to the variant without the rim
// tube (the shell sent them to the main program), and its own uniforms and
// draws around each draw.
struct Hooks {
    std::function<unsigned(gl::Shader&)> bindMemory;
    std::function<void(gl::Shader&)> sendParameters;
    std::function<void(gl::Shader&)> beforeDraw;
    std::function<void(gl::Shader&)> afterDraw;
};

void Draw(const PassContext& pass, const Destination& destination, const Pipelines& pipelines, const Reads& reads,
          const Hooks& hooks);

}  // namespace MainPass

}  // namespace vyr
