// The mask field: where the person is, at 480 pixels wide. A 2 x 2
// supersampled mask and luma, a small and a large separable blur, then a
// temporal smoothing that damps keying flicker but takes real changes at once.
//
// Where the effect has motion parameters, the mask pass also writes the
// motion field: a low-resolution map of luma change with a fading,
// spreading trail, decaying at a per-second rate independent of the frame
// rate (the motion reveal's finer map is Stabilisation.h's).
#include <algorithm>

#include "fx/pipeline/Fields.h"

namespace vyr {

void Fields::RunMask(const PassContext& ctx, const MaskPipelines& pipelines, const MaskInputs& in) {
    const float tx = 1.0f / float(width_), ty = 1.0f / float(height_);
    {
        const GLuint fbo = motion_ ? maskMotion_[motionPair_.index ^ 1] : raw_.Fbo();
        PassScope pass(fbo, width_, height_, pipelines.mask, ctx);
        gl::Shader& mask = pass.Program();
        pass.Texture(0, "inputTexture", in.stageInput);
        if (motion_) {
            pass.Texture(1, "prevTex", motionPair_.Newest().Texture());
            // Beyond 0..1 the threshold band would turn around (undefined smoothstep).
            mask.Set("sens", in.motionSens);
            mask.Set("decay", in.motionDecay);
            mask.Set("warm", motionWarm_.Warm());
        }
        mask.Set("maxUV", in.maxU, in.maxV);
        mask.Set("fieldTexel", tx, ty);
        mask.Set("maskMode", in.maskMode);
        // Far outside 0..1 the key's soft band collapses in float precision;
        // beyond -1..2 every key already means "all" or "nothing".
        mask.Set("lumaKey", std::clamp(in.lumaKey, -1.0f, 2.0f));
        pass.Draw();
    }
    if (motion_) {
        motionPair_.Flip();
        motionWarm_.Ran();
    }
    {
        auto pass = ctx.Pass(blur_, pipelines.blurHorizontal);
        pass.Texture(0, "src", raw_.Texture());
        pass.Program().Set("dir", tx, 0.0f);
        pass.Draw();
    }
    {
        auto pass = ctx.Pass(raw_, pipelines.blurVertical);
        pass.Texture(0, "src", blur_.Texture());
        pass.Program().Set("dir", 0.0f, ty);
        pass.Draw();
    }
    {
        auto pass = ctx.Pass(field_.Other(), pipelines.smooth);
        pass.Texture(0, "curTex", raw_.Texture());
        pass.Texture(1, "prevTex", field_.Newest().Texture());
        pass.Program().Set("amin", in.smoothRate);
        pass.Program().Set("warm", fieldWarm_.Warm());
        pass.Draw();
    }
    field_.Flip();
    fieldWarm_.Ran();
}

}  // namespace vyr
