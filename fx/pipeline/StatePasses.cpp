// State passes, for effects that ask for them (EnableState): the effect's
// own ping-pong memory carried from frame to frame, at a fraction of the
// announced viewport, run a number of times per frame.
#include <algorithm>
#include <cmath>

#include "fx/FXBase.h"
#include "fx/pipeline/MemorySizes.h"
#include "fx/pipeline/TextureUnits.h"
#include "plugin/ParamUniforms.h"

void FXBase::RunStatePasses(Frame& f) {
    const int vw = f.plan.viewportWidth, vh = f.plan.viewportHeight;
    const int w = stateWidth_, h = stateHeight_;
    const bool fresh = f.plan.stateFresh;

    const double now = f.plan.hostTime;
    const double elapsed = now - carry_.lastStateTime;
    const bool timeValid = std::isfinite(now);
    if (fresh || !timeValid || carry_.lastStateTime < 0.0 || elapsed < 0.0 || elapsed > 1.0) {
        // A new pair, a pause, a jump or no usable host time: the memory
        // starts empty.
        carry_.stateDt = 1.0f / 60.0f;
        if (stateWidth_ > 0) {
            statePair_.t[0].ClearToTransparent();
            statePair_.t[1].ClearToTransparent();
            glBindFramebuffer(GL_FRAMEBUFFER, f.plan.hostFbo);
        }
    } else {
        carry_.stateDt = std::clamp(float(elapsed), 1.0f / 240.0f, 1.0f / 15.0f);
    }
    carry_.lastStateTime = timeValid ? now : -1.0;
    if (stateWidth_ <= 0) return;

    vyr::gl::Shader& state = Program(vyr::ProgramId::kState);
    for (int k = 0; k < stateIterations; ++k) {
        {
            auto pass = Pass(statePair_.Other(), state, f);
            state.Set("stateIter", k);
            SendDefaultUniforms(state);
            SendParams(state);
            state.Set("resolution", float(vw), float(vh));
            pass.Texture(vyr::kInputUnit, "inputTexture", f.stageInput);
            state.Set("maxUV", f.plan.maxU, f.plan.maxV);
            pass.Texture(vyr::kMaskUnit, "maskField", fieldPair_.Newest().Texture());
            state.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
            state.Set("beatClock", vyr::ShaderSafe(f.plan.memoryBeatClock));
            pass.Texture(vyr::kStateUnit, "stateTex", statePair_.Newest().Texture());
            state.Set("stateTexel", 1.0f / float(w), 1.0f / float(h));
            state.Set("stateDt", carry_.stateDt);
            if (motionParams) pass.Texture(vyr::kMotionUnit, "motionField", motionPair_.Newest().Texture());
            pass.Texture(vyr::kPhysUnit, "physField", phys_[physIndex_].Texture());
            if (usesPre && preWidth_ > 0) {
                pass.Texture(vyr::kPreUnit, "preTex", preTarget_.Texture());
                state.Set("preTexel", 1.0f / float(preWidth_), 1.0f / float(preHeight_));
            }
            pass.Draw();
        }
        statePair_.Flip();
    }
    RestoreHostViewport(f);
}
