// Real hosts do not always hand over the default GL state: some leave
// blending, scissor, colour masks, sampler objects or sRGB writes on. The
// framework's own passes must not inherit any of that, while the final draw
// into the host's framebuffer keeps the host's state (its blending decides how
// the effect lands). This records what the host had, switches to a clean
// state for the plugin's own passes, hands the host's blending back for the
// final draw, and gives everything back at the end.
#pragma once

#include "platform/gl/Gl.h"

namespace vyr {

class HostGlState {
public:
    // Units whose sampler objects are cleared while the plugin samples its
    // textures (every unit a pass of the plugin binds lies below this).
    static constexpr int kUnits = 16;

    // Reads the host's state; call once at the start of a frame.
    void Capture();
    // The framebuffer the host draws into (its read framebuffer may differ).
    GLuint DrawFramebuffer() const { return drawFbo_; }
    // Blending, scissor, depth, stencil and culling off, every colour channel
    // writable, sRGB writes off, no sampler objects: for the plugin's targets.
    void UseOwnState();
    // The host's blending back for the final draw into its framebuffer; the
    // rest stays clean so the effect is drawn whole and read with its own
    // filtering.
    void UseHostBlending();
    // Everything as it was found, sampler objects and both framebuffer
    // bindings included.
    void Restore();

private:
    enum Cap { kBlend, kScissor, kDepth, kStencil, kCull, kSrgb, kCapCount };
    GLboolean enabled_[kCapCount] = {};
    GLboolean colourMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // Passes bind their targets for drawing and reading alike; the host's two
    // bindings are put back one by one.
    GLuint drawFbo_ = 0, readFbo_ = 0;
    GLuint samplers_[kUnits] = {};
    bool anySampler_ = false;
    bool hostClean_ = true;  // the host's state already equals the clean one
};

}  // namespace vyr
