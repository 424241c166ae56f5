// Memory an effect can ask for: echo history (past frames of the input, taken
// at an interval), a pre pass (the smooth, costly part of the effect drawn
// once per frame at a smaller size) and state passes (the effect's own
// ping-pong memory carried from frame to frame).
#include <algorithm>
#include <cmath>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"
#include "fx/pipeline/MemorySizes.h"
#include "platform/gl/ScopedBindings.h"
#include "plugin/ParamUniforms.h"

namespace {
// Unit 0 is left to the input texture. kEchoUnit is the first of four units in a row, 9 to 12, so
// no other texture may be given those while the echoes are bound.
enum Unit : unsigned { kMaskUnit = 1, kMotionUnit = 3, kPreUnit = 4, kPhysUnit = 5, kStateUnit = 8, kEchoUnit = 9 };
}  // namespace

// Keeps the last echoCount captures in a ring. echoWrite_ is the slot to be overwritten next,
// which is also the oldest one, and captureTimes_ holds the host time of each slot for the ages
// sent to the main pass.
void FXBase::RunEchoCapture(Frame& f) {
    const int n = echoCount;
    int w, h;
    vyr::EchoOrStateSize(f.viewportWidth, f.viewportHeight, echoScale, w, h);

    bool fresh = false;
    if (w != echoWidth_ || h != echoHeight_ || !echoTargets_[0].Exists()) {
        for (auto& t : echoTargets_) t.Release();
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) ok = echoTargets_[i].Create(w, h, GL_RGBA8);
        // After a failed creation the zero size ends this call below and keeps the main pass off
        // the echoes. It also differs from the wanted size, at least 8, so the next call tries
        // again.
        echoWidth_ = ok ? w : 0;
        echoHeight_ = ok ? h : 0;
        fresh = true;
    }

    const double now = GetHostTime();
    // After a pause (or a jump back) the history is refilled with the current
    // frame; so is it when the host sends no usable time, which is not kept
    // as the last capture (a NaN there would never let a capture come due).
    const bool timeValid = std::isfinite(now);
    // The NaN test has to stand by itself, since each comparison with a NaN is false and would not
    // force a refill.
    const bool forced =
        fresh || !timeValid || lastCapture_ < 0.0 || now < lastCapture_ || now - lastCapture_ > 1.5;
    const auto delay = GetParam("Delay");
    // A Delay parameter, where there is one, takes the place of echoInterval; the floor of 0.02
    // seconds applies to it alone.
    const float interval = delay ? std::max(0.02f, delay->GetValue()) : echoInterval;
    if (echoWidth_ <= 0 || !(forced || now - lastCapture_ >= double(interval))) return;

    auto capture = [&](int i) {
        auto pass = Pass(echoTargets_[i], copyProgram_, f);
        pass.Texture(0, "inputTexture", f.stageInput);
        copyProgram_.Set("maxUV", f.maxU, f.maxV);
        pass.Draw();
        captureTimes_[i] = now;
    };
    // A refill gives each slot the same frame and time, so a reader going back through the ring
    // finds no older picture. Otherwise only the oldest slot is replaced: with n = 4 and
    // echoWrite_ = 3, slot 3 is drawn and the next write goes to 0.
    if (forced) {
        for (int i = 0; i < n; ++i) capture(i);
        echoWrite_ = 0;
    } else {
        capture(echoWrite_);
        echoWrite_ = (echoWrite_ + 1) % n;
    }
    // The -1 makes the next call refill the ring as well, whatever time it gets.
    lastCapture_ = timeValid ? now : -1.0;
    RestoreHostViewport(f);
}

void FXBase::RunPrePass(Frame& f) {
    int w, h;
    if (preFixedWidth > 0) {
        w = preFixedWidth;
        h = preFixedHeight;
    } else {
        vyr::PreSize(f.renderWidth, f.renderHeight, preScale, prePixelBudget, w, h);
    }
    if (w != preWidth_ || h != preHeight_ || !preTarget_.Exists()) {
        preTarget_.Release();
        // On failure the zero sizes make the state passes and the main pass go without preTex, and
        // the next call tries to create the target again.
        if (!preTarget_.Create(w, h, preFixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F)) {
            preWidth_ = preHeight_ = 0;
            return;
        }
        preWidth_ = w;
        preHeight_ = h;
    }

    auto pass = Pass(preTarget_, preProgram_, f);
    SendDefaultUniforms(preProgram_);
    SendParams(preProgram_);
    // This is the size the effect is rendered at, not the size of this target, which goes out
    // through preTexel.
    preProgram_.Set("resolution", float(f.renderWidth), float(f.renderHeight));
    pass.Texture(0, "inputTexture", f.stageInput);
    preProgram_.Set("maxUV", f.maxU, f.maxV);
    pass.Texture(kMaskUnit, "maskField", fieldPair_.Newest().Texture());
    preProgram_.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
    preProgram_.Set("beatClock", vyr::ShaderSafe(barCount_ + BarPhase()));  // read, not advanced: the main pass counts bars
    preProgram_.Set("preTexel", 1.0f / float(w), 1.0f / float(h));
    if (motionParams) pass.Texture(kMotionUnit, "motionField", motionPair_.Newest().Texture());
    pass.Texture(kPhysUnit, "physField", phys_[physIndex_].Texture());
    pass.Draw();
    RestoreHostViewport(f);
}

void FXBase::RunStatePasses(Frame& f) {
    const int vw = f.viewportWidth, vh = f.viewportHeight;
    int w, h;
    vyr::EchoOrStateSize(vw, vh, stateScale, w, h);
    bool fresh = false;
    if (w != stateWidth_ || h != stateHeight_ || !statePair_.t[0].Exists()) {
        statePair_.Release();
        const bool ok = statePair_.t[0].Create(w, h, GL_RGBA16F) && statePair_.t[1].Create(w, h, GL_RGBA16F);
        // The pair is kept whole or not at all, as each iteration needs one target to read and one
        // to write.
        if (!ok) statePair_.Release();
        stateWidth_ = ok ? w : 0;
        stateHeight_ = ok ? h : 0;
        fresh = ok;
    }

    const double now = GetHostTime();
    const double elapsed = now - lastStateTime_;
    const bool timeValid = std::isfinite(now);
    // Both targets are cleared because the first iteration reads one and the second iteration
    // reads the other.
    if (fresh || !timeValid || lastStateTime_ < 0.0 || elapsed < 0.0 || elapsed > 1.0) {
        // A new pair, a pause, a jump or no usable host time: the memory
        // starts empty.
        stateDt_ = 1.0f / 60.0f;
        if (stateWidth_ > 0) {
            statePair_.t[0].ClearToTransparent();
            statePair_.t[1].ClearToTransparent();
            glBindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
        }
    } else {
        // A short stall is slowed down rather than stepped in full: 0.5 seconds between frames
        // gives 1/15, while more than 1 second has already taken the branch above. Two calls at
        // the same time give 1/240.
        stateDt_ = std::clamp(float(elapsed), 1.0f / 240.0f, 1.0f / 15.0f);
    }
    lastStateTime_ = timeValid ? now : -1.0;
    if (stateWidth_ <= 0) return;

    // Each iteration gets the full stateDt, not a share of it, so more iterations move the state
    // further per frame. A shader can tell them apart by stateIter.
    for (int k = 0; k < stateIterations; ++k) {
        {
            // The inner block ends the pass before the flip, so the texture it read is unbound
            // before the next iteration draws into it.
            auto pass = Pass(statePair_.Other(), stateProgram_, f);
            stateProgram_.Set("stateIter", k);
            SendDefaultUniforms(stateProgram_);
            SendParams(stateProgram_);
            stateProgram_.Set("resolution", float(vw), float(vh));
            pass.Texture(0, "inputTexture", f.stageInput);
            stateProgram_.Set("maxUV", f.maxU, f.maxV);
            pass.Texture(kMaskUnit, "maskField", fieldPair_.Newest().Texture());
            stateProgram_.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
            stateProgram_.Set("beatClock", vyr::ShaderSafe(barCount_ + BarPhase()));
            pass.Texture(kStateUnit, "stateTex", statePair_.Newest().Texture());
            stateProgram_.Set("stateTexel", 1.0f / float(w), 1.0f / float(h));
            stateProgram_.Set("stateDt", stateDt_);
            if (motionParams) pass.Texture(kMotionUnit, "motionField", motionPair_.Newest().Texture());
            pass.Texture(kPhysUnit, "physField", phys_[physIndex_].Texture());
            // This frame's pre result is read only if RunPrePass ran before this method; otherwise
            // the target still holds an earlier one.
            if (usesPre && preWidth_ > 0) {
                pass.Texture(kPreUnit, "preTex", preTarget_.Texture());
                stateProgram_.Set("preTexel", 1.0f / float(preWidth_), 1.0f / float(preHeight_));
            }
            pass.Draw();
        }
        // After the flip Newest() is the target just drawn, for the next iteration and then for
        // the main pass.
        statePair_.Flip();
    }
    RestoreHostViewport(f);
}

unsigned FXBase::BindMemoryForMain(Frame& f, vyr::gl::Shader& main) {
    unsigned bound = 0;
    auto bind = [&](unsigned unit, const char* sampler, GLuint texture) {
        vyr::gl::BindTexture(unit, texture);
        main.SetSampler(sampler, int(unit));
        // The four echoes alone give bits 9 to 12, 0x1E00; the state texture adds 0x100.
        bound |= 1u << unit;
    };
    if (echoCount > 0 && echoWidth_ > 0) {
        static const char* const kNames[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
        const int n = echoCount;
        const double now = GetHostTime();
        float age[4];
        for (int i = 0; i < 4; ++i) {
            // Newest first; with fewer than four, the higher names repeat the oldest.
            const int index = ((echoWrite_ - 1 - std::min(i, n - 1)) % n + n) % n;
            bind(kEchoUnit + unsigned(i), kNames[i], echoTargets_[index].Texture());
            const double a = now - captureTimes_[index];
            age[i] = a > 0.0 ? float(a) : 0.0f;
        }
        main.Set("echoAge", age[0], age[1], age[2], age[3]);
        // Tells the shader how many of the four echoes are distinct slots.
        main.Set("echoCount", n);
    }
    if (usesState && stateWidth_ > 0) {
        bind(kStateUnit, "stateTex", statePair_.Newest().Texture());
        main.Set("stateTexel", 1.0f / float(stateWidth_), 1.0f / float(stateHeight_));
        main.Set("stateDt", stateDt_);
    }
    if (usesPre && preWidth_ > 0) {
        bind(kPreUnit, "preTex", preTarget_.Texture());
        main.Set("preTexel", 1.0f / float(preWidth_), 1.0f / float(preHeight_));
    }
    return bound;
}
