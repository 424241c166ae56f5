/*
 * Turns two runs of the same show timeline, one with the rehearsal and one without, into a
 * Markdown report. One pass over the events writes the rows and gathers the worst ratio, the
 * misses and the summed stalls of both runs. The closing lines then weigh the stalls removed
 * against the longer first instantiation, and a last table compares memory. Verdicts on events and
 * on the second instance judge the rehearsed run alone.
 */
#include "bench/TimelineReport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace vyrbench {

namespace {
// Milliseconds the event's frame took beyond its steady frames.
double Stall(const TimelineEvent& e) { return std::max(0.0, e.eventMs - e.steadyMs); }
}  // namespace

// Size, input and steady frame count in the heading come from the rehearsed run, so both runs must
// have been made with the same ones.
std::string TimelineReport(const TimelineResult& with, const TimelineResult& without) {
    std::ostringstream o;
    // Shared by every formatted block below and copied to the stream before its next use. snprintf
    // cuts what exceeds it, so longer wording or event names need a larger buffer.
    char line[512];
    o << "## Show timeline at " << with.width << "x" << with.height << ", input " << with.input << "\n\n"
      << "A fresh copy of the plugin (Mesa's shader disk cache off), one instance meeting the events of a show in "
         "turn; each event's frame with the GPU idle before and finished after, against the median of the "
      << with.steadyFrames
      << " frames that follow it. The same timeline runs twice: as the plugin runs, and with the rehearsal at "
         "instantiation skipped (FX_NO_REHEARSAL), where the driver's first draws fall into the frames.\n\n";
    o << "| event | without rehearsal: frame ms | steady ms | x steady | with rehearsal: frame ms | steady ms | x "
         "steady | goal | verdict |\n|---|--:|--:|--:|--:|--:|--:|--:|---|\n";
    int missed = 0;
    double worst = 0, stallsWithout = 0, stallsWith = 0;
    for (size_t i = 0; i < with.events.size(); ++i) {
        const TimelineEvent& e = with.events[i];
        // The runs are paired by position, so both must meet the same events in the same order. An
        // event absent from the run without rehearsal shows zeros and adds nothing to its stalls.
        const TimelineEvent* b = i < without.events.size() ? &without.events[i] : nullptr;
        const double ratio = e.steadyMs > 0 ? e.eventMs / e.steadyMs : 0.0;
        const bool met = ratio <= kTimelineGoal;
        if (!met) ++missed;
        worst = std::max(worst, ratio);
        // An event of 30 ms over steady frames of 10 ms adds 20; one faster than its steady frames
        // adds 0, so it cannot offset another's stall.
        stallsWith += Stall(e);
        if (b) stallsWithout += Stall(*b);
        // The run without rehearsal fills the left columns, though it is the second parameter.
        std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f | %.1f | %s |\n",
                      e.name.c_str(), b ? b->eventMs : 0.0, b ? b->steadyMs : 0.0,
                      b && b->steadyMs > 0 ? b->eventMs / b->steadyMs : 0.0, e.eventMs, e.steadyMs, ratio,
                      kTimelineGoal, met ? "met" : "**missed**");
        o << line;
    }
    std::snprintf(line, sizeof line,
                  "\n| instantiation | without rehearsal ms | with rehearsal ms |\n|---|--:|--:|\n"
                  "| the first instance | %.1f | %.1f |\n| a second instance on the same context | %.1f | %.1f |\n",
                  without.instantiateMs, with.instantiateMs, without.secondInstantiateMs, with.secondInstantiateMs);
    o << line;
    if (with.instantiateMs > 0) {
        // 2 ms after a first instance of 400 ms gives 0.0050.
        const double second = with.secondInstantiateMs / with.instantiateMs;
        std::snprintf(line, sizeof line, "\nA second instance costs %.4f x the first (target: at most %.1f x): %s.\n",
                      second, kSecondInstanceGoal, second <= kSecondInstanceGoal ? "met" : "**missed**");
        o << line;
    }
    // The rehearsal pays off when it costs no more than it saves: an instantiation grown from 300
    // to 500 ms costs 200, and stalls cut from 350 to 50 ms save 300. Either difference may be
    // negative.
    const double grew = with.instantiateMs - without.instantiateMs;
    const double removed = stallsWithout - stallsWith;
    std::snprintf(line, sizeof line,
                  "\nWorst event: %.2f x its steady frames; %d of %zu events above %.1f x.\n\n"
                  "Stalls (frame time beyond the steady frames, summed over the events): %.0f ms without the "
                  "rehearsal, %.0f ms with it, so %.0f ms taken out of the frames; the first instantiation grew by "
                  "%.0f ms (%s).\n",
                  worst, missed, with.events.size(), kTimelineGoal, stallsWithout, stallsWith, removed, grew,
                  grew <= removed ? "no more than the stalls it removed" : "**more than the stalls it removed**");
    o << line;
    // A floating-point divisor keeps the fractions of the integer byte counts.
    const double mb = 1024.0 * 1024.0;
    // Arguments go in pairs, without rehearsal first, and must follow the order of the rows.
    std::snprintf(line, sizeof line,
                  "\n| what the process holds for the instance, MB | without rehearsal | with rehearsal |\n"
                  "|---|--:|--:|\n"
                  "| the programs' machine code, after the instantiation | %.2f | %.2f |\n"
                  "| the programs' machine code, after the show | %.2f | %.2f |\n"
                  "| heap in use, after the instantiation | %.1f | %.1f |\n"
                  "| heap in use, after the show | %.1f | %.1f |\n",
                  without.codeInstantiate / mb, with.codeInstantiate / mb, without.codeShow / mb, with.codeShow / mb,
                  without.heapInstantiate / mb, with.heapInstantiate / mb, without.heapShow / mb,
                  with.heapShow / mb);
    o << line;
    return o.str();
}

}  // namespace vyrbench
