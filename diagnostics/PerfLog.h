// The optional performance log: while "FX_PERF" is set or a marker file
// "perf_on" sits in one of the candidate folders, every effect instance times
// its render calls on the CPU and on the GPU and appends one summary line every
// five seconds to "perf.log". The switch is looked at again every three
// seconds, so logging can be turned on and off while the host runs.
//
// All calls come from the host's render thread with the instance's OpenGL
// context current; the process-wide switch is shared without a lock because a
// host calls its instances one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyr::diag {

// One effect instance's log state; hold it as a member, all zero initially.
struct PerfState {
    bool on = false;  // this instance is logging

    // Four slots of (start, end) timestamp queries: names [2*slot] and
    // [2*slot+1]. Four frames may be in flight so that reading a result never
    // waits for the GPU.
    bool queriesMade = false;
    unsigned int queries[8] = {};
    bool pending[4] = {};  // the slot's pair was issued and not read yet
    int slot = 0;          // the slot the next frame uses

    // Seconds of the steady clock.
    double nextCheckTime = 0.0;
    double nextLogTime = 0.0;
    double windowStart = 0.0;
    double frameStart = 0.0;

    // The current window's samples, in milliseconds.
    double cpuTotal = 0.0;
    double cpuMax = 0.0;
    double gpuTotal = 0.0;
    double gpuMax = 0.0;
    int cpuCount = 0;
    int gpuCount = 0;

    std::string folder;  // UTF-8; "perf.log" is appended to it
};

// Early in each render call, right after the host viewport is read.
void PerfFrameBegin(PerfState& state);

// Last step of a render call that reached the main pass: the host viewport
// size read at its start and the render scale (1.0 at full size).
void PerfFrameEnd(PerfState& state, int viewportWidth, int viewportHeight, double renderScale);

// At GL release, with the context current: deletes the query objects. Whether
// the instance logs, its counters and its slot index stay as they are.
void PerfRelease(PerfState& state);

// The candidate folders for the log and the marker, each ending in a path
// separator: the documents folder's "VyrFX" sub-folder first, then those of
// the documents folders the environment names. Built on first use (and again
// while it is empty); nothing is created.
const std::vector<std::string>& PerfFolders();

// The process-wide switch as the last scan left it.
bool PerfSwitchOn();
const std::string& PerfSwitchFolder();

// Test hooks.
// Nanoseconds of a steady clock; nullptr puts the real one back.
using PerfNowFn = int64_t (*)();
void SetPerfNowForTesting(PerfNowFn now);
// Forgets the switch, the next scan time, the candidate list and the cached
// documents folder, as in a freshly loaded library.
void ResetPerfSwitchForTesting();

}  // namespace vyr::diag
