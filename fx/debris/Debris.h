// Debris: up to 96 pieces of the finished picture that break away from moving
// limbs, fly, fall or rise by a material's rules, collide with the body, the
// floor and the frame sides, and fade. Simulated and drawn on the GPU: each
// piece's state lives in one texel of four 96 x 1 float targets.
#pragma once

#include "fx/pipeline/ScratchPool.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"

namespace vyr {

// What one debris step needs from the frame.
struct DebrisFrame {
    GLuint hostFbo = 0;
    GLint hostViewport[4] = {0, 0, 0, 0};
    GLuint maskField = 0;    // this frame's mask field
    GLuint physField = 0;    // this frame's body physics field
    GLuint motionField = 0;  // 0 when the effect has no motion field
    float dt = 1.0f / 60.0f;
    float amount = 0.0f;    // "Debris"
    float inertia = 1.0f;   // "Inertia"
    float collide = 1.0f;   // "Collide"
    float ground = 1.0f;    // "Ground"
    int material = 0;       // "Material" index, rounded
    int defaultMaterial = 0;
};

class Debris {
public:
    // Makes everything a debris frame needs at render size w x h: the programs
    // (once; a failure keeps debris off until Clean), the shared capture target
    // and the ten state and atlas targets. False: no debris this frame.
    bool Prepare(int w, int h);

    // The target the main pass draws into in a debris frame.
    const gl::RenderTarget* Capture() const { return captureSlot_.Target(); }

    // Advances the pieces, captures newborn pieces' pictures and draws effect
    // and pieces into the host framebuffer with the host viewport.
    void Step(const DebrisFrame& frame, const gl::ScreenQuad& quad);

    // Frees every GL object; pieces start dead on the next context.
    void Clean();

private:
    ScratchSlot captureSlot_;
    int captureWidth_ = 0, captureHeight_ = 0;
};

}  // namespace vyr
