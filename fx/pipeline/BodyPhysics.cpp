// The body physics field: optical flow of the mask field gives a per-texel
// body velocity, and the body's acceleration drives a damped spring whose
// displacement lets the effect lag behind and overshoot the body. One program
// runs twice because each pass can write only one result: the first stores
// the spring velocity, the second the body velocity and displacement. Before
// it, a small pass differentiates the signal once per texel, which spares the
// flow window five of its six reads per position.
#include "fx/pipeline/Fields.h"

namespace vyr {

void Fields::RunPhysics(const PassContext& ctx, const PhysicsPipelines& pipelines, float dt, float inertia) {
    const int i = physIndex_;
    const float tx = 1.0f / float(width_), ty = 1.0f / float(height_);
    {
        auto pass = ctx.Pass(physGrad_, pipelines.gradients);
        gl::Shader& gradients = pass.Program();
        pass.Texture(0, "fieldTex", field_.Newest().Texture());
        pass.Texture(2, "physVTex", spring_[i].Texture());
        gradients.Set("fieldTexel", tx, ty);
        pass.Draw();
    }
    gl::RenderTarget* targets[2] = {&spring_[i ^ 1], &phys_[i ^ 1]};
    // Both stages compute the same step; with both targets on one framebuffer
    // a single pass stores the pair and the work is done once.
    const GLuint both = physBoth_[i ^ 1];
    const int stages = both ? 1 : 2;
    for (int stage = 0; stage < stages; ++stage) {
        PassScope pass(both ? both : targets[stage]->Fbo(), width_, height_, both ? pipelines.both : pipelines.one,
                       ctx);
        gl::Shader& physics = pass.Program();
        pass.Texture(0, "fieldTex", field_.Newest().Texture());
        pass.Texture(1, "physTex", phys_[i].Texture());
        pass.Texture(2, "physVTex", spring_[i].Texture());
        pass.Texture(3, "gradTex", physGrad_.Texture());
        physics.Set("fieldTexel", tx, ty);
        physics.Set("dt", dt);
        physics.Set("warm", physicsWarm_.Warm());
        physics.Set("inertia", inertia);
        physics.Set("stage", float(stage));
        pass.Draw();
    }
    physIndex_ ^= 1;
    physicsWarm_.Ran();
}

}  // namespace vyr
