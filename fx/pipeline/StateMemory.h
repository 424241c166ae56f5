// The state passes, for effects that ask for them (FXBase::EnableState): the
// effect's own ping-pong memory carried from frame to frame, at a fraction of
// the announced viewport, run a number of times per frame. A unit that owns
// its pair of targets and its clock: the step of the last update, which
// follows the host's time (clamped to 1/240 .. 1/15 s), and starts again, the
// memory empty, after a pause or a jump of the time, on a host time without a
// value, and with new targets.
//
// Usage, one frame:
//   fresh = state.Prepare(width, height);      // the plan; a size of 0 leaves the passes out
//   state.Step(pass, pipeline, send, iterations, reads, pre, hostTime, fresh, viewportWidth, viewportHeight);
// then Texture() (the newest), Width(), Height(), Dt() for the main pass;
// Release() when frames are forgotten.
#pragma once

#include "fx/pipeline/MemoryReads.h"
#include "fx/pipeline/PassKit.h"
#include "fx/pipeline/PrePass.h"
#include "platform/gl/Shader.h"

namespace vyr {

class StateMemory {
public:
    StateMemory();
    // True where the pair was made anew.
    bool Prepare(int width, int height);
    // pre: the pre pass it reads (null: none).
    void Step(const PassContext& pass, const Pipeline& pipeline, const SendParameters& send, int iterations,
              const MemoryReads& reads, const PrePass* pre, double now, bool fresh, int viewportWidth,
              int viewportHeight);
    void Release();

    int Width() const { return width_; }
    int Height() const { return height_; }
    GLuint Texture() const { return pair_.Newest().Texture(); }
    float Dt() const { return dt_; }

private:
    TargetPair pair_;
    int width_ = 0, height_ = 0;
    double lastTime_ = -1.0;  // host time of the last update, -1 for none
    float dt_ = 1.0f / 60.0f;  // the step of the last update
};

}  // namespace vyr
