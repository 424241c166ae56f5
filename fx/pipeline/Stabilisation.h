// Input stabilisation: keyed video flickers at the silhouette, so the
// input's alpha is steadied over time before any pass reads it. Small alpha
// changes move part of the way per frame; large ones (a person entering or
// leaving) are taken at once. Colour always comes from the current frame
// except where it is almost transparent, so fading edges keep their colour.
// With it, the motion reveal's history: a map of where the body moved, at the
// stabilisation size, with a 3 x 3 majority vote against keying noise and a
// trail that decays at a per-second rate independent of the frame rate.
//
// A unit that owns its two pairs of targets and what it carries: the
// warm-ups (a fresh start ignores the history for two runs) and whether it
// and the history ran in the last frame.
//
// Usage, one frame:
//   ok = stab.Prepare(width, height, both);   // the plan: the pair at the size
//   ok = stab.PrepareReveal();                // the plan, where the reveal runs
//   stageInput = stab.Run(pass, pipeline, hostTexture, history, amin, reveal);
//   or stab.SatOut() in a frame without it;
// stab.Forget() when frames are forgotten (its targets kept, cleared),
// stab.Release() when GL is released.
#pragma once

#include "fx/pipeline/PassKit.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/Shader.h"

namespace vyr {

class Stabilisation {
public:
    // The reveal's history pass: its pipeline and this frame's threshold and
    // per-frame decay.
    struct Reveal {
        const Pipeline* pipeline = nullptr;  // null: the reveal does not run this frame
        float threshold = 0.0f, decay = 0.0f;
    };

    Stabilisation();
    // The pair for a stage of width x height. A pair of a new size is made
    // over two frames unless both: its first pass draws into Output() and is
    // told it has no history (HasHistory), which gives the same picture, and
    // the target it would read keeps the previous size until the next frame,
    // whose pass draws into it. Kept, not released: bound where the history
    // is always bound, so the pass's texture state (which drivers compile
    // their code for) is the one it always has; the frame after a resize then
    // takes one target less of fresh memory from the driver. A first pair
    // makes both at once. A new size restarts the warm-ups and gives the
    // reveal's pair back. False: the pair could not be had.
    bool Prepare(int width, int height, bool both);
    // The reveal's pair, of the stabilisation's size and allocation, cleared
    // when made (its trail is not gated by the warm-up).
    bool PrepareReveal();
    // Whether the stage has the host texture's own size (every read then
    // falls on a texel centre), and whether this frame's pass has a history.
    bool SameSize(int textureWidth, int textureHeight) const {
        return width_ == textureWidth && height_ == textureHeight;
    }
    bool HasHistory() const;
    // The target this frame's pass draws into, the frame's stage input.
    const gl::RenderTarget& Output() const { return pair_.Other(); }

    // Steadies the host's texture into the stage; returns its texture.
    GLuint Run(const PassContext& pass, const Pipeline& pipeline, GLuint hostTexture, bool history, float amin,
               const Reveal& reveal);
    // A frame without the stabilisation: the next one starts afresh.
    void SatOut() { ranLastFrame_ = historyRanLastFrame_ = false; }

    // Its targets cleared (the reveal's given back) and its carry fresh.
    void Forget();
    void Release();

    int Width() const { return width_; }
    int Height() const { return height_; }
    GLuint Texture() const { return pair_.Newest().Texture(); }
    bool RevealExists() const { return reveal_.Newest().Exists(); }
    GLuint RevealTexture() const { return reveal_.Newest().Texture(); }
    bool HistoryRanLastFrame() const { return historyRanLastFrame_; }

private:
    void DrawHistory(const PassContext& pass, const Reveal& reveal);
    void ForgetCarry();  // the warm-ups and the last frame's runs, as before the first frame

    TargetPair pair_, reveal_;
    int width_ = 0, height_ = 0;
    WarmUp stab_, history_;
    bool ranLastFrame_ = false, historyRanLastFrame_ = false;
};

}  // namespace vyr
