// The mask field: where the person is, at 480 pixels wide. A 2 x 2
// supersampled mask and luma, a small and a large separable blur, then a
// temporal smoothing that damps keying flicker but takes real changes at once.
#include <algorithm>

#include "fx/FXBase.h"

void FXBase::RunMaskField(Frame& f) {
    const float tx = 1.0f / float(fieldWidth_), ty = FieldTexelY();
    {
        auto pass = Pass(fieldRaw_, maskProgram_, f);
        pass.Texture(0, "inputTexture", f.stageInput);
        maskProgram_.Set("maxUV", f.maxU, f.maxV);
        maskProgram_.Set("fieldTexel", tx, ty);
        maskProgram_.Set("maskMode", f.maskMode);
        // Far outside 0..1 the key's soft band collapses in float precision;
        // beyond -1..2 every key already means "all" or "nothing".
        maskProgram_.Set("lumaKey", std::clamp(f.lumaKey, -1.0f, 2.0f));
        pass.Draw();
    }
    {
        auto pass = Pass(fieldBlur_, blurProgram_, f);
        pass.Texture(0, "src", fieldRaw_.Texture());
        blurProgram_.Set("dir", tx, 0.0f);
        blurProgram_.Set("passIndex", 0.0f);
        pass.Draw();
    }
    {
        auto pass = Pass(fieldRaw_, blurProgram_, f);
        pass.Texture(0, "src", fieldBlur_.Texture());
        blurProgram_.Set("dir", 0.0f, ty);
        blurProgram_.Set("passIndex", 1.0f);
        pass.Draw();
    }
    {
        auto pass = Pass(fieldPair_.Other(), smoothProgram_, f);
        pass.Texture(0, "curTex", fieldRaw_.Texture());
        pass.Texture(1, "prevTex", fieldPair_.Newest().Texture());
        smoothProgram_.Set("amin", f.edgeSmooth > 0.001f ? f.amin : 1.0f);
        smoothProgram_.Set("warm", fieldWarm_.Warm());
        pass.Draw();
    }
    fieldPair_.Flip();
    fieldWarm_.Ran();
}
