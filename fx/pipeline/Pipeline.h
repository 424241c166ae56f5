// A pipeline: everything a draw runs under that a driver compiles a
// program's machine code for, declared once and never changed: the program;
// where it draws (targets of the plugin's own, by colour formats and depth
// buffer, or the host's framebuffer); the fixed-function state (DrawMode:
// depth test, depth writes, colour mask, blending); the vertex stage's input
// (the quad's attributes, or none for a grid of cells); and for every
// texture unit the program samples, the sampler's name and the kind of
// texture bound there (its format and which sides are a power of two, or
// the host's input). The framework's are one table (Pipelines.cpp), debris
// declares its own (Debris.h).
//
// Usage:
//   const Pipeline& p = pipelines[int(PipelineId::kBlurHorizontal)];
//   PassScope pass(context, p, target);   // applies it (ApplyPipeline)
//   pass.Texture(0, "src", texture);      // one of its bindings
//   pass.Draw();
//
// Every draw applies its pipeline through ApplyPipeline, which sets the
// program and the draw mode and names the pipeline for the draw state log
// (platform/gl/DrawState.h). The rehearsal draws each pipeline once from its
// description alone, with stand-in targets and textures of the declared
// kinds (fx/Rehearsal.cpp): a description that leaves out something a draw
// runs under shows in the combination test as a state the rehearsal did not
// draw.
#pragma once

#include <vector>

#include "fx/pipeline/HostGlState.h"
#include "platform/gl/Gl.h"
#include "platform/gl/Shader.h"

namespace vyr {

// The kind of texture a unit holds, as the driver tells textures apart. The
// rest of what drivers key a sampled texture on is the same for every
// texture the plugin samples, and so needs no field: every target of the
// plugin's is a 2D texture of one level with the default swizzle, filtered
// linearly and clamped to its edge (gl::RenderTarget), and the host's is
// read through the plugin's own sampler of the same filter and wrap
// (HostGlState::SetInputSampler), whatever the host set on it.
struct TextureKind {
    GLenum format = GL_RGBA8;
    // Bit 0: the width is a power of two texels, bit 1: the height. The
    // plugin's targets that follow the host's size never are (Extent).
    int powerOfTwoSides = 0;
    // The host's input texture (or the stage input, which is it in a frame
    // without stabilisation or copy): its kind is the host's (InputKinds.h),
    // met in the rehearsal for each prepared kind.
    bool hostInput = false;
};

struct Binding {
    unsigned unit;
    const char* sampler;
    TextureKind kind;
};

// Where a pipeline draws.
enum class PipelineTarget {
    kOwn,   // a framebuffer of the plugin's own, of the declared colour formats and depth
    kHost,  // the host's framebuffer, an 8-bit one at its viewport's origin (the kind the rehearsal prepares)
    // The host's framebuffer where the plugin cannot draw through a target
    // of its own (another format, multisampled, an offset viewport): a kind
    // of host the rehearsal does not prepare, compiled at its first frame.
    kOtherHost,
};

enum class VertexInput {
    kQuad,      // the screen quad's attributes
    kNearQuad,  // the same, on the near plane (ScreenQuad::DrawNear: the same state)
    kCells,  // a grid of cells placed from gl_VertexID, no attributes (ScreenQuad::DrawCells)
};

struct Pipeline {
    // Unique among its program's pipelines, for the draw state log and
    // failure reports (a log line names the program too).
    const char* name = "";
    gl::Shader* program = nullptr;
    PipelineTarget target = PipelineTarget::kOwn;
    std::vector<GLenum> colour;  // kOwn: the formats on draw buffers 0, 1, ...
    bool depth = false;          // kOwn: with the 16-bit depth buffer
    DrawMode mode = DrawMode::kOwn;
    VertexInput vertex = VertexInput::kQuad;
    std::vector<Binding> bindings;
    // The rehearsal draws it. Not: the fallbacks for what this machine's
    // driver and the instance never need (a driver that will not take two
    // targets on one framebuffer, targets that could not be made), and the
    // draws into a kind of host the rehearsal does not prepare.
    bool prepared = true;
};

// The program current and the pipeline's draw mode set (where a state is
// given), the pipeline named for the draw that follows.
void ApplyPipeline(const Pipeline& pipeline, HostGlState* state);

}  // namespace vyr
