// vyr_bench: what a frame of the built plugin costs, through our headless host.
//
// Each benchmark reports, for one output size and one parameter setting:
// the frame's wall time with the GPU idle before and after (the benchmark's
// own time column), the GPU time of each timing group of the plugin's pass
// timer, the time spent inside plugMain, and per frame the OpenGL calls,
// uniform lookups, calls that wait for the GPU and heap allocations. Every
// frame is also given as a multiple of the copy floor: one full-screen
// textured copy at the same size (CopyFloor.h).
// After the run a summary in Markdown (Summary.h) lists every figure, checks
// the performance targets and names where steady frames still allocate.
//
// Extra options (besides Google Benchmark's):
//   --vyr_summary=FILE   also write the summary to FILE
//   --vyr_versus=PLUGIN  also run the side-by-side benchmarks: the built plugin
//                        and the other build in PLUGIN, frames in turn, at the
//                        settings of the cost targets (--benchmark_filter=Versus
//                        runs only those)
//   --vyr_timeline_seed=N  with --vyr_timeline: a show of 40 random switches,
//                        each on top of the ones before, from seed N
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
//
// Instantiation and the first frames after each change are the show
// timeline's (--vyr_timeline); the soak is a program of its own (soak/).
#include <benchmark/benchmark.h>
#include <GL/glew.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Rig.h"
#include "bench/Summary.h"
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
// build (the build of b818e58, before the frame was made cheaper): a third,
// for every look a VJ switches to, not only the defaults.
struct VersusCase {
    Size size;
    Config config;
    double goal;  // at most this times the other build's frame
};
std::vector<VersusCase> VersusCases() {
    return {{k1080, Defaults(), 0.35},  {k1080, Debris(1), 0.35}, {k1080, Motion(), 0.35},
            {k1080, Studio3d(), 0.35},  {k720, Defaults(), 0.35}, {k720, Debris(1), 0.35},
            {k2160, HalfScale(), 0.35}};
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

void Register() {
    auto frame = [](const Size& s, const Config& c, const Plan& p) {
        const std::string name = "Frame/" + SizeName(s.width, s.height) + "/" + c.name;
        benchmark::RegisterBenchmark(name.c_str(), FrameBenchmark, s, c, p)
            ->Iterations(p.frames)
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
    // Every setting at 720p; the defaults, one debris material, Studio 3D
    // and the reveal at 1080p; the defaults, the 50% render scale and one
    // debris material at 4K (the full matrix would take about an hour on
    // llvmpipe).
    frame(k720, Defaults(), kPlan720);
    frame(k720, Studio3d(), kPlan720);
    frame(k720, Motion(), kPlan720);
    for (int m = 1; m <= 11; ++m) frame(k720, Debris(m), m == 1 ? kPlan720Debris : kPlan720Material);
    frame(k1080, Defaults(), kPlan1080);
    frame(k1080, Debris(1), kPlan1080Debris);
    frame(k1080, Studio3d(), kPlan1080);
    frame(k1080, Motion(), kPlan1080);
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

// The value of "--name=VALUE" when arg is that option, else nullptr.
const char* OptionValue(const char* arg, const char* name) {
    const size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::string summaryFile, versusPlugin;
    bool consoleFormat = true;
    int timelineWidth = 0, timelineHeight = 0;
    unsigned timelineSeed = 0;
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
        } else if (const char* v = OptionValue(argv[i], "--vyr_timeline_seed")) {
            timelineSeed = unsigned(std::strtoul(v, nullptr, 10));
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
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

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
    // The timeline replaces the benchmarks.
    if (timelineWidth > 0) {
        const TimelineResult without = rig.MeasureTimeline(timelineWidth, timelineHeight, false, timelineSeed);
        const TimelineResult with = rig.MeasureTimeline(timelineWidth, timelineHeight, true, timelineSeed);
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
    const std::string loadAtStart = LoadAverage();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<VersusGoal> goals;
    for (const VersusCase& c : VersusCases())
        goals.push_back({c.size.width, c.size.height, c.config.name, c.goal});
    const std::string summary = Summary(rig, goals, loadAtStart);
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
