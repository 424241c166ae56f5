// The mask field: where the person is, at 480 pixels wide. A 2 x 2
// supersampled mask and luma, a small and a large separable blur, then a
// temporal smoothing that damps keying flicker but takes real changes at once.
#include <algorithm>

#include "fx/FXBase.h"

void FXBase::RunMaskField(Frame& f) {
    const float tx = 1.0f / float(fieldWidth_), ty = FieldTexelY();
    {
        vyr::gl::Shader& mask = Program(vyr::ProgramId::kMask);
        auto pass = Pass(fieldRaw_, mask, f);
        pass.Texture(0, "inputTexture", f.stageInput);
        mask.Set("maxUV", f.maxU, f.maxV);
        mask.Set("fieldTexel", tx, ty);
        mask.Set("maskMode", f.maskMode);
        // Far outside 0..1 the key's soft band collapses in float precision;
        // beyond -1..2 every key already means "all" or "nothing".
        mask.Set("lumaKey", std::clamp(f.lumaKey, -1.0f, 2.0f));
        pass.Draw();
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
        smooth.Set("amin", f.edgeSmooth > 0.001f ? f.amin : 1.0f);
        smooth.Set("warm", carry_.field.Warm());
        pass.Draw();
    }
    fieldPair_.Flip();
    carry_.field.Ran();
}
