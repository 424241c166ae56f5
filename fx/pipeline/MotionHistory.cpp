// The motion reveal's history: a map of where the body moved, at the
// stabilisation size, with a 3 x 3 majority vote against keying noise and a
// trail that decays at a per-second rate independent of the frame rate.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"

void FXBase::RunMotionHistory(Frame& f) {
    {
        vyr::gl::Shader& history = Program(vyr::ProgramId::kHistory);
        auto pass = Pass(revealPair_.Other(), history, f);
        pass.Texture(0, "curTex", stabPair_.Newest().Texture());
        pass.Texture(1, "prevTex", stabPair_.Other().Texture());
        pass.Texture(2, "histTex", revealPair_.Newest().Texture());
        history.Set("thr", 0.14f - 0.11f * f.plan.motionSens);
        history.Set("decay", vyr::DecayPerFrame(f.plan.motionDecay, f.plan.fieldStep));
        // Silent until the stabilised pair holds two real frames.
        history.Set("stageSize", float(stabWidth_), float(stabHeight_));
        history.Set("warm", carry_.history.count <= 0 && carry_.stab.count <= 0 ? 1.0f : 0.0f);
        pass.Draw();
    }
    revealPair_.Flip();
    carry_.history.Ran();
}
