// The summary vyr_bench writes after its benchmarks, in Markdown: the
// machine, the copy floor, the side-by-side runs against another build with
// their cost goals checked, frame times, GPU time per timing group (draw
// profiler and pass timer), per-frame counts, the passes of a few frames, the
// performance targets checked, the GL calls of one frame and where steady
// frames still allocate. Sections without measurements are left out.
//
//   const std::string loadAtStart = vyrbench::LoadAverage();
//   ... run the benchmarks ...
//   std::fputs(vyrbench::Summary(Rig::Get(), goals, loadAtStart).c_str(), stdout);
#pragma once

#include <string>
#include <vector>

#include "bench/Rig.h"

namespace vyrbench {

// The cost goal of one side-by-side setting: at most `goal` times the other
// build's frame.
struct VersusGoal {
    int width = 0, height = 0;
    std::string config;
    double goal = 1.0;
};

std::string Summary(const Rig& rig, const std::vector<VersusGoal>& goals, const std::string& loadAtStart);

// A size as benchmark names and the summary's rows write it: "1280x720".
std::string SizeName(int width, int height);
// The CPU's model name from /proc/cpuinfo, "unknown" without one.
std::string CpuModel();
// The first three fields of /proc/loadavg: other work on the machine slows
// every figure, so a summary says how busy it was.
std::string LoadAverage();

}  // namespace vyrbench
