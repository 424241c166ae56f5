#include "bench/TimelineReport.h"

#include <cstdio>
#include <sstream>

namespace vyrbench {

std::string TimelineReport(const TimelineResult& t) {
    std::ostringstream o;
    char line[256];
    o << "## Show timeline at " << t.width << "x" << t.height << "\n\n"
      << "A fresh copy of the plugin (Mesa's shader disk cache off), one instance meeting the events of a show in "
         "turn; each event's frame with the GPU idle before and finished after, against the median of the "
      << t.steadyFrames << " frames that follow it.\n\n";
    std::snprintf(line, sizeof line, "- instantiation: %.1f ms (the first instance), %.1f ms (a second one on the same context)\n\n",
                  t.instantiateMs, t.secondInstantiateMs);
    o << line;
    o << "| event | that frame ms | steady ms | that frame / steady | goal | verdict |\n|---|--:|--:|--:|--:|---|\n";
    int missed = 0;
    double worst = 0;
    for (const TimelineEvent& e : t.events) {
        const double ratio = e.steadyMs > 0 ? e.eventMs / e.steadyMs : 0.0;
        const bool met = ratio <= kTimelineGoal;
        if (!met) ++missed;
        if (ratio > worst) worst = ratio;
        std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %.2f | %.1f | %s |\n", e.name.c_str(), e.eventMs,
                      e.steadyMs, ratio, kTimelineGoal, met ? "met" : "**missed**");
        o << line;
    }
    std::snprintf(line, sizeof line, "\nWorst event: %.2f x its steady frames; %d of %zu events above %.1f x.\n", worst,
                  missed, t.events.size(), kTimelineGoal);
    o << line;
    return o.str();
}

}  // namespace vyrbench
