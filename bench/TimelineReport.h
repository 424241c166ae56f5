// The show timeline as Markdown: each event's frame against the steady frames
// after it, with the goal of at most 1.5 x checked, and the instantiation.
#pragma once

#include <string>

#include "bench/Rig.h"

namespace vyrbench {

// The most a frame of an event may cost, as a multiple of its steady frames.
constexpr double kTimelineGoal = 1.5;

std::string TimelineReport(const TimelineResult& t);

}  // namespace vyrbench
