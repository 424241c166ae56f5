// The show timeline as Markdown: each event's frame against the steady frames
// after it, with the goal of at most 1.5 x checked, what a second instance
// costs to make against the first, and what the rehearsal at instantiation
// costs against the stalls it takes out of the frames.
#pragma once

#include <string>

#include "bench/Rig.h"

namespace vyrbench {

// The most a frame of an event may cost, as a multiple of its steady frames.
constexpr double kTimelineGoal = 1.5;
// The most a second instance on the same context may cost to make, as a
// multiple of the first (with the rehearsal, as the plugin runs).
constexpr double kSecondInstanceGoal = 0.1;

// withRehearsal: the plugin as it runs; without: the same plugin with its
// rehearsal skipped, where the driver's first draws fall into the frames.
std::string TimelineReport(const TimelineResult& withRehearsal, const TimelineResult& without);

}  // namespace vyrbench
