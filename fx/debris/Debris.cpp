#include "fx/debris/Debris.h"

namespace vyr {

bool Debris::Prepare(int w, int h) { return false; }

void Debris::Step(const DebrisFrame&, const gl::ScreenQuad&) {}

void Debris::Clean() {
    ReleaseScratchTarget(captureSlot_);
    captureWidth_ = captureHeight_ = 0;
}

}  // namespace vyr
