// The body physics field: optical flow of the mask field gives a per-texel
// body velocity, and the body's acceleration drives a damped spring whose
// displacement lets the effect lag behind and overshoot the body. One program
// runs twice because each pass can write only one result: the first stores
// the spring velocity, the second the body velocity and displacement. Before
// it, a small pass differentiates the signal once per texel, which spares the
// flow window five of its six reads per position.
#include "fx/FXBase.h"

void FXBase::RunBodyPhysics(Frame& f) {
    const int i = physIndex_;
    {
        vyr::gl::Shader& gradients = Program(vyr::ProgramId::kPhysicsGradients);
        auto pass = Pass(physGrad_, gradients, f);
        pass.Texture(0, "fieldTex", fieldPair_.Newest().Texture());
        pass.Texture(2, "physVTex", spring_[i].Texture());
        gradients.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
        pass.Draw();
    }
    vyr::gl::RenderTarget* targets[2] = {&spring_[i ^ 1], &phys_[i ^ 1]};
    // Both stages compute the same step; with both targets on one framebuffer
    // a single pass stores the pair and the work is done once.
    const GLuint both = physBoth_[i ^ 1];
    const int stages = both ? 1 : 2;
    vyr::gl::Shader& physics = Program(vyr::ProgramId::kPhysics);
    for (int stage = 0; stage < stages; ++stage) {
        vyr::PassScope pass(both ? both : targets[stage]->Fbo(), fieldWidth_, fieldHeight_, physics, Quad(),
                            f.plan.hostFbo);
        pass.Texture(0, "fieldTex", fieldPair_.Newest().Texture());
        pass.Texture(1, "physTex", phys_[i].Texture());
        pass.Texture(2, "physVTex", spring_[i].Texture());
        pass.Texture(3, "gradTex", physGrad_.Texture());
        physics.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
        physics.Set("dt", f.plan.step);
        physics.Set("warm", carry_.physics.Warm());
        physics.Set("inertia", f.plan.inertia);
        physics.Set("stage", float(stage));
        pass.Draw();
    }
    physIndex_ ^= 1;
    carry_.physics.Ran();
}
