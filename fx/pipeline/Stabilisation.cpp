// Input stabilisation: keyed video flickers at the silhouette, so the
// input's alpha is steadied over time before any pass reads it. Small alpha
// changes move part of the way per frame; large ones (a person entering or
// leaving) are taken at once. Colour always comes from the current frame
// except where it is almost transparent, so fading edges keep their colour.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"

void FXBase::RunStabilisation(Frame& f) {
    // The targets were made by the plan (PrepareStabilisationTargets), which
    // restarts the warm-ups of a new pair.
    if (!stabRanLastFrame_) {
        stabWarm_.Restart();
        historyWarm_.Restart();
    }
    if (f.reveal && !historyRanLastFrame_) historyWarm_.Restart();
    stabRanLastFrame_ = true;
    historyRanLastFrame_ = f.reveal;

    {
        // At the input's own size every read falls on a texel centre.
        const bool sameSize = stabWidth_ == int(f.input->HardwareWidth) && stabHeight_ == int(f.input->HardwareHeight);
        vyr::gl::Shader& program = sameSize ? stabiliseSameSizeProgram_ : stabiliseProgram_;
        auto pass = Pass(stabPair_.Other(), program, f);
        pass.Texture(0, "inputTexture", f.input->Handle);
        pass.Texture(1, "prevTex", stabPair_.Newest().Texture());
        program.Set("amin", f.amin);
        program.Set("warm", stabWarm_.Warm());
        pass.Draw();
    }
    stabPair_.Flip();
    stabWarm_.Ran();
    f.stageInput = stabPair_.Newest().Texture();
    stabRanThisFrame_ = true;

    if (f.reveal) RunMotionHistory(f);
}
