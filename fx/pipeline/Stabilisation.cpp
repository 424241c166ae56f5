// Input stabilisation: keyed video flickers at the silhouette, so the
// input's alpha is steadied over time before any pass reads it. Small alpha
// changes move part of the way per frame; large ones (a person entering or
// leaving) are taken at once. Colour always comes from the current frame
// except where it is almost transparent, so fading edges keep their colour.
#include "fx/FXBase.h"

void FXBase::RunStabilisation(Frame& f) {
    // The targets were made by the plan (PrepareStabilisationTargets), which
    // restarts the warm-ups of a new pair.
    if (!carry_.stabRanLastFrame) {
        carry_.stab.Restart();
        carry_.history.Restart();
    }
    if (f.plan.reveal && !carry_.historyRanLastFrame) carry_.history.Restart();
    carry_.stabRanLastFrame = true;
    carry_.historyRanLastFrame = f.plan.reveal;

    {
        // At the input's own size every read falls on a texel centre.
        vyr::gl::Shader& program =
            Program(f.plan.stabSameSize ? vyr::ProgramId::kStabiliseSameSize : vyr::ProgramId::kStabilise);
        auto pass = Pass(stabPair_.Other(), program, f);
        pass.Texture(0, "inputTexture", f.plan.input->Handle);
        // The first pass of a pair of a new size has no history yet: the
        // target bound for it still has the previous size (the plan makes it
        // anew in the next frame) and is not read; transparent, as a cleared
        // target would give.
        pass.Texture(1, "prevTex", stabPair_.Newest().Texture());
        program.Set("history", f.plan.stabHistory ? 1.0f : 0.0f);
        program.Set("amin", f.plan.amin);
        program.Set("warm", carry_.stab.Warm());
        pass.Draw();
    }
    stabPair_.Flip();
    carry_.stab.Ran();
    f.stageInput = stabPair_.Newest().Texture();
    f.stabRan = true;

    if (f.plan.reveal) RunMotionHistory(f);
}
