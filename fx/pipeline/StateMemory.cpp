/*
 * Redraws a picture from its own previous result, reading one half-float target while writing the
 * other. Prepare settles the size and reports a new pair, which the caller hands to Step as fresh
 * so that undefined contents are cleared first. Step updates the clock before drawing, even with
 * no targets.
 */
#include "fx/pipeline/StateMemory.h"

#include <algorithm>
#include <cmath>

#include "fx/pipeline/TextureUnits.h"

namespace vyr {

StateMemory::StateMemory() {
    for (gl::RenderTarget& t : pair_.t) t.SetLabel("vyr state");
}

bool StateMemory::Prepare(int width, int height) {
    if (width == width_ && height == height_ && pair_.t[0].Exists()) return false;
    const bool ok = pair_.t[0].Ensure(width, height, GL_RGBA16F) && pair_.t[1].Ensure(width, height, GL_RGBA16F);
    // A failure drops both targets and zeroes the size, so Step draws nothing; false therefore
    // means either unchanged or failed.
    if (!ok) pair_.Release();
    width_ = ok ? width : 0;
    height_ = ok ? height : 0;
    return ok;
}

void StateMemory::Step(const PassContext& pass, const Pipeline& pipeline, const SendParameters& send, int iterations,
                       const MemoryReads& reads, const PrePass* pre, double now, bool fresh, int viewportWidth,
                       int viewportHeight) {
    const double elapsed = now - lastTime_;
    const bool timeValid = std::isfinite(now);
    // NaN makes every comparison here false, hence the separate finite test.
    if (fresh || !timeValid || lastTime_ < 0.0 || elapsed < 0.0 || elapsed > 1.0) {
        dt_ = 1.0f / 60.0f;
        if (width_ > 0) {
            pair_.t[0].ClearToTransparent();
            pair_.t[1].ClearToTransparent();
            glBindFramebuffer(GL_FRAMEBUFFER, pass.hostFbo);
        }
    } else {
        // A 0.5 s gap steps 1/15 s; a 1.5 s gap restarts above.
        dt_ = std::clamp(float(elapsed), 1.0f / 240.0f, 1.0f / 15.0f);
    }
    // Storing -1 makes the next frame restart too.
    lastTime_ = timeValid ? now : -1.0;
    if (width_ <= 0) return;

    for (int k = 0; k < iterations; ++k) {
        {
            auto scope = pass.Pass(pair_.Other(), pipeline);
            gl::Shader& program = scope.Program();
            program.Set("stateIter", k);
            send(program);
            program.Set("resolution", float(viewportWidth), float(viewportHeight));
            BindMemoryReads(scope, program, reads);
            scope.Texture(kStateUnit, "stateTex", pair_.Newest().Texture());
            program.Set("stateTexel", 1.0f / float(width_), 1.0f / float(height_));
            // Each iteration gets the whole step, undivided: four at 1/60 advance 4/60.
            program.Set("stateDt", dt_);
            if (pre && pre->Width() > 0) {
                scope.Texture(kPreUnit, "preTex", pre->Texture());
                program.Set("preTexel", 1.0f / float(pre->Width()), 1.0f / float(pre->Height()));
            }
            scope.Draw();
        }
        // The target just drawn becomes the newest, read by the next iteration and by Texture().
        pair_.Flip();
    }
}

void StateMemory::Release() {
    pair_.Release();
    width_ = height_ = 0;
    lastTime_ = -1.0;
    dt_ = 1.0f / 60.0f;
}

}  // namespace vyr
