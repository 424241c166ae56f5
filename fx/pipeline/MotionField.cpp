// Where the body moves: a low-resolution map of luma change with a fading,
// spreading trail, decaying at a per-second rate independent of the frame
// rate. (The motion reveal's finer map is MotionHistory.cpp.)
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"

void FXBase::RunMotionField(Frame& f) {
    vyr::gl::Shader& motion = Program(vyr::ProgramId::kMotion);
    auto pass = Pass(motionPair_.Other(), motion, f);
    pass.Texture(0, "inputTexture", f.stageInput);
    pass.Texture(1, "prevTex", motionPair_.Newest().Texture());
    motion.Set("maxUV", f.maxU, f.maxV);
    motion.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
    // Beyond 0..1 the threshold band would turn around (undefined smoothstep).
    motion.Set("sens", std::clamp(ParamValue("Motion_Sens", 0.5f), 0.0f, 1.0f));
    motion.Set("decay", vyr::DecayPerFrame(ParamValue("Motion_Decay", 0.9f), timeline_.frameDt));
    motion.Set("warm", carry_.motion.Warm());
    pass.Draw();
    motionPair_.Flip();
    carry_.motion.Ran();
}
