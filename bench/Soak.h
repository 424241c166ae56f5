// The soak: an hour of show in fast motion, to see that nothing grows.
//
//   build/bench/vyr_bench --vyr_soak=600                     ten minutes, a report every minute
//   build/bench/vyr_bench --vyr_soak=60 --vyr_soak_report=15 the short run ctest makes
//   build/bench/vyr_bench --vyr_soak=600 --vyr_soak_seed=42  the same operations as an earlier run
//
// Instead of the benchmarks, vyr_bench then drives the built plugin through
// plugMain for SECONDS of random automation, as a restless host would: seeded
// automation of every parameter the plugin reports (inside and far beyond its
// range, NaN and infinities included), resizes of the plugin's viewport, of
// the host's framebuffer and of its input textures, instances created and
// released on two OpenGL contexts in turn, debris and the motion reveal
// switched on and off, host time and beat information that jump.
//
// Every report interval it stops at the same canonical moment (every instance
// released, a fixed set run with the defaults and released again) and
// measures what is alive: the GL objects of each kind in each context, the
// heap in use and the process's memory. The warm-up, in which the driver's
// caches fill, is a tour of every parameter on each context followed by the
// first interval; after it nothing may grow. The exit status is 0 when
// nothing grew, 1 when something did, 2 when the soak could not run.
//
// Options (vyr_bench's own, besides Google Benchmark's):
//   --vyr_soak=SECONDS         run the soak instead of the benchmarks: SECONDS
//                              of random automation (the tour and the reports,
//                              a few seconds each, come on top)
//   --vyr_soak_report=SECONDS  time between reports, default 60
//   --vyr_soak_seed=N          the automation's seed; without it one is drawn,
//                              and either way it is printed
//   --vyr_summary=FILE         also write the report to FILE
// The report (a Markdown table, one row per report, and the verdict) goes to
// standard output, each row as soon as it is measured.
#pragma once

#include <cstdint>
#include <string>

namespace vyrbench {

struct SoakOptions {
    double seconds = 0;         // random automation in all, without the tour and the reports
    double reportSeconds = 60;  // time between reports; the first interval is the warm-up
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string summaryFile;    // also write the report here when not empty
};

// Runs the soak on the plugin at vyrhost::DefaultPluginPath(); returns the
// process's exit status.
int RunSoak(const SoakOptions& options);

}  // namespace vyrbench
