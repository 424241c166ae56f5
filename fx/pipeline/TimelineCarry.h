// The host's timeline as an instance's frames follow it: the frame step,
// the last host time, the bar count and the beat clock, carried from one
// frame to the next. The rehearsal forgets it with its frames; a release of
// GL keeps it, so that an instance whose context is made anew goes on
// counting bars. (The units carry the rest of what frames hand on, and are
// forgotten and released with the same calls: Fields.h, Stabilisation.h,
// EchoHistory.h, StateMemory.h.)
#pragma once

namespace vyr {

struct TimelineCarry {
    float frameDt = 1.0f / 60.0f;   // the last frame's step (FramePlan::step; the next frame's fieldStep)
    double lastPhysicsTime = -1.0;  // host time of the previous frame, -1 when there is none
    float barCount = 0.0f, lastBarPhase = 0.0f;
    float beatClock = 0.0f;
};

}  // namespace vyr
