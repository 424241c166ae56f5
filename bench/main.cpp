// vyr_bench: what a frame of the built plugin costs, through our headless host.
//
// Each benchmark reports, for one output size and one parameter setting:
// the frame's wall time with the GPU idle before and after (the benchmark's
// own time column), the GPU time of each timing group of the plugin's pass
// timer, the time spent inside plugMain, and per frame the OpenGL calls,
// uniform lookups, calls that wait for the GPU and heap allocations. The
// startup benchmarks time instantiation and the hitch of first frames. Every
// frame is also given as a multiple of the copy floor: one full-screen
// textured copy at the same size (CopyFloor.h).
// After the run a summary in Markdown lists every figure, checks the
// performance targets and names where steady frames still allocate.
//
// Extra options (besides Google Benchmark's):
//   --vyr_summary=FILE   also write the summary to FILE
//   --vyr_versus=PLUGIN  also run the side-by-side benchmarks: the built plugin
//                        and the other build in PLUGIN, frames in turn, at the
//                        settings of the cost targets (--benchmark_filter=Versus
//                        runs only those)
//   --vyr_startup=N      startup repetitions (default 3)
//   --vyr_soak=SECONDS   run the soak instead of the benchmarks: random
//                        automation for SECONDS, reports of what is alive, exit
//                        status 0 only when nothing grew (see Soak.h, which
//                        lists its other options)
//   --vyr_timeline[=WxH] run the show timeline instead of the benchmarks (at
//                        640x360 unless a size is given): a fresh instance
//                        meets the events of a show, each event's frame set
//                        against the steady frames after it, once with the
//                        plugin's rehearsal and once without (TimelineReport.h)
//   --vyr_input=FORMAT   the host's input textures: RGBA8 (default), RGBA16F,
//                        RGBA32F or SRGB8_ALPHA8
//   --vyr_wrap=WRAP      their wrap mode: clamp-to-edge (default), repeat,
//                        mirrored-repeat, or default (none set: GL's repeat)
// The summary goes to standard output after Google Benchmark's table, or to
// standard error when --benchmark_format asks for JSON or CSV.
#include <benchmark/benchmark.h>
#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Rig.h"
#include "bench/Soak.h"
#include "bench/TimelineReport.h"
#include "tools/host/HeadlessHost.h"

using namespace vyrbench;

namespace {

struct Size {
    int width, height;
};
const Size k720{1280, 720};
const Size k1080{1920, 1080};
const Size k2160{3840, 2160};

// Frames per measurement, kept small: llvmpipe needs about a second for a
// 1080p frame and several for a 4K frame with debris, and a whole run should
// stay within about ten minutes on a two-core machine. See Plan in Rig.h.
const Plan kPlan720{3, 8, 2, 4, 1};
const Plan kPlan720Debris{3, 3, 2, 3, 1};    // the first debris setting: the driver compiles the debris programs
const Plan kPlan720Material{2, 2, 1, 1, 1};  // the other materials: same programs, other constants
const Plan kPlan1080{3, 6, 2, 3, 1};
const Plan kPlan1080Debris{2, 2, 2, 2, 1};
const Plan kPlan2160{2, 3, 2, 2, 1};
const Plan kPlan2160Debris{1, 1, 1, 1, 1};

// Startup runs at 720p: its first frames include the driver's compilation,
// which dominates at any size.
const Size kStartupSize = k720;

const char* const kMaterials[] = {"Auto",  "Fragment", "Solid",  "Leaf Paper", "Water",    "Viscous",
                                  "Gas Fire", "Light", "Sparks", "Sand Dust",  "Digital"};

std::string Slug(std::string s) {
    for (char& c : s) c = c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Config Defaults() { return {"defaults", {}}; }
Config Studio3d() { return {"studio3d_volume3d", {{"Studio_3D", 1.0f}, {"Volume_3D", 1.0f}}}; }
Config Motion() { return {"motion_reveal", {{"Motion_Mode", 1.0f}}}; }
Config Debris(int material) {
    return {"debris_" + Slug(kMaterials[material - 1]), {{"Material", float(material)}, {"Debris", 1.0f}}};
}
Config HalfScale() { return {"render_scale_50", {{"Render_Scale", 3.0f}}}; }

std::string SizeName(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

void FrameBenchmark(benchmark::State& state, Size size, Config config, Plan plan) {
    Rig& rig = Rig::Get();
    const FrameMeasurement m = rig.MeasureFrames(size.width, size.height, config, plan);
    if (m.frameMs.empty()) {
        state.SkipWithError("the plugin did not render");
        return;
    }
    size_t i = 0;
    for (auto _ : state) state.SetIterationTime(m.frameMs[i++ % m.frameMs.size()] / 1000.0);
    auto& c = state.counters;
    c["cpu_ms"] = m.cpuMs;
    c["cpu_thread_ms"] = m.cpuThreadMs;
    c["cpu_own_ms"] = m.ownMs;
    c["gpu_ms"] = m.gpuSum;
    for (int g : {1, 5, 6, 7}) c[std::string("gpu_") + kGroupNames[g]] = m.gpu[g];
    c["gl_calls"] = m.glCalls;
    c["lookups"] = m.lookups;
    c["waits"] = m.waits;
    c["allocs"] = m.pluginAllocs;
}

void RatioBenchmark(benchmark::State& state, Size size, Config a, Config b, int warmup, int frames) {
    const RatioMeasurement m = Rig::Get().MeasureRatio(size.width, size.height, a, b, warmup, frames);
    if (m.frames == 0 || m.aMs <= 0) {
        state.SkipWithError("the plugin did not render");
        return;
    }
    for (auto _ : state) state.SetIterationTime(m.bMs / 1000.0);
    state.counters[a.name + "_ms"] = m.aMs;
    state.counters[b.name + "_ms"] = m.bMs;
    state.counters["ratio"] = m.bMs / m.aMs;
}

void CopyFloorBenchmark(benchmark::State& state, Size size) {
    const double ms = Rig::Get().CopyFloorMs(size.width, size.height);
    if (ms <= 0) {
        state.SkipWithError("the copy-floor program did not build");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

// The side-by-side settings and the most each may cost against the other
// build: a third at 1080p, no more than before everywhere else.
struct VersusCase {
    Size size;
    Config config;
    double goal;  // at most this times the other build's frame
};
std::vector<VersusCase> VersusCases() {
    return {{k1080, Defaults(), 0.35},  {k1080, Debris(1), 0.35}, {k1080, Motion(), 1.0},
            {k1080, Studio3d(), 1.0},   {k720, Defaults(), 1.0},  {k720, Debris(1), 1.0},
            {k2160, HalfScale(), 1.0}};
}

void VersusBenchmark(benchmark::State& state, VersusCase c) {
    const VersusMeasurement m = Rig::Get().MeasureVersus(c.size.width, c.size.height, c.config, 3, 7);
    if (m.frames == 0 || m.beforeMs <= 0) {
        state.SkipWithError("a plugin did not render");
        return;
    }
    for (auto _ : state) state.SetIterationTime(m.nowMs / 1000.0);
    state.counters["before_ms"] = m.beforeMs;
    state.counters["now_ms"] = m.nowMs;
    state.counters["ratio"] = m.nowMs / m.beforeMs;
    if (m.copyFloorMs > 0) state.counters["x_copy"] = m.nowMs / m.copyFloorMs;
}

int g_startupRepetitions = 3;

const std::vector<StartupSample>& StartupSamples() {
    static std::vector<StartupSample> samples;
    if (samples.empty()) {
        for (int i = 0; i < g_startupRepetitions; ++i)
            samples.push_back(Rig::Get().MeasureStartup(kStartupSize.width, kStartupSize.height));
    }
    return samples;
}

template <typename Pick>
void StartupBenchmark(benchmark::State& state, Pick pick) {
    const std::vector<StartupSample>& samples = StartupSamples();
    size_t i = 0;
    for (auto _ : state) state.SetIterationTime(pick(samples[i++ % samples.size()]) / 1000.0);
}

void Register() {
    auto frame = [](const Size& s, const Config& c, const Plan& p) {
        const std::string name = "Frame/" + SizeName(s.width, s.height) + "/" + c.name;
        benchmark::RegisterBenchmark(name.c_str(), FrameBenchmark, s, c, p)
            ->Iterations(p.frames)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    auto startup = [](const std::string& what, auto pick) {
        const std::string name = "Startup/" + SizeName(kStartupSize.width, kStartupSize.height) + "/" + what;
        benchmark::RegisterBenchmark(name.c_str(), [pick](benchmark::State& st) { StartupBenchmark(st, pick); })
            ->Iterations(g_startupRepetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    for (const Size& s : {k720, k1080, k2160}) {
        const std::string name = "CopyFloor/" + SizeName(s.width, s.height);
        benchmark::RegisterBenchmark(name.c_str(), CopyFloorBenchmark, s)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    // Startup first, before the frame benchmarks fill the memory with targets.
    startup("first_instance", [](const StartupSample& s) { return s.firstInstanceMs; });
    startup("second_instance", [](const StartupSample& s) { return s.secondInstanceMs; });
    startup("first_frame", [](const StartupSample& s) { return s.newInstance.firstMs; });
    startup("first_frame_scale_50", [](const StartupSample& s) { return s.halfScale.firstMs; });
    startup("first_frame_debris_motion", [](const StartupSample& s) { return s.debrisMotion.firstMs; });

    // Every setting at 720p; the defaults and one debris material at 1080p
    // and 4K, and the 50% render scale at 4K (the full matrix would take
    // about an hour on llvmpipe).
    frame(k720, Defaults(), kPlan720);
    frame(k720, Studio3d(), kPlan720);
    frame(k720, Motion(), kPlan720);
    for (int m = 1; m <= 11; ++m) frame(k720, Debris(m), m == 1 ? kPlan720Debris : kPlan720Material);
    frame(k1080, Defaults(), kPlan1080);
    frame(k1080, Debris(1), kPlan1080Debris);
    frame(k2160, Defaults(), kPlan2160);
    frame(k2160, HalfScale(), kPlan2160);
    frame(k2160, Debris(1), kPlan2160Debris);
    // The render-scale target compares two settings; measured side by side,
    // frame by frame, so that a change in the machine's load hits both.
    benchmark::RegisterBenchmark("Ratio/3840x2160/render_scale_50_vs_defaults", RatioBenchmark, k2160, Defaults(),
                                 HalfScale(), 2, 3)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    if (Rig::Get().HasBefore()) {
        for (const VersusCase& c : VersusCases()) {
            const std::string name = "Versus/" + SizeName(c.size.width, c.size.height) + "/" + c.config.name;
            benchmark::RegisterBenchmark(name.c_str(), VersusBenchmark, c)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// ---------------------------------------------------------------------------
// Summary

std::string Fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "model name") == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(colon + 2);
        }
    }
    return "unknown";
}

const FrameMeasurement* Find(int w, int h, const std::string& config) {
    for (const FrameMeasurement& m : Rig::Get().FrameResults())
        if (m.width == w && m.height == h && m.config == config) return &m;
    return nullptr;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Verdict(bool met) { return met ? "**met**" : "**missed**"; }

// The first three fields of /proc/loadavg: other work on the machine slows
// every figure, so a summary says how busy it was.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a.empty() ? "unknown" : a + " " + b + " " + c;
}

std::string g_loadAtStart;

std::string Summary() {
    Rig& rig = Rig::Get();
    std::ostringstream o;
    o << "## Machine\n\n";
    o << "- CPU: " << CpuModel() << ", " << sysconf(_SC_NPROCESSORS_ONLN) << " logical CPUs\n";
    o << "- OpenGL: " << rig.GlString(GL_RENDERER) << "; " << rig.GlString(GL_VERSION) << "\n";
    o << "- Load average (1, 5, 15 min) at the start: " << g_loadAtStart << "; at the end: " << LoadAverage()
      << "\n\n";

    const auto& floors = rig.CopyFloors();
    if (!floors.empty()) {
        o << "## Copy floor\n\n";
        o << "One full-screen textured copy of the input into the host's framebuffer (RGBA8) at each size, with the "
             "GPU idle before and finished after (median of 9): the least an effect that touches every pixel once "
             "can cost here. Frames below are also given as multiples of it.\n\n| size | ms |\n|---|--:|\n";
        for (const auto& [size, ms] : floors)
            o << "| " << SizeName(size.first, size.second) << " | " << Fmt("%.2f", ms) << " |\n";
        o << "\n";
    }

    const auto& versus = rig.VersusResults();
    if (!versus.empty()) {
        o << "## Side by side\n\n";
        o << "This build against " << rig.BeforePath() << ", one instance of each, frames in turn (median of "
          << versus.front().frames << " each, after 3 warm-up frames each); milliseconds per frame, glFinish before "
             "and after.\n\n";
        o << "| size | setting | before | now | now / before | before x copy | now x copy | goal | verdict |\n"
             "|---|---|--:|--:|--:|--:|--:|--:|---|\n";
        for (const VersusMeasurement& m : versus) {
            double goal = 1.0;
            for (const VersusCase& c : VersusCases())
                if (c.size.width == m.width && c.size.height == m.height && c.config.name == m.config) goal = c.goal;
            const double ratio = m.beforeMs > 0 ? m.nowMs / m.beforeMs : 0.0;
            auto multiple = [&](double ms) { return m.copyFloorMs > 0 ? Fmt("%.1f", ms / m.copyFloorMs) : "-"; };
            o << "| " << SizeName(m.width, m.height) << " | " << m.config << " | " << Fmt("%.1f", m.beforeMs) << " | "
              << Fmt("%.1f", m.nowMs) << " | " << Fmt("%.3f", ratio) << " | " << multiple(m.beforeMs) << " | "
              << multiple(m.nowMs) << " | " << Fmt("%.2f", goal) << " | " << Verdict(ratio <= goal) << " |\n";
        }
        o << "\n";
    }

    const auto& frames = rig.FrameResults();
    if (!frames.empty()) {
        o << "## Frame time\n\n";
        o << "Milliseconds per frame. frame: wall time from the start of plugMain to the end of a glFinish after "
             "it, with the GPU idle before (mean and fastest of the measured frames); x copy: the frame as a multiple "
             "of the copy floor at its size; plugMain: wall time of the "
             "call alone (no glFinish in it), split into the time inside OpenGL calls (the driver's work and its "
             "waits) and the rest, the plugin's own code; thread CPU: CPU time of the calling thread inside "
             "plugMain (the plugin's and the driver's work on that thread, without waiting).\n\n";
        o << "| size | setting | frame | x copy | fastest | plugMain | in GL calls | plugin's own | thread CPU |\n"
             "|---|---|--:|--:|--:|--:|--:|--:|--:|\n";
        for (const FrameMeasurement& m : frames)
            o << "| " << SizeName(m.width, m.height) << " | " << m.config << " | " << Fmt("%.1f", m.frameMean)
              << " | " << (m.copyFloorMs > 0 ? Fmt("%.1f", m.frameMean / m.copyFloorMs) : "-") << " | "
              << Fmt("%.1f", m.frameMin) << " | " << Fmt("%.1f", m.cpuMs) << " | "
              << Fmt("%.1f", m.glCallMs) << " | " << Fmt("%.3f", m.ownMs) << " | " << Fmt("%.2f", m.cpuThreadMs)
              << " |\n";
        o << "\n";

        o << "## GPU time per timing group\n\n";
        o << "Milliseconds per frame. Draw profiler: every draw and clear of a frame run alone between two "
             "glFinish calls and charged to its pass (programs are recognised by their uniforms); clears are "
             "the offscreen targets' clears of the main stage. Pass timer: the plugin's own time-elapsed queries "
             "(a copy loaded with FX_PASS_TIMES), read frame by frame; hist, pre and state are always empty for "
             "this effect and left out, sum is all eight groups.\n\n";
        o << "| size | setting | stab | fields | main | blit | debris | clears | sum | main share || timer: stab "
             "| fields | main | blit | debris | sum |\n";
        o << "|---|---|--:|--:|--:|--:|--:|--:|--:|--:||--:|--:|--:|--:|--:|--:|\n";
        for (const FrameMeasurement& m : frames) {
            o << "| " << SizeName(m.width, m.height) << " | " << m.config;
            for (int g : {0, 1, 5, 6, 7}) o << " | " << Fmt("%.1f", m.drawGroups[g]);
            o << " | " << Fmt("%.1f", m.drawClears) << " | " << Fmt("%.1f", m.drawSum) << " | "
              << (m.drawSum > 0 ? Fmt("%.0f%%", 100.0 * m.drawGroups[5] / m.drawSum) : "-") << " |";
            for (int g : {0, 1, 5, 6, 7}) o << " | " << (m.gpuOk ? Fmt("%.1f", m.gpu[g]) : "-");
            o << " | " << (m.gpuOk ? Fmt("%.1f", m.gpuSum) : "-") << " |\n";
        }
        o << "\n";

        o << "## Per-frame counts\n\n";
        o << "Means over the measured frames. GL calls: every OpenGL call the plugin made; lookups: "
             "glGetUniformLocation; waits: calls that wait for the GPU (glFinish, glReadPixels, query results, "
             "...); state queries: glGet*/glIs* (answered at once here, a round trip on a threaded driver); "
             "plugin allocations: heap allocations the plugin's code asked for (also through the C++ library); "
             "driver allocations: the driver's own, inside the same calls.\n\n";
        o << "| size | setting | GL calls | lookups | waits | state queries | plugin allocations | frames that "
             "allocated | driver allocations |\n|---|---|--:|--:|--:|--:|--:|--:|--:|\n";
        for (const FrameMeasurement& m : frames)
            o << "| " << SizeName(m.width, m.height) << " | " << m.config << " | " << Fmt("%.0f", m.glCalls)
              << " | " << Fmt("%.2f", m.lookups) << " | " << Fmt("%.2f", m.waits) << " | "
              << Fmt("%.0f", m.stateQueries) << " | " << Fmt("%.2f", m.pluginAllocs) << " | "
              << m.framesWithPluginAllocs << " of " << m.frames << " | " << Fmt("%.1f", m.driverAllocs) << " |\n";
        o << "\n";

        for (const FrameMeasurement& m : frames) {
            if (m.passes.empty()) continue;
            if (!(m.width == 1920 && (m.config == "defaults" || m.config == "debris_auto")) &&
                !(m.width == 1280 && m.config == "debris_auto") &&
                !(m.width == 3840 && m.config == "render_scale_50"))
                continue;
            o << "### Passes of one frame, " << SizeName(m.width, m.height) << " " << m.config
              << " (draw profiler)\n\n| pass | ms | share |\n|---|--:|--:|\n";
            for (const FrameMeasurement::Pass& p : m.passes)
                o << "| " << p.role << " | " << Fmt("%.2f", p.ms) << " | "
                  << Fmt("%.0f%%", m.drawSum > 0 ? 100.0 * p.ms / m.drawSum : 0.0) << " |\n";
            o << "\n";
        }
    }

    const auto& startup = rig.StartupResults();
    if (!startup.empty()) {
        std::vector<double> first, second;
        std::vector<double> hf[3], hs[3];
        for (const StartupSample& s : startup) {
            first.push_back(s.firstInstanceMs);
            second.push_back(s.secondInstanceMs);
            const StartupSample::Hitch* h[3] = {&s.newInstance, &s.halfScale, &s.debrisMotion};
            for (int k = 0; k < 3; ++k) {
                hf[k].push_back(h[k]->firstMs);
                hs[k].push_back(h[k]->steadyMs);
            }
        }
        o << "## Startup at " << SizeName(kStartupSize.width, kStartupSize.height) << "\n\n";
        o << "Median of " << startup.size() << " runs, each on a freshly loaded copy of the plugin (Mesa's shader "
             "disk cache off).\n\n";
        o << "| what | ms |\n|---|--:|\n";
        o << "| first instance | " << Fmt("%.1f", Median(first)) << " |\n";
        o << "| second instance, same context | " << Fmt("%.2f", Median(second)) << " |\n\n";
        o << "| first frame | first ms | steady ms | hitch ms |\n|---|--:|--:|--:|\n";
        for (int k = 0; k < 3; ++k) {
            const double f = Median(hf[k]), s = Median(hs[k]);
            o << "| " << kHitchNames[k] << " | " << Fmt("%.1f", f) << " | " << Fmt("%.1f", s) << " | "
              << Fmt("%.1f", f - s) << " |\n";
        }
        o << "\n";
    }

    o << "## Targets\n\n| target | measured | verdict |\n|---|---|---|\n";
    {
        double allocs = 0, lookups = 0, waits = 0;
        int withAllocs = 0, measured = 0;
        for (const FrameMeasurement& m : frames) {
            allocs = std::max(allocs, m.pluginAllocs);
            lookups = std::max(lookups, m.lookups);
            waits = std::max(waits, m.waits);
            withAllocs += m.framesWithPluginAllocs;
            measured += m.frames;
        }
        if (!frames.empty()) {
            o << "| steady frames: 0 heap allocations | worst setting " << Fmt("%.2f", allocs)
              << " per frame; " << withAllocs << " of " << measured << " measured frames allocated | "
              << Verdict(withAllocs == 0) << " |\n";
            o << "| steady frames: 0 uniform-location lookups | worst setting " << Fmt("%.2f", lookups)
              << " per frame | " << Verdict(lookups == 0) << " |\n";
            o << "| steady frames: 0 calls that wait for the GPU | worst setting " << Fmt("%.2f", waits)
              << " per frame | " << Verdict(waits == 0) << " |\n";
        }
        double calls = 0;
        bool any = false;
        for (const FrameMeasurement& m : frames)
            if (m.config == "defaults") {
                calls = std::max(calls, m.glCalls);
                any = true;
            }
        if (any)
            o << "| at most 250 GL calls per frame at the defaults | " << Fmt("%.0f", calls) << " | "
              << Verdict(calls <= 250) << " |\n";
    }
    if (const FrameMeasurement* m = Find(1920, 1080, "defaults"); m && m->drawGroups[5] > 0) {
        const double ratio = m->drawSum / m->drawGroups[5];
        o << "| whole frame at most 1.25 x main pass, 1920x1080 defaults | draw profiler: "
          << Fmt("%.1f", m->drawSum) << " ms / main " << Fmt("%.1f", m->drawGroups[5]) << " ms = "
          << Fmt("%.2f", ratio);
        if (m->gpuOk && m->gpu[5] > 0)
            o << "; pass timer: " << Fmt("%.1f", m->gpuSum) << " / " << Fmt("%.1f", m->gpu[5]) << " = "
              << Fmt("%.2f", m->gpuSum / m->gpu[5]);
        o << " | " << Verdict(ratio <= 1.25) << " |\n";
    }
    if (!startup.empty()) {
        std::vector<double> ratios;
        for (const StartupSample& s : startup)
            if (s.firstInstanceMs > 0) ratios.push_back(s.secondInstanceMs / s.firstInstanceMs);
        const double ratio = Median(ratios);
        o << "| second instance at most 0.1 x first | " << Fmt("%.4f", ratio) << " | " << Verdict(ratio <= 0.1)
          << " |\n";
    }
    {
        const RatioMeasurement* side = nullptr;
        for (const RatioMeasurement& r : rig.RatioResults())
            if (r.width == 3840 && r.b == "render_scale_50") side = &r;
        const FrameMeasurement* full = Find(3840, 2160, "defaults");
        const FrameMeasurement* half = Find(3840, 2160, "render_scale_50");
        if (side || (full && half && full->frameMean > 0 && full->drawSum > 0)) {
            std::string measured;
            double verdict = -1.0;
            if (side) {
                verdict = side->bMs / side->aMs;
                measured = "side by side " + Fmt("%.1f", side->bMs) + " / " + Fmt("%.1f", side->aMs) +
                           " ms = " + Fmt("%.2f", verdict);
            }
            if (full && half && full->frameMean > 0 && full->drawSum > 0) {
                if (!measured.empty()) measured += "; ";
                measured += "separate benchmarks: wall frame " + Fmt("%.2f", half->frameMean / full->frameMean) +
                            ", draw profiler " + Fmt("%.2f", half->drawSum / full->drawSum);
                if (full->gpuOk && half->gpuOk && full->gpuSum > 0)
                    measured += ", pass timer " + Fmt("%.2f", half->gpuSum / full->gpuSum);
                if (verdict < 0) verdict = half->frameMean / full->frameMean;
            }
            o << "| 3840x2160 at 50% at most 0.35 x full scale | " << measured << " | " << Verdict(verdict <= 0.35)
              << " |\n";
        }
    }
    o << "\n";

    const FrameMeasurement* calls = Find(1920, 1080, "defaults");
    for (const FrameMeasurement& m : frames)
        if (!calls && m.config == "defaults") calls = &m;
    if (const FrameMeasurement* m = calls; m && !m->perEntry.empty()) {
        o << "## GL calls of one frame, " << SizeName(m->width, m->height)
          << " defaults\n\n| entry | calls |\n|---|--:|\n";
        std::vector<std::pair<double, std::string>> rows;
        for (size_t i = 0; i < m->perEntry.size(); ++i)
            if (m->perEntry[i] > 0) rows.push_back({m->perEntry[i], GlEntryName(i)});
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (auto& [n, name] : rows) o << "| " << name << " | " << Fmt("%.1f", n) << " |\n";
        o << "\n";
    }

    const std::vector<AllocSite> sites = PluginAllocSites();
    if (!sites.empty()) {
        o << "## Where steady frames allocated\n\n| allocations | call stack in the plugin (innermost first) |\n"
             "|--:|---|\n";
        for (const AllocSite& s : sites) o << "| " << s.count << " | " << s.where << " |\n";
        o << "\n";
    }
    return o.str();
}

// The value of "--name=VALUE" when arg is that option, else nullptr.
const char* OptionValue(const char* arg, const char* name) {
    const size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : nullptr;
}

bool ParseSeconds(const char* text, const char* option, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(out > 0) || !std::isfinite(out)) {
        std::fprintf(stderr, "vyr_bench: %s takes a number of seconds above 0, not \"%s\"\n", option, text);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string summaryFile, versusPlugin;
    bool consoleFormat = true;
    SoakOptions soak;
    int timelineWidth = 0, timelineHeight = 0;
    vyrhost::InputKind input;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // With JSON or CSV on standard output the summary must not join it.
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
            consoleFormat = false;
        if (const char* v = OptionValue(argv[i], "--vyr_summary")) {
            summaryFile = v;
        } else if (const char* v = OptionValue(argv[i], "--vyr_versus")) {
            versusPlugin = v;
        } else if (const char* v = OptionValue(argv[i], "--vyr_startup")) {
            g_startupRepetitions = std::max(1, std::atoi(v));
        } else if (std::strcmp(argv[i], "--vyr_timeline") == 0) {
            timelineWidth = 640;
            timelineHeight = 360;
        } else if (const char* v = OptionValue(argv[i], "--vyr_timeline")) {
            if (std::sscanf(v, "%dx%d", &timelineWidth, &timelineHeight) != 2 || timelineWidth < 16 ||
                timelineHeight < 16 || timelineWidth > 8192 || timelineHeight > 8192) {
                std::fprintf(stderr, "vyr_bench: --vyr_timeline takes a size such as 640x360, not \"%s\"\n", v);
                return 2;
            }
        } else if (const char* v = OptionValue(argv[i], "--vyr_input")) {
            if (!vyrhost::ParseFormat(v, input.format)) {
                std::fprintf(stderr, "vyr_bench: --vyr_input takes RGBA8, RGBA16F, RGBA32F or SRGB8_ALPHA8, not \"%s\"\n", v);
                return 2;
            }
        } else if (const char* v = OptionValue(argv[i], "--vyr_wrap")) {
            if (!vyrhost::ParseWrap(v, input.wrap)) {
                std::fprintf(stderr,
                             "vyr_bench: --vyr_wrap takes clamp-to-edge, repeat, mirrored-repeat or default, not \"%s\"\n", v);
                return 2;
            }
        } else if (const char* v = OptionValue(argv[i], "--vyr_soak")) {
            if (!ParseSeconds(v, "--vyr_soak", soak.seconds)) return 2;
        } else if (const char* v = OptionValue(argv[i], "--vyr_soak_report")) {
            if (!ParseSeconds(v, "--vyr_soak_report", soak.reportSeconds)) return 2;
        } else if (const char* v = OptionValue(argv[i], "--vyr_soak_seed")) {
            char* end = nullptr;
            soak.seed = std::strtoull(v, &end, 10);
            if (end == v || *end != '\0') {
                std::fprintf(stderr, "vyr_bench: --vyr_soak_seed takes a whole number, not \"%s\"\n", v);
                return 2;
            }
            soak.seedGiven = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    // The soak replaces the benchmarks: it loads the plugin and makes its
    // contexts itself, so the benchmark rig is never built.
    if (soak.seconds > 0) {
        soak.summaryFile = summaryFile;
        return RunSoak(soak);
    }

    Rig& rig = Rig::Get();
    if (!rig.Ok()) {
        std::fprintf(stderr, "vyr_bench: %s\n", rig.Error().c_str());
        rig.Shutdown();
        return 1;
    }
    rig.SetInputKind(input.format, input.wrap);
    if (!versusPlugin.empty() && !rig.LoadBefore(versusPlugin)) {
        std::fprintf(stderr, "vyr_bench: %s\n", rig.Error().c_str());
        rig.Shutdown();
        return 1;
    }
    // The timeline too replaces the benchmarks.
    if (timelineWidth > 0) {
        const TimelineResult without = rig.MeasureTimeline(timelineWidth, timelineHeight, false);
        const TimelineResult with = rig.MeasureTimeline(timelineWidth, timelineHeight, true);
        const std::string report = TimelineReport(with, without);
        rig.Shutdown();
        std::printf("%s", report.c_str());
        if (!summaryFile.empty()) {
            std::ofstream file(summaryFile);
            file << report;
            if (!file) {
                std::fprintf(stderr, "vyr_bench: cannot write %s\n", summaryFile.c_str());
                return 1;
            }
        }
        return 0;
    }
    benchmark::AddCustomContext("cpu_model", CpuModel());
    benchmark::AddCustomContext("gl_renderer", rig.GlString(GL_RENDERER));
    benchmark::AddCustomContext("gl_version", rig.GlString(GL_VERSION));

    Register();
    g_loadAtStart = LoadAverage();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::string summary = Summary();
    rig.Shutdown();
    std::FILE* out = consoleFormat ? stdout : stderr;
    std::fprintf(out, "\n%s", summary.c_str());
    std::fflush(out);
    if (!summaryFile.empty()) {
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::path(summaryFile).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        std::ofstream file(summaryFile);
        file << summary;
        if (!file) {
            std::fprintf(stderr, "vyr_bench: cannot write %s\n", summaryFile.c_str());
            return 1;
        }
    }
    return 0;
}
