// The body physics field: optical flow of the mask field gives a per-texel
// body velocity, and the body's acceleration drives a damped spring whose
// displacement lets the effect lag behind and overshoot the body. One program
// runs twice because each pass can write only one result: the first stores
// the spring velocity, the second the body velocity and displacement. Before
// it, a small pass differentiates the signal once per texel, which spares the
// flow window five of its six reads per position. And before the physics
// pass, two small ones mark the field's 8 x 8 cells within the window's
// reach of any signal: elsewhere every read of the window would be 0, so the
// pass skips them (physics.glsl).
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
    if (!physicsEverywhere_) {
        {
            auto pass = Pass(physCells_, Program(vyr::ProgramId::kPhysicsCells), f);
            pass.Texture(0, "fieldTex", fieldPair_.Newest().Texture());
            pass.Texture(2, "physVTex", spring_[i].Texture());
            pass.Draw();
        }
        auto pass = Pass(physReach_, Program(vyr::ProgramId::kPhysicsReach), f);
        pass.Texture(0, "cellTex", physCells_.Texture());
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
                            f.hostFbo);
        pass.Texture(0, "fieldTex", fieldPair_.Newest().Texture());
        pass.Texture(1, "physTex", phys_[i].Texture());
        pass.Texture(2, "physVTex", spring_[i].Texture());
        pass.Texture(3, "gradTex", physGrad_.Texture());
        pass.Texture(4, "reachTex", physReach_.Texture());
        physics.Set("everywhere", physicsEverywhere_ ? 1.0f : 0.0f);
        physics.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
        physics.Set("dt", timeline_.frameDt);
        physics.Set("warm", carry_.physics.Warm());
        physics.Set("inertia", f.inertia);
        physics.Set("stage", float(stage));
        pass.Draw();
    }
    physIndex_ ^= 1;
    carry_.physics.Ran();
}
