// The pre pass, for effects that ask for it (EnablePre): the smooth, costly
// part of the effect drawn once per frame at a smaller size, for the main
// pass to read.
#include "fx/FXBase.h"
#include "fx/pipeline/MemorySizes.h"
#include "fx/pipeline/TextureUnits.h"
#include "plugin/ParamUniforms.h"

void FXBase::RunPrePass(Frame& f) {
    if (preWidth_ <= 0) return;  // its target could not be made this frame
    const int w = preWidth_, h = preHeight_;

    vyr::gl::Shader& pre = Program(vyr::ProgramId::kPre);
    auto pass = Pass(preTarget_, pre, f);
    SendDefaultUniforms(pre);
    SendParams(pre);
    pre.Set("resolution", float(f.plan.renderWidth), float(f.plan.renderHeight));
    pass.Texture(vyr::kInputUnit, "inputTexture", f.stageInput);
    pre.Set("maxUV", f.plan.maxU, f.plan.maxV);
    pass.Texture(vyr::kMaskUnit, "maskField", fieldPair_.Newest().Texture());
    pre.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
    // Read, not advanced: the main pass counts bars.
    pre.Set("beatClock", vyr::ShaderSafe(f.plan.memoryBeatClock));
    pre.Set("preTexel", 1.0f / float(w), 1.0f / float(h));
    if (motionParams) pass.Texture(vyr::kMotionUnit, "motionField", motionPair_.Newest().Texture());
    pass.Texture(vyr::kPhysUnit, "physField", phys_[physIndex_].Texture());
    pass.Draw();
    RestoreHostViewport(f);
}
