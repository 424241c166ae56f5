#include "fx/pipeline/Stabilisation.h"

namespace vyr {

Stabilisation::Stabilisation() {
    for (int k = 0; k < 2; ++k) {
        pair_.t[k].SetLabel("vyr stabilised input");
        reveal_.t[k].SetLabel("vyr motion history");
    }
}

bool Stabilisation::Prepare(int width, int height, bool both) {
    if (width != width_ || height != height_ || (!pair_.t[0].Exists() && !pair_.t[1].Exists())) {
        reveal_.Release();
        width_ = width;
        height_ = height;
        stab_.Restart();
        history_.Restart();
    }
    auto make = [width, height](gl::RenderTarget& t) {
        if (t.Exists() && t.Width() == width && t.Height() == height) return true;
        // Of the input's size, sampled by every later pass: never a power of
        // two, whatever the host's texture is (Extent).
        if (!t.Ensure(width, height, GL_RGBA8, false, gl::Extent::kNeverPowerOfTwo)) return false;
        // Cleared, not left as the driver hands it out: a pass reading it
        // takes its colour where the input is transparent.
        t.ClearToTransparent();
        return true;
    };
    both = both || !pair_.Newest().Exists();
    if (!make(pair_.Other()) || (both && !make(pair_.Newest()))) {
        pair_.Release();
        return false;
    }
    return true;
}

bool Stabilisation::PrepareReveal() {
    if (reveal_.t[0].Exists() && reveal_.t[1].Exists()) return true;
    history_.Restart();
    constexpr auto kAsStage = gl::Extent::kNeverPowerOfTwo;
    if (!reveal_.t[0].Ensure(width_, height_, GL_RGBA8, false, kAsStage) ||
        !reveal_.t[1].Ensure(width_, height_, GL_RGBA8, false, kAsStage)) {
        reveal_.Release();
        return false;
    }
    reveal_.t[0].ClearToTransparent();
    reveal_.t[1].ClearToTransparent();
    return true;
}

bool Stabilisation::HasHistory() const {
    const gl::RenderTarget& prev = pair_.Newest();
    return prev.Width() == width_ && prev.Height() == height_;
}

GLuint Stabilisation::Run(const PassContext& pass, const Pipeline& pipeline, GLuint hostTexture, bool history,
                          float amin, const Reveal& reveal) {
    if (!ranLastFrame_) {
        stab_.Restart();
        history_.Restart();
    }
    const bool reveals = reveal.pipeline != nullptr;
    if (reveals && !historyRanLastFrame_) history_.Restart();
    ranLastFrame_ = true;
    historyRanLastFrame_ = reveals;
    {
        auto scope = pass.Pass(pair_.Other(), pipeline);
        gl::Shader& program = scope.Program();
        scope.Texture(0, "inputTexture", hostTexture);
        // The first pass of a pair of a new size has no history yet: the
        // target bound for it still has the previous size and is not read;
        // transparent, as a cleared target would give.
        scope.Texture(1, "prevTex", pair_.Newest().Texture());
        program.Set("history", history ? 1.0f : 0.0f);
        program.Set("amin", amin);
        program.Set("warm", stab_.Warm());
        scope.Draw();
    }
    pair_.Flip();
    stab_.Ran();
    if (reveals) DrawHistory(pass, reveal);
    return pair_.Newest().Texture();
}

void Stabilisation::DrawHistory(const PassContext& pass, const Reveal& reveal) {
    {
        auto scope = pass.Pass(reveal_.Other(), *reveal.pipeline);
        gl::Shader& program = scope.Program();
        scope.Texture(0, "curTex", pair_.Newest().Texture());
        scope.Texture(1, "prevTex", pair_.Other().Texture());
        scope.Texture(2, "histTex", reveal_.Newest().Texture());
        program.Set("thr", reveal.threshold);
        program.Set("decay", reveal.decay);
        program.Set("stageSize", float(width_), float(height_));
        // Silent until the stabilised pair holds two real frames.
        program.Set("warm", history_.count <= 0 && stab_.count <= 0 ? 1.0f : 0.0f);
        scope.Draw();
    }
    reveal_.Flip();
    history_.Ran();
}

void Stabilisation::Forget() {
    for (gl::RenderTarget& t : pair_.t)
        if (t.Exists()) t.ClearToTransparent();
    reveal_.Release();
    ForgetCarry();
}

void Stabilisation::Release() {
    pair_.Release();
    reveal_.Release();
    width_ = height_ = 0;
    ForgetCarry();
}

void Stabilisation::ForgetCarry() {
    stab_ = WarmUp();
    history_ = WarmUp();
    ranLastFrame_ = historyRanLastFrame_ = false;
}

}  // namespace vyr
