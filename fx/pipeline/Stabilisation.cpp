// Input stabilisation: keyed video flickers at the silhouette, so the
// input's alpha is steadied over time before any pass reads it. Small alpha
// changes move part of the way per frame; large ones (a person entering or
// leaving) are taken at once. Colour always comes from the current frame
// except where it is almost transparent, so fading edges keep their colour.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"

namespace {
int TextureSide(uint32_t allocated) { return int(std::min<uint32_t>(std::max<uint32_t>(1u, allocated), 1u << 16)); }
}  // namespace

void FXBase::ClearPair(vyr::TargetPair& pair, const Frame& f) {
    pair.t[0].ClearToTransparent();
    pair.t[1].ClearToTransparent();
    glBindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
}

void FXBase::RunStabilisation(Frame& f) {
    if (!stabRanLastFrame_) {
        stabWarm_.Restart();
        historyWarm_.Restart();
    }
    if (f.reveal && !historyRanLastFrame_) historyWarm_.Restart();
    stabRanLastFrame_ = true;
    historyRanLastFrame_ = f.reveal;

    int w = TextureSide(f.input->HardwareWidth), h = TextureSide(f.input->HardwareHeight);
    if (f.scale < 0.999) {
        w = std::min(w, f.renderWidth);
        h = std::min(h, f.renderHeight);
    }

    if (w != stabWidth_ || h != stabHeight_ || !stabPair_.t[0].Exists()) {
        stabPair_.t[0].Release();
        const bool first = stabPair_.t[0].Create(w, h, GL_RGBA8);
        stabPair_.t[1].Release();
        const bool second = first && stabPair_.t[1].Create(w, h, GL_RGBA8);
        revealPair_.Release();
        stabWidth_ = w;
        stabHeight_ = h;
        stabWarm_.Restart();
        historyWarm_.Restart();
        if (!second) {
            stabPair_.Release();  // the next frame tries again
            return;
        }
        // Cleared, not left as the driver hands them out: the first pass takes
        // its colour from the previous target where the input is transparent.
        ClearPair(stabPair_, f);
    }

    bool history = false;
    if (f.reveal) {
        if (historyProgram_.IsReady() && !revealPair_.t[0].Exists()) {
            if (revealPair_.t[0].Create(w, h, GL_RGBA8) && revealPair_.t[1].Create(w, h, GL_RGBA8)) {
                // The trail term of the history is not gated by the warm-up:
                // whatever a new target held would show as a fading trail.
                ClearPair(revealPair_, f);
                historyWarm_.Restart();
            } else {
                revealPair_.Release();
                historyWarm_.Restart();
            }
        }
        history = historyProgram_.IsReady() && revealPair_.t[0].Exists() && revealPair_.t[1].Exists();
    }

    {
        // At the input's own size every read falls on a texel centre.
        const bool sameSize = w == int(f.input->HardwareWidth) && h == int(f.input->HardwareHeight);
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

    if (history) RunMotionHistory(f);
}
