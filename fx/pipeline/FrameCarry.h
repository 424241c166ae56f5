// What the passes that are not units of their own hand from one frame of an
// instance to the next, gathered in two values so that nothing carried can
// be left behind when frames are forgotten: the rehearsal's frames at
// instantiation, and a release of GL. (The units carry their own and are
// forgotten and released with the same calls.)
//
//   FrameCarry    the state of the temporal stages; a new value is a
//                 fresh start (every stage warms up again)
//   TimelineCarry the host's timeline as the frames follow it: the frame
//                 step, the last host time and the bar count. The rehearsal
//                 forgets it; a release of GL keeps it, so that an instance
//                 whose context is made anew goes on counting bars.
//
// Targets hold no carried meaning of their own: which of a pair is the
// newest does not matter once both are new or cleared.
#pragma once

#include "fx/pipeline/PassKit.h"

namespace vyr {

struct FrameCarry {
    // Warm-up counters: a fresh stage ignores its history for two runs (the
    // stabilisation keeps its own: Stabilisation.h).
    WarmUp field, motion, physics;
    // (The memory passes carry their own: EchoHistory.h, StateMemory.h.)
};

struct TimelineCarry {
    float frameDt = 1.0f / 60.0f;   // the last frame's step (FramePlan::step; the next frame's fieldStep)
    double lastPhysicsTime = -1.0;  // host time of the previous frame, -1 when there is none
    float barCount = 0.0f, lastBarPhase = 0.0f;
    float beatClock = 0.0f;
};

}  // namespace vyr
