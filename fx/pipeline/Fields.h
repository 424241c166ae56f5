// The fields every effect reads, at field size (kFieldWidth texels wide, the
// viewport's aspect): the mask field and, where the effect has motion
// parameters, the motion field (MaskField.cpp); the mask field's slopes
// (FieldSlopes.cpp); the body physics with its spring (BodyPhysics.cpp); and
// the big-output inertia low-pass (InertiaLowPass.cpp). The targets are made
// in FieldTargets.cpp.
//
// A unit that owns its targets and what it carries from frame to frame: the
// ping-pong pairs and the warm-ups of its three temporal stages (a fresh
// stage ignores its history for two runs).
//
// Usage, one frame:
//   fields.Configure(motion, inertia);            // once, from the effect's switches
//   ok = fields.Prepare(height, hostFbo, &anew);  // the plan; anew: every field starts afresh
//   fields.RunMask(pass, pipelines, mask);
//   fields.RunSlopes(pass, slopes, oneAtATime);   // frames with the volume looks
//   fields.RunPhysics(pass, physics, dt, inertia);
//   fields.RunInertia(pass, pipeline, aspYX);     // big outputs
//   Fields::Output out = fields.Out();            // what the later passes read
// fields.Forget() when frames are forgotten (its targets kept, cleared),
// fields.Release() when GL is released.
#pragma once

#include "fx/pipeline/PassKit.h"
#include "platform/gl/RenderTarget.h"

namespace vyr {

class Fields {
public:
    Fields();
    ~Fields();
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    // The effect's switches: a motion field beside the mask, and the
    // inertia low-pass's target.
    void Configure(bool motion, bool inertia) {
        motion_ = motion;
        inertia_ = inertia;
    }

    // The targets for a field of this height; made anew (every temporal
    // field restarting, *madeAnew set) when the height changes. False: they
    // could not be had.
    bool Prepare(int height, GLuint hostFbo, bool* madeAnew);

    // The mask pass's pipelines (the one with the motion field where the
    // effect has it) and what it reads this frame.
    struct MaskPipelines {
        const Pipeline& mask;
        const Pipeline& blurHorizontal;
        const Pipeline& blurVertical;
        const Pipeline& smooth;
    };
    struct MaskInputs {
        GLuint stageInput = 0;
        float maxU = 1.0f, maxV = 1.0f;
        float maskMode = 0.0f, lumaKey = 0.12f;
        float smoothRate = 1.0f;  // the temporal smoothing's rate (1: takes the new field)
        float motionSens = 0.6f, motionDecay = 0.9f;  // the motion field's, its decay per frame
    };
    void RunMask(const PassContext& pass, const MaskPipelines& pipelines, const MaskInputs& in);
    // The slopes, in one pass where the driver takes both targets on one
    // framebuffer (unless oneAtATime), else one each.
    struct SlopesPipelines {
        const Pipeline& both;
        const Pipeline& first;   // alone
        const Pipeline& second;  // alone
    };
    void RunSlopes(const PassContext& pass, const SlopesPipelines& pipelines, bool oneAtATime);
    // The gradients, then the spring and the body in one pass where the
    // driver takes both on one framebuffer, else one each.
    struct PhysicsPipelines {
        const Pipeline& gradients;
        const Pipeline& both;
        const Pipeline& one;
    };
    void RunPhysics(const PassContext& pass, const PhysicsPipelines& pipelines, float dt, float inertia);
    // aspYX: the main program's resolution.y / resolution.x.
    void RunInertia(const PassContext& pass, const Pipeline& pipeline, float aspYX);
    bool InertiaExists() const { return inertiaTarget_.Exists(); }

    // The newest of each, for the passes after.
    struct Output {
        GLuint mask = 0, motion = 0;  // motion: 0 without a motion field
        GLuint slopes = 0, maskSlopes = 0;
        GLuint phys = 0, spring = 0, inertia = 0;
        int width = 0, height = 0;
        float texel[2] = {0.0f, 0.0f};  // 1 / width, 1 / height
    };
    Output Out() const;

    // Its targets cleared and its carry fresh.
    void Forget();
    void Release();

private:
    void ReleaseFramebuffers();  // maskMotion_, physBoth_ and slopesBoth_

    bool motion_ = false, inertia_ = false;
    int width_ = 0, height_ = 0;
    gl::RenderTarget raw_, blur_, inertiaTarget_;
    TargetPair field_, motionPair_;
    // Framebuffers with raw_ and motionPair_.t[k] both attached: the mask
    // pass writes the motion field beside the raw mask.
    GLuint maskMotion_[2] = {0, 0};
    // The newest field's slopes and a framebuffer with both attached (0:
    // unavailable, two passes instead).
    gl::RenderTarget slopes_, maskSlopes_;
    GLuint slopesBoth_ = 0;
    // phys_ and spring_ share one index.
    gl::RenderTarget phys_[2], spring_[2];
    // Framebuffers with spring_[k] and phys_[k] both attached, so one physics
    // pass writes the pair (0: unavailable, two passes instead).
    GLuint physBoth_[2] = {0, 0};
    // This frame's signal gradient and change per field texel (RGBA32F),
    // which the physics pass samples across its flow window.
    gl::RenderTarget physGrad_;
    int physIndex_ = 0;
    WarmUp fieldWarm_, motionWarm_, physicsWarm_;
};

}  // namespace vyr
