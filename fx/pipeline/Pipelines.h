// The framework's pipelines (Pipeline.h), one table: every draw of the
// frame's passes runs under one of these, taken by its PipelineId. The
// effect's needs decide which programs exist and what the main programs
// read; the table is made once the programs are started (FXBase::Init) and
// does not change after.
#pragma once

#include <vector>

#include "fx/pipeline/Pipeline.h"
#include "fx/pipeline/Programs.h"

namespace vyr {

enum class PipelineId : int {
    kMask,
    kMaskMotion,
    kBlurHorizontal,
    kBlurVertical,
    kSmooth,
    kFieldSlopes,          // both slopes on one framebuffer
    kFieldSlopesColour,    // one at a time, where the driver will not take both on one framebuffer
    kFieldSlopesMask,
    kPhysicsGradients,
    kPhysics,              // the spring and the body on one framebuffer
    kPhysicsOne,           // one at a time
    kInertia,
    kStabilise,
    kStabiliseSameSize,
    kStageCopy,
    kHistory,
    kEchoCopy,
    kPre,
    kState,
    kTileCells,
    kTileFieldMax,
    kTileReach,
    kSpanDepth,
    kRimDepth,
    kMainOnMarks,
    kMainOnRimMarks,    // the tiles the rim tube reaches (the near quad), after the variant without it
    kMainNoRim,
    kLeanOnMarks,
    kLeanRevealOnMarks,
    kMainOwn,           // into a target of the plugin's own without depth marks (an effect that does not skip tiles)
    kLeanOwn,
    kLeanRevealOwn,
    kMainIntoHost,      // straight into a host framebuffer the plugin cannot draw through its own
    kLeanIntoHost,
    kLeanRevealIntoHost,
    kCopyToHost,
    kCopyToHostSpans,
    kUpscale,
    kUpscaleSpans,
    kCount
};
constexpr int kPipelineCount = int(PipelineId::kCount);

// What the table is made from: the instance's programs (indexed by
// ProgramId; those its effect does not need are never built and their
// pipelines never drawn), the shell's main program, the effect's needs and
// the format of its pre target.
struct PipelineSources {
    gl::Shader* programs = nullptr;
    gl::Shader* main = nullptr;
    EffectNeeds needs{};
    GLenum preFormat = GL_RGBA16F;
    // The main pass draws under depth marks wherever it draws into a target
    // of its own (FramePlan::depthMarks): the instance may skip tiles.
    bool depthMarks = true;
};

// Indexed by PipelineId.
std::vector<Pipeline> FramePipelines(const PipelineSources& sources);

}  // namespace vyr
