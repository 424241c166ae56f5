// Where the body moves. The motion field is a low-resolution map of luma
// change with a fading, spreading trail; the motion history is a finer map at
// the stabilisation size with a 3 x 3 majority vote, used by the motion-only
// reveal. Both decay at a per-second rate independent of the frame rate.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"

void FXBase::RunMotionField(Frame& f) {
    auto pass = Pass(motionPair_.Other(), motionProgram_, f);
    pass.Texture(0, "inputTexture", f.stageInput);
    pass.Texture(1, "prevTex", motionPair_.Newest().Texture());
    motionProgram_.Set("maxUV", f.maxU, f.maxV);
    motionProgram_.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
    // Beyond 0..1 the threshold band would turn around (undefined smoothstep).
    motionProgram_.Set("sens", std::clamp(ParamValue("Motion_Sens", 0.5f), 0.0f, 1.0f));
    motionProgram_.Set("decay", vyr::DecayPerFrame(ParamValue("Motion_Decay", 0.9f), frameDt_));
    motionProgram_.Set("warm", motionWarm_.Warm());
    pass.Draw();
    motionPair_.Flip();
    motionWarm_.Ran();
}

void FXBase::RunMotionHistory(Frame& f) {
    {
        auto pass = Pass(revealPair_.Other(), historyProgram_, f);
        pass.Texture(0, "curTex", stabPair_.Newest().Texture());
        pass.Texture(1, "prevTex", stabPair_.Other().Texture());
        pass.Texture(2, "histTex", revealPair_.Newest().Texture());
        historyProgram_.Set("texel", 1.0f / float(stabWidth_), 1.0f / float(stabHeight_));
        historyProgram_.Set("thr", 0.14f - 0.11f * std::clamp(ParamValue("Motion_Sens", 0.6f), 0.0f, 1.0f));
        historyProgram_.Set("decay", vyr::DecayPerFrame(ParamValue("Motion_Decay", 0.92f), frameDt_));
        // Silent until the stabilised pair holds two real frames.
        historyProgram_.Set("warm", historyWarm_.count <= 0 && stabWarm_.count <= 0 ? 1.0f : 0.0f);
        pass.Draw();
    }
    revealPair_.Flip();
    historyWarm_.Ran();
}
