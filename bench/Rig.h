// The benchmark rig: one OpenGL context, the built plugin loaded as separate
// copies, and the measurements the benchmarks report.
//
// The plugin reads "FX_PASS_TIMES" once, when it is loaded, and with it on
// every frame waits for the GPU. So the plugin is loaded twice: a plain copy
// for everything measured from the outside (frame and plugMain times, GL
// calls, allocations) and a timed copy, loaded with "FX_PASS_TIMES" set, only
// for the per-group GPU times of its pass timer. The show timeline uses a
// fresh copy each time, so nothing is shared with an earlier instance. Another
// build given with --vyr_versus is loaded as a copy of its own.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "bench/Counting.h"

namespace vyrbench {

struct Setting {
    std::string name;  // parameter name as the plugin reports it
    float value;       // option parameters: the entry's index
};

struct Config {
    std::string name;
    std::vector<Setting> settings;  // on top of every parameter's default
};

constexpr int kGroupCount = kPassGroups;
extern const char* const kGroupNames[kGroupCount];

// Frames per measurement. Warm-up frames come first in each copy after the
// setting changed: the driver compiles what a new setting draws with in its
// first frames, and temporal state (debris pieces, smoothing) settles.
struct Plan {
    int warmup = 3;        // plain copy
    int frames = 10;       // plain copy, measured
    int timedWarmup = 2;   // timed copy
    int timedFrames = 5;   // timed copy, measured
    int profileFrames = 1; // plain copy, after the measured frames, under the draw profiler
};

struct FrameMeasurement {
    int width = 0, height = 0;
    std::string config;
    int frames = 0;                  // measured frames of the plain copy
    double copyFloorMs = 0;          // the copy floor at this size (CopyFloor.h)
    std::vector<double> frameMs;     // each frame: glFinish, plugMain, glFinish
    double frameMean = 0, frameMin = 0;
    double cpuMs = 0;                // wall time inside plugMain
    double cpuThreadMs = 0;          // the calling thread's CPU time inside plugMain
    double glCallMs = 0;             // wall time inside OpenGL calls, part of cpuMs
    double ownMs = 0;                // cpuMs without the OpenGL calls: the plugin's own code
    // Per frame:
    double glCalls = 0, lookups = 0, waits = 0, stateQueries = 0;
    double scenes = 0;  // runs of draws and clears into one framebuffer (Counting.h)
    double cxxNew = 0, mallocs = 0, pluginAllocs = 0, driverAllocs = 0;
    int framesWithPluginAllocs = 0;
    std::vector<double> perEntry;    // GL calls per frame, by entry (GlEntryName)
    // From the draw profiler (each draw alone between two glFinish calls),
    // mean of the profiled frames: milliseconds per pass and per timing group.
    struct Pass {
        std::string role;  // what the program does, recognised by its GL label
        int group;         // timing group index, -1 for clears and passes of no known group
        double ms;
    };
    std::vector<Pass> passes;
    double drawGroups[kGroupCount] = {};
    double drawClears = 0;
    double drawSum = 0;
    // From the timed copy's pass timer, mean of its measured frames.
    int timedFrames = 0;
    bool gpuOk = false;
    double gpu[kGroupCount] = {};
    double gpuSum = 0;
};

// One setting on the built plugin and on another build of it (--vyr_versus),
// frames alternating between the two, so that the ratio comes from one run
// under one load.
struct VersusMeasurement {
    int width = 0, height = 0;
    std::string config;
    int frames = 0;
    double nowMs = 0, beforeMs = 0;  // median frame time (glFinish before and after)
    double copyFloorMs = 0;          // the copy floor at this size
};

// Two settings on two instances of the plain copy, frames alternating
// between them, so that both see the same load on the machine.
struct RatioMeasurement {
    int width = 0, height = 0;
    std::string a, b;
    int frames = 0;
    double aMs = 0, bMs = 0;  // mean frame time (glFinish before and after)
};

// A show compressed: a fresh copy of the plugin, one instance at a time
// meeting the events a VJ causes (features switched on and off, a resize, a
// second instance), each event's frame against the median of the steady
// frames that follow it.
struct TimelineEvent {
    std::string name;
    double eventMs = 0;   // the frame of the event, glFinish before and after
    double steadyMs = 0;  // median of the frames after it
};
struct TimelineResult {
    int width = 0, height = 0;
    std::string input;  // the input texture's format and wrap mode, as the host made it
    bool rehearsed = true;
    double instantiateMs = 0;        // the first instantiate call, glFinish after it
    double secondInstantiateMs = 0;  // the second instance's, on the same context
    int steadyFrames = 0;
    std::vector<TimelineEvent> events;
    // What the process holds for the instance, grown from before the
    // instantiate call to after it, and to after the last event of the show:
    // the machine code the driver generated for its programs (llvmpipe keeps
    // it in anonymous executable memory), and the malloc'd heap in use (the
    // driver's textures and its programs' other records among it).
    long long codeInstantiate = 0, heapInstantiate = 0;
    long long codeShow = 0, heapShow = 0;
};

class Rig {
public:
    static Rig& Get();
    ~Rig();

    // Releases every instance, unloads the copies and removes the temporary
    // files; call before main returns (not from a static destructor).
    void Shutdown();

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    std::string GlString(unsigned name) const;

    // Sets `config` on an instance of each copy at width x height (made on
    // first use of the size) and measures as `plan` says.
    FrameMeasurement MeasureFrames(int width, int height, const Config& config, const Plan& plan);

    // Loads another build of the plugin to compare with (--vyr_versus); false
    // with Error() set when it cannot be loaded.
    bool LoadBefore(const std::string& path);
    bool HasBefore() const;
    // Median frame times of `config` on the built plugin and on the other
    // build, frames alternating.
    VersusMeasurement MeasureVersus(int width, int height, const Config& config, int warmup, int frames);

    // How the host makes its input textures from now on (default: RGBA8,
    // clamp-to-edge); scenes already made keep theirs.
    void SetInputKind(int format, int wrap);
    std::string InputKindName() const;

    // The copy floor at width x height in milliseconds, measured once per size
    // with the benchmarks' own input.
    double CopyFloorMs(int width, int height);

    // Mean frame times of settings a and b, frames alternating.
    RatioMeasurement MeasureRatio(int width, int height, const Config& a, const Config& b, int warmup, int frames);

    // The show timeline on a fresh copy of the plugin at width x height; with
    // rehearse false the copy's instances skip their rehearsal
    // (FX_NO_REHEARSAL), so the driver's first draws fall into the frames.
    // A seed other than 0 plays 40 random switches, each on top of the ones
    // before, in place of the fixed events (the resize and the second
    // instance stay).
    TimelineResult MeasureTimeline(int width, int height, bool rehearse, unsigned seed = 0);

    // Everything measured so far, for the summary.
    const std::vector<FrameMeasurement>& FrameResults() const { return frameResults_; }
    const std::vector<RatioMeasurement>& RatioResults() const { return ratioResults_; }
    const std::vector<VersusMeasurement>& VersusResults() const { return versusResults_; }
    const std::vector<TimelineResult>& TimelineResults() const { return timelineResults_; }
    const std::string& BeforePath() const { return beforePath_; }
    // Copy floors measured so far: (width, height) -> ms.
    const std::map<std::pair<int, int>, double>& CopyFloors() const;

    struct Impl;

private:
    Rig();
    bool ok_ = false;
    std::string error_;
    std::vector<FrameMeasurement> frameResults_;
    std::vector<RatioMeasurement> ratioResults_;
    std::vector<VersusMeasurement> versusResults_;
    std::vector<TimelineResult> timelineResults_;
    std::string beforePath_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vyrbench
