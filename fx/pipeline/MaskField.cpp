// The mask field: where the person is, at 480 pixels wide. A 2 x 2
// supersampled mask and luma, a small and a large separable blur, then a
// temporal smoothing that damps keying flicker but takes real changes at once.
//
// Where the effect has motion parameters, the mask pass also writes the
// motion field: a low-resolution map of luma change with a fading,
// spreading trail, decaying at a per-second rate independent of the frame
// rate (the motion reveal's finer map is Stabilisation.h's).
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"

void FXBase::RunMaskField(Frame& f) {
    const float tx = 1.0f / float(fieldWidth_), ty = FieldTexelY();
    {
        vyr::gl::Shader& mask = Program(motionParams ? vyr::ProgramId::kMaskMotion : vyr::ProgramId::kMask);
        const GLuint fbo = motionParams ? maskMotion_[motionPair_.index ^ 1] : fieldRaw_.Fbo();
        vyr::PassScope pass(fbo, fieldWidth_, fieldHeight_, mask, Quad(), f.plan.hostFbo);
        pass.Texture(0, "inputTexture", f.stageInput);
        if (motionParams) {
            pass.Texture(1, "prevTex", motionPair_.Newest().Texture());
            // Beyond 0..1 the threshold band would turn around (undefined smoothstep).
            mask.Set("sens", f.plan.motionSens);
            mask.Set("decay", vyr::DecayPerFrame(f.plan.motionDecay, f.plan.fieldStep));
            mask.Set("warm", carry_.motion.Warm());
        }
        mask.Set("maxUV", f.plan.maxU, f.plan.maxV);
        mask.Set("fieldTexel", tx, ty);
        mask.Set("maskMode", f.plan.maskMode);
        // Far outside 0..1 the key's soft band collapses in float precision;
        // beyond -1..2 every key already means "all" or "nothing".
        mask.Set("lumaKey", std::clamp(f.plan.lumaKey, -1.0f, 2.0f));
        pass.Draw();
    }
    if (motionParams) {
        motionPair_.Flip();
        carry_.motion.Ran();
    }
    {
        vyr::gl::Shader& blur = Program(vyr::ProgramId::kBlurHorizontal);
        auto pass = Pass(fieldBlur_, blur, f);
        pass.Texture(0, "src", fieldRaw_.Texture());
        blur.Set("dir", tx, 0.0f);
        pass.Draw();
    }
    {
        vyr::gl::Shader& blur = Program(vyr::ProgramId::kBlurVertical);
        auto pass = Pass(fieldRaw_, blur, f);
        pass.Texture(0, "src", fieldBlur_.Texture());
        blur.Set("dir", 0.0f, ty);
        pass.Draw();
    }
    {
        vyr::gl::Shader& smooth = Program(vyr::ProgramId::kSmooth);
        auto pass = Pass(fieldPair_.Other(), smooth, f);
        pass.Texture(0, "curTex", fieldRaw_.Texture());
        pass.Texture(1, "prevTex", fieldPair_.Newest().Texture());
        smooth.Set("amin", f.plan.edgeSmooth > 0.001f ? f.plan.amin : 1.0f);
        smooth.Set("warm", carry_.field.Warm());
        pass.Draw();
    }
    fieldPair_.Flip();
    carry_.field.Ran();
}
