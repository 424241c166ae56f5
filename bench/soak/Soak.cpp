// The soak (see Soak.h): random automation of the built plugin through
// plugMain on two OpenGL contexts, with a report every interval of what is
// alive at a canonical moment, and a verdict on whether anything grew. What
// the automation sends comes from the random host (tools/host/RandomHost.h);
// what it does when, and how often, is decided here.
//
// Reproducible: each interval starts from the same canonical state (no
// instance alive, the host's framebuffer and inputs at their canonical size)
// and draws its operations from a generator seeded with the soak's seed
// alone. The first interval, the warm-up, runs for its time; every later one
// replays exactly the steps the warm-up took, whatever the machine's speed
// or load. So the driver has met, in the warm-up, every state the later
// intervals draw under (its caches of compiled code and state objects fill
// there and no later), and what grows afterwards is kept by the plugin, not
// by the driver meeting something new. A steady leak grows with every
// replay; a new seed each run (printed) tries other operations.
#include "bench/soak/Soak.h"

#include <GL/glew.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/soak/Census.h"
#include "tools/host/HeadlessHost.h"
#include "tools/host/Performer.h"
#include "tools/host/RandomHost.h"

namespace vyrsoak {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---------------------------------------------------------------------------
// What the soak does, in numbers.

constexpr int kSides = 2;                   // OpenGL contexts, used in turn
const char* const kSideNames[kSides] = {"A", "B"};
constexpr int kMaxAlive = 5;                // instances alive at once, both contexts together
constexpr int kPoses = 4;                   // input textures per context: the performer in motion
// Sizes stay small so that llvmpipe renders many frames a second.
constexpr int kMinW = 64, kMaxW = 480, kMinH = 36, kMaxH = 270;
constexpr int kCanonicalW = 160, kCanonicalH = 90;
// The fixed set run at every report: instances per context, frames each.
constexpr int kSetInstances[kSides] = {2, 1};
constexpr int kSetFrames = 4;

// Growth allowed after the warm-up, and why:
// - GL objects: none. At the canonical moment every instance is released, so
//   the counts are what the plugin keeps for the whole process; with the
//   fixed set alive, what that set holds. Both are the same every time.
// - Heap in use: 256 KiB. With the rasterizer on the calling thread (see
//   Setup) the heap at the canonical moment is the same to a few kilobytes
//   from report to report: what moves is the driver's per-context caches of
//   state objects, which gain an entry when the automation meets a new
//   combination of state. The tolerance is far above that and far below what
//   a leak of a few kilobytes per frame adds in one interval.
// - Resident set: 8 MiB. The allocator gives its free pages back before it
//   is read, so it follows the heap, plus the pages of the driver's compiled
//   code, which are mapped and unmapped with every program.
// "No upward trend": the line fitted through the reports from the end of
// the warm-up on may rise by at most half the tolerance over the run.
constexpr long long kHeapTolerance = 256 * 1024;
constexpr long long kRssTolerance = 8 * 1024 * 1024;

// The host's own objects in each context, left out of the counts: its
// framebuffer (a texture and a framebuffer) and the input textures.
Objects HostOwned() {
    Objects o;
    o.n[kTextures] = 1 + kPoses;
    o.n[kFramebuffers] = 1;
    return o;
}

// Mixes the bits of a number, so that neighbouring ones (interval numbers,
// clock readings) seed generators far apart.
uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// ---------------------------------------------------------------------------

struct Instance {
    void* ptr = nullptr;
    int width = 0, height = 0;  // the viewport it was last given
    double time = 0;            // host time, seconds
    float bpm = 120;
    long frames = 0;
};

// One OpenGL context and what the host keeps on it.
struct Side {
    std::unique_ptr<vyrhost::GlContext> context;
    std::unique_ptr<vyrhost::Host> host;
    std::unique_ptr<vyrhost::HostFramebuffer> framebuffer;
    std::vector<std::unique_ptr<vyrhost::InputTexture>> poses;
    std::vector<Instance> instances;
    bool checkDue = false;  // the next frame on this context runs with the contract check on
};

struct Size {
    int w, h;
};

struct Report {
    double seconds = 0;
    long frames = 0, instances = 0, settings = 0, resizes = 0, switches = 0;
    NameScan empty[kSides], withSet[kSides];
    long long heap = 0, heapWithSet = 0, rss = 0, vsz = 0;
    long checkedCalls = 0, violations = 0;
};

class Soak {
public:
    explicit Soak(const SoakOptions& options) : options_(options) {}
    int Run();

private:
    bool Setup(std::string& error);
    void Teardown();

    // The automation.
    void Step();
    void Use(int side);
    void* Instantiate(int side, int w, int h);
    void Release(int side, size_t index);
    void ReleaseAll();
    void Frame(int side, Instance& in, bool oddInput);
    void SetDefaults(int side, void* ptr);
    void SetStage(int side, Size framebuffer, Size input, Size allocated);
    Size RandomSize();
    bool PickInstance(int& side, size_t& index);
    int Alive() const;
    void TakeViolations(int side);

    void Tour();

    // The canonical moment and the report.
    Report Measure(double seconds);
    std::string Header() const;
    std::string Row(size_t index) const;
    std::string Verdict(bool& grew) const;

    SoakOptions options_;
    std::unique_ptr<vyrhost::PluginLibrary> library_;
    Side sides_[kSides];
    int current_ = -1;
    std::vector<vyrhost::ParamInfo> params_;
    int material_ = -1, debris_ = -1, motionMode_ = -1;
    vyrhost::SeededRandom dice_;

    // Running totals.
    long frames_ = 0, instances_ = 0, settings_ = 0, resizes_ = 0, switches_ = 0;
    long checkedCalls_ = 0, violations_ = 0, failedInstances_ = 0;
    std::vector<std::string> violationLines_;  // the first few, for the report

    std::vector<Report> reports_;
    std::string renderer_;
};

// ---------------------------------------------------------------------------
// Setting up

bool Soak::Setup(std::string& error) {
    // The effect's clock follows the host's time, which the automation makes
    // jump; the diagnostics, which write files and wait for the GPU, stay off.
    setenv("FX_DEMO_CLOCK", "1", 1);
    unsetenv("FX_PERF");
    unsetenv("FX_PASS_TIMES");
    // Same as the benchmarks: no disk cache whose state an earlier run decides.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // llvmpipe rasterises on the calling thread. Its rasterizer threads keep
    // as many binned scenes as their backlog ever needed, which depends on
    // the machine's load: with them the heap at two identical moments differs
    // by megabytes, without them by a few kilobytes.
    setenv("LP_NUM_THREADS", "0", 0);

    for (int s = 0; s < kSides; ++s) {
        sides_[s].context = std::make_unique<vyrhost::GlContext>();
        if (!sides_[s].context->ok()) {
            error = "cannot create an OpenGL context: " + sides_[s].context->error();
            return false;
        }
        // A real host runs without debug output; it is switched on only
        // around the calls that are checked.
        glDisable(GL_DEBUG_OUTPUT);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        current_ = s;
    }
    const GLubyte* r = glGetString(GL_RENDERER);
    renderer_ = r ? reinterpret_cast<const char*>(r) : "unknown";

    const std::string path = vyrhost::DefaultPluginPath();
    library_ = std::make_unique<vyrhost::PluginLibrary>(path);
    if (!library_->ok()) {
        error = library_->error();
        return false;
    }
    for (int s = 0; s < kSides; ++s) {
        sides_[s].host = std::make_unique<vyrhost::Host>(*library_);
        sides_[s].host->setChecking(false);  // the check costs many GL queries per call
    }
    vyrhost::Host& host = *sides_[0].host;
    host.initialise();

    params_ = vyrhost::ReadParameters(host);
    for (size_t i = 0; i < params_.size(); ++i) {
        if (params_[i].name == "Material") material_ = int(i);
        if (params_[i].name == "Debris") debris_ = int(i);
        if (params_[i].name == "Motion_Mode") motionMode_ = int(i);
    }
    if (params_.empty()) {
        error = "the plugin reports no parameters to automate";
        return false;
    }
    for (int s = 0; s < kSides; ++s) {
        Use(s);
        SetStage(s, {kCanonicalW, kCanonicalH}, {kCanonicalW, kCanonicalH}, {0, 0});
    }
    switches_ = 0;
    return true;
}

void Soak::Teardown() {
    ReleaseAll();
    // The plugin is unloaded with a context current, after everything it
    // made is released; each context's objects go with the context.
    for (int s = kSides - 1; s >= 0; --s) {
        if (!sides_[s].context || !sides_[s].context->ok()) continue;
        Use(s);
        sides_[s].poses.clear();
        sides_[s].framebuffer.reset();
        sides_[s].host.reset();
        if (s > 0) {
            sides_[s].context.reset();
            current_ = -1;
        }
    }
    library_.reset();
    sides_[0].context.reset();
    current_ = -1;
}

// ---------------------------------------------------------------------------
// The automation

void Soak::Use(int side) {
    if (current_ == side) return;
    sides_[side].context->makeCurrent();
    current_ = side;
    ++switches_;
}

int Soak::Alive() const {
    int n = 0;
    for (const Side& s : sides_) n += int(s.instances.size());
    return n;
}

bool Soak::PickInstance(int& side, size_t& index) {
    const int alive = Alive();
    if (alive == 0) return false;
    int k = dice_.Int(0, alive - 1);
    for (side = 0; side < kSides; ++side) {
        const int n = int(sides_[side].instances.size());
        if (k < n) {
            index = size_t(k);
            return true;
        }
        k -= n;
    }
    return false;
}

Size Soak::RandomSize() {
    if (dice_.Chance(0.04)) return {640, 360};
    Size s{};
    switch (dice_.Int(0, 3)) {
        case 0:  // 16:9
            s.w = dice_.Int(kMinW, kMaxW);
            s.h = std::max(kMinH, s.w * 9 / 16);
            break;
        case 1:  // anything in the box
            s.w = dice_.Int(kMinW, kMaxW);
            s.h = dice_.Int(kMinH, kMaxH);
            break;
        case 2:  // portrait
            s.w = dice_.Int(kMinH, kMaxH);
            s.h = dice_.Int(kMinW, kMaxH);
            break;
        default:  // square or nearly
            s.w = dice_.Int(kMinH, kMaxH);
            s.h = std::clamp(s.w + dice_.Int(-3, 3), kMinH, kMaxH);
            break;
    }
    // Odd sizes half of the time in each direction.
    if (dice_.Chance(0.5)) s.w |= 1;
    if (dice_.Chance(0.5)) s.h |= 1;
    return s;
}

// The host's framebuffer and input textures of one context, made anew; the
// input may differ from the framebuffer in size and aspect, and its texture
// may be allocated larger than the picture in it.
void Soak::SetStage(int side, Size framebuffer, Size input, Size allocated) {
    Side& s = sides_[side];
    s.poses.clear();
    s.framebuffer.reset();
    s.framebuffer = std::make_unique<vyrhost::HostFramebuffer>(framebuffer.w, framebuffer.h);
    for (int k = 0; k < kPoses; ++k) {
        auto t = std::make_unique<vyrhost::InputTexture>(input.w, input.h, allocated.w, allocated.h);
        t->upload(vyrhost::RenderPerformer(input.w, input.h, 1.0 + 0.05 * k));
        s.poses.push_back(std::move(t));
    }
    s.host->setTarget(*s.framebuffer);
}

void* Soak::Instantiate(int side, int w, int h) {
    Use(side);
    void* ptr = sides_[side].host->instantiate(w, h);
    ++instances_;
    if (!ptr) ++failedInstances_;
    return ptr;
}

void Soak::Release(int side, size_t index) {
    Use(side);
    Side& s = sides_[side];
    s.host->deinstantiate(s.instances[index].ptr);
    s.instances.erase(s.instances.begin() + long(index));
}

void Soak::ReleaseAll() {
    for (int side = 0; side < kSides; ++side)
        while (!sides_[side].instances.empty()) Release(side, sides_[side].instances.size() - 1);
}

void Soak::SetDefaults(int side, void* ptr) {
    Use(side);
    for (uint32_t i = 0; i < params_.size(); ++i)
        if (!params_[i].Text()) sides_[side].host->setParam(ptr, i, params_[i].def);
}

void Soak::TakeViolations(int side) {
    vyrhost::Host& host = *sides_[side].host;
    for (const std::string& v : host.violations()) {
        ++violations_;
        if (violationLines_.size() < 20)
            violationLines_.push_back(std::string("context ") + kSideNames[side] + ", " + v);
    }
    host.clearViolations();
}

// One frame as a host sends it: time, beat, then the process call.
void Soak::Frame(int side, Instance& in, bool oddInput) {
    Use(side);
    Side& s = sides_[side];
    vyrhost::Host& host = *s.host;

    host.setTime(in.ptr, vyrhost::HostTime(dice_, in.time));
    const SetBeatinfoStruct beat = vyrhost::HostBeat(dice_, in.bpm, in.time);
    host.setBeat(in.ptr, beat.bpm, beat.barPhase);

    // The performer's poses played forwards and backwards: the body moves,
    // as the motion field and debris need.
    const long period = 2 * (kPoses - 1);
    long k = in.frames % period;
    if (k >= kPoses) k = period - k;
    const vyrhost::InputTexture& input = *s.poses[size_t(k)];

    const bool check = s.checkDue && !oddInput;
    if (check) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        host.setChecking(true);
    }
    if (!oddInput) {
        host.process(in.ptr, input);
    } else {
        // What a host sends when its source is not ready: an odd record of
        // the texture, or no input at all.
        FFGLTextureStruct rec = vyrhost::OddTexture(dice_, input.record());
        if (dice_.Chance(0.2))
            host.process(in.ptr, std::vector<FFGLTextureStruct*>{});
        else
            host.process(in.ptr, std::vector<FFGLTextureStruct*>{&rec});
    }
    if (check) {
        host.setChecking(false);
        glDisable(GL_DEBUG_OUTPUT);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        s.checkDue = false;
        ++checkedCalls_;
        TakeViolations(side);
    }
    ++in.frames;
    ++frames_;
}

// One operation, drawn at random. Frames are the most common, as in a show;
// every other thing a host does between frames comes often enough that an
// interval of a few seconds meets each of them.
void Soak::Step() {
    int side = 0;
    size_t index = 0;
    const bool any = PickInstance(side, index);
    const int roll = dice_.Int(0, 999);

    if (!any || (roll >= 985 && Alive() < kMaxAlive)) {
        // No instance, or a new one: sometimes the host leaves the effect
        // off for a while.
        if (any || dice_.Chance(0.4)) {
            side = dice_.Int(0, kSides - 1);
            Side& s = sides_[side];
            Instance in;
            in.width = s.framebuffer->width();
            in.height = s.framebuffer->height();
            if (dice_.Chance(0.2)) {
                const Size v = RandomSize();
                in.width = v.w;
                in.height = v.h;
            }
            in.time = dice_.Chance(0.5) ? 0.0 : dice_.Uniform(0.0, 3600.0);
            in.bpm = float(dice_.Uniform(60.0, 200.0));
            in.ptr = Instantiate(side, in.width, in.height);
            if (in.ptr) s.instances.push_back(in);
        }
        return;
    }
    Side& s = sides_[side];
    Instance& in = s.instances[index];

    if (roll < 560) {
        Frame(side, in, false);
    } else if (roll < 570) {
        Frame(side, in, true);
    } else if (roll < 720) {
        // Any parameter, any value; now and then a parameter that does not exist.
        Use(side);
        const uint32_t p = vyrhost::ParameterNumber(dice_, uint32_t(params_.size()));
        if (p < params_.size() && params_[p].Text())
            s.host->setParamText(in.ptr, p, dice_.Chance(0.5) ? "" : std::string(size_t(dice_.Int(1, 300)), 'x'));
        else
            s.host->setParam(in.ptr, p, p < params_.size() ? vyrhost::ParameterValue(dice_, params_[p]) : 1.0f);
        ++settings_;
    } else if (roll < 790) {
        // Debris on (a material other than None, Debris above 0) or off.
        if (material_ < 0 || debris_ < 0) return;
        Use(side);
        const vyrhost::ParamInfo& m = params_[size_t(material_)];
        if (dice_.Chance(0.6) && m.entries.size() > 1) {
            size_t e = size_t(dice_.Int(0, int(m.entries.size()) - 1));
            if (m.entryNames[e] == "None") e = (e + 1) % m.entries.size();
            s.host->setParam(in.ptr, uint32_t(material_), m.entries[e]);
            s.host->setParam(in.ptr, uint32_t(debris_), dice_.Chance(0.3) ? 1.0f : float(dice_.Uniform(0.05, 1.0)));
        } else if (dice_.Chance(0.5)) {
            s.host->setParam(in.ptr, uint32_t(material_), m.entries.empty() ? 0.0f : m.entries[0]);
        } else {
            s.host->setParam(in.ptr, uint32_t(debris_), 0.0f);
        }
        settings_ += 2;
    } else if (roll < 840) {
        // The motion reveal on or off.
        if (motionMode_ < 0) return;
        Use(side);
        const vyrhost::ParamInfo& m = params_[size_t(motionMode_)];
        if (m.entries.empty()) return;
        s.host->setParam(in.ptr, uint32_t(motionMode_), m.entries[size_t(dice_.Int(0, int(m.entries.size()) - 1))]);
        ++settings_;
    } else if (roll < 865) {
        // The plugin's viewport alone: usually the framebuffer's size,
        // sometimes another, rarely a degenerate one.
        Use(side);
        Size v{s.framebuffer->width(), s.framebuffer->height()};
        if (dice_.Chance(0.4)) v = RandomSize();
        if (dice_.Chance(0.03)) v = dice_.Chance(0.5) ? Size{0, 0} : Size{1, dice_.Int(1, kMaxH)};
        s.host->resize(in.ptr, v.w, v.h);
        in.width = v.w;
        in.height = v.h;
        ++resizes_;
    } else if (roll < 890) {
        // The host's composition changes size: a new framebuffer, new input
        // textures (sometimes of another size and aspect, sometimes
        // allocated larger than the picture), and every instance on the
        // context told the new size.
        Use(side);
        const Size fb = RandomSize();
        const Size input = dice_.Chance(0.6) ? fb : RandomSize();
        Size allocated{0, 0};
        if (dice_.Chance(0.25)) allocated = {input.w + dice_.Int(1, 64), input.h + dice_.Int(1, 64)};
        SetStage(side, fb, input, allocated);
        for (Instance& other : s.instances) {
            if (dice_.Chance(0.8)) {
                s.host->resize(other.ptr, fb.w, fb.h);
                other.width = fb.w;
                other.height = fb.h;
            }
        }
        ++resizes_;
    } else if (roll < 930) {
        // What a host asks between frames: values, display texts, names.
        Use(side);
        const uint32_t p = uint32_t(dice_.Int(0, int(params_.size()) - 1));
        s.host->getParam(in.ptr, p);
        s.host->displayText(in.ptr, p);
        s.host->paramDisplayName(p, in.ptr);
    } else if (roll < 942) {
        Release(side, index);
    } else if (roll < 944) {
        ReleaseAll();
    } else {
        Frame(side, in, false);
    }
}

// The warm-up begins with a tour: on each context, one instance meets every
// entry of every option parameter and both ends of every other parameter's
// range, with the motion reveal on, then odd inputs and a large frame with
// debris. The driver compiles a shader variant for each new combination of
// state it draws with, and its per-context caches keep what it made for the
// first one; the tour fills them before the warm-up's report, whatever the
// random automation happens to meet in its first interval.
void Soak::Tour() {
    for (int side = 0; side < kSides; ++side) {
        Instance first;
        first.width = kCanonicalW;
        first.height = kCanonicalH;
        first.ptr = Instantiate(side, first.width, first.height);
        if (!first.ptr) continue;
        Side& s = sides_[side];
        s.instances.push_back(first);
        Instance& in = s.instances.back();
        vyrhost::Host& host = *s.host;
        auto frames = [&](int n) {
            for (int k = 0; k < n; ++k) Frame(side, in, false);
        };
        frames(2);
        if (motionMode_ >= 0 && params_[size_t(motionMode_)].entries.size() > 1)
            host.setParam(in.ptr, uint32_t(motionMode_), params_[size_t(motionMode_)].entries.back());
        for (uint32_t i = 0; i < params_.size(); ++i) {
            const vyrhost::ParamInfo& p = params_[i];
            if (p.Text() || int(i) == motionMode_) continue;
            if (p.type == FF_TYPE_OPTION) {
                for (float e : p.entries) {
                    host.setParam(in.ptr, i, e);
                    frames(int(i) == material_ ? 2 : 1);
                }
            } else {
                host.setParam(in.ptr, i, p.max);
                frames(1);
                host.setParam(in.ptr, i, p.min);
                frames(1);
            }
            host.setParam(in.ptr, i, p.def);
        }
        // Debris (the first material after None) with the motion reveal, on
        // what a host sends when its source is not ready, then large.
        if (material_ >= 0 && params_[size_t(material_)].entries.size() > 1)
            host.setParam(in.ptr, uint32_t(material_), params_[size_t(material_)].entries[1]);
        for (int k = 0; k < 8; ++k) Frame(side, in, true);
        SetStage(side, {640, 360}, {640, 360}, {0, 0});
        host.resize(in.ptr, 640, 360);
        frames(2);
        Release(side, 0);
        SetStage(side, {kCanonicalW, kCanonicalH}, {kCanonicalW, kCanonicalH}, {0, 0});
    }
}

// ---------------------------------------------------------------------------
// The canonical moment: every instance released, the host's framebuffer and
// inputs at their canonical size, a fixed set of instances with the default
// parameters run for a fixed number of frames and released again. What is
// measured then is comparable from report to report.

Report Soak::Measure(double seconds) {
    Report r;
    ReleaseAll();
    for (int side = 0; side < kSides; ++side) {
        Use(side);
        SetStage(side, {kCanonicalW, kCanonicalH}, {kCanonicalW, kCanonicalH}, {0, 0});
        // Errors raised by unchecked calls are still pending; each counts.
        for (int i = 0; i < 16; ++i) {
            const GLenum e = glGetError();
            if (e == GL_NO_ERROR) break;
            ++violations_;
            if (violationLines_.size() < 20) {
                char line[128];
                std::snprintf(line, sizeof line, "context %s: GL error 0x%04X left pending by an unchecked call",
                              kSideNames[side], unsigned(e));
                violationLines_.push_back(line);
            }
        }
    }

    // The fixed set skips the rehearsal instances make at instantiation:
    // with every instance released, each context would compile every program
    // again for it, seconds per report, and what it leaves behind is already
    // measured through the random automation's instances, which rehearse.
    const char* given = std::getenv("FX_NO_REHEARSAL");
    const std::string before = given ? given : "";
    setenv("FX_NO_REHEARSAL", "1", 1);
    for (int side = 0; side < kSides; ++side) {
        for (int k = 0; k < kSetInstances[side]; ++k) {
            Instance in;
            in.width = kCanonicalW;
            in.height = kCanonicalH;
            in.ptr = Instantiate(side, in.width, in.height);
            if (!in.ptr) continue;
            SetDefaults(side, in.ptr);
            sides_[side].instances.push_back(in);
        }
    }
    if (given)
        setenv("FX_NO_REHEARSAL", before.c_str(), 1);
    else
        unsetenv("FX_NO_REHEARSAL");
    for (int f = 0; f < kSetFrames; ++f) {
        for (int side = 0; side < kSides; ++side) {
            Use(side);
            Side& s = sides_[side];
            for (Instance& in : s.instances) {
                s.host->setTime(in.ptr, f / 60.0);
                s.host->setBeat(in.ptr, 120.0f, float(std::fmod(f / 120.0, 1.0)));
                s.host->process(in.ptr, *s.poses[size_t(f % kPoses)]);
                ++frames_;
            }
        }
    }
    for (int side = 0; side < kSides; ++side) {
        Use(side);
        glFinish();
        r.withSet[side] = ScanNames(HostOwned());
    }
    r.heapWithSet = HeapInUse();
    ReleaseAll();
    for (int side = 0; side < kSides; ++side) {
        Use(side);
        glFinish();
        r.empty[side] = ScanNames(HostOwned());
    }
    r.heap = HeapInUse();
    // The allocator gives its free pages back first, so that the resident
    // set counts what is in use rather than how high the interval's peak went.
    malloc_trim(0);
    ProcessMemory(r.rss, r.vsz);

    r.seconds = seconds;
    r.frames = frames_;
    r.instances = instances_;
    r.settings = settings_;
    r.resizes = resizes_;
    r.switches = switches_;
    r.checkedCalls = checkedCalls_;
    r.violations = violations_;
    return r;
}

// ---------------------------------------------------------------------------
// The report

std::string Cell(const NameScan& s) {
    std::string out;
    for (int k = 0; k < kKinds; ++k) out += (k ? "/" : "") + std::to_string(s.live.n[k]);
    return out;
}

std::string KiB(long long bytes) { return std::to_string(bytes / 1024); }

std::string SignedKiB(long long bytes) { return (bytes >= 0 ? "+" : "-") + std::to_string(std::llabs(bytes) / 1024); }

std::string Soak::Header() const {
    std::ostringstream o;
    o << "| report | s | frames | instances | settings | resizes | switches | A empty | B empty | A with set | "
         "B with set | heap KiB | heap with set KiB | RSS KiB | VSZ KiB | checked / violations |\n"
         "|--:|--:|--:|--:|--:|--:|--:|---|---|---|---|--:|--:|--:|--:|--:|\n";
    return o.str();
}

std::string Soak::Row(size_t i) const {
    const Report& r = reports_[i];
    std::ostringstream o;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f", r.seconds);
    o << "| " << i << (i == 1 ? " (warm-up)" : "") << " | " << seconds << " | " << r.frames << " | " << r.instances
      << " | " << r.settings << " | " << r.resizes << " | " << r.switches << " | " << Cell(r.empty[0]) << " | "
      << Cell(r.empty[1]) << " | " << Cell(r.withSet[0]) << " | " << Cell(r.withSet[1]) << " | " << KiB(r.heap)
      << " | " << KiB(r.heapWithSet) << " | " << KiB(r.rss) << " | " << KiB(r.vsz) << " | " << r.checkedCalls << " / " << r.violations << " |\n";
    return o.str();
}

// Rise over the reports from the warm-up's end on, of the least-squares line
// through them: a leak shows as a steady rise, noise does not.
long long FittedRise(const std::vector<Report>& reports, long long Report::*field) {
    const size_t first = 1;
    const size_t n = reports.size() - first;
    if (n < 3) return 0;
    double st = 0, sy = 0;
    for (size_t i = first; i < reports.size(); ++i) {
        st += reports[i].seconds;
        sy += double(reports[i].*field);
    }
    const double mt = st / double(n), my = sy / double(n);
    double num = 0, den = 0;
    for (size_t i = first; i < reports.size(); ++i) {
        const double dt = reports[i].seconds - mt;
        num += dt * (double(reports[i].*field) - my);
        den += dt * dt;
    }
    if (den <= 0) return 0;
    return static_cast<long long>(num / den * (reports.back().seconds - reports[first].seconds));
}

std::string Soak::Verdict(bool& grew) const {
    std::ostringstream o;
    grew = false;
    const Report& warm = reports_[1];

    // GL objects: no kind may exceed its count at the warm-up's end.
    std::vector<std::string> growth;
    GLuint highest = 0, limit = 0;
    for (size_t i = 2; i < reports_.size(); ++i) {
        const Report& r = reports_[i];
        for (int side = 0; side < kSides; ++side) {
            const NameScan* now[2] = {&r.empty[side], &r.withSet[side]};
            const NameScan* then[2] = {&warm.empty[side], &warm.withSet[side]};
            const char* moment[2] = {"with no instance", "with the fixed set"};
            for (int m = 0; m < 2; ++m) {
                for (int k = 0; k < kKinds; ++k) {
                    if (now[m]->live.n[k] > then[m]->live.n[k])
                        growth.push_back(std::string("context ") + kSideNames[side] + ", " + kKindNames[k] + " " +
                                         moment[m] + ": " + std::to_string(then[m]->live.n[k]) + " at the warm-up, " +
                                         std::to_string(now[m]->live.n[k]) + " at report " + std::to_string(i));
                }
            }
        }
    }
    for (const Report& r : reports_)
        for (int side = 0; side < kSides; ++side)
            for (const NameScan* s : {&r.empty[side], &r.withSet[side]}) {
                highest = std::max(highest, s->highest);
                limit = std::max(limit, s->limit);
            }
    if (growth.empty()) {
        o << "- GL objects: no kind grew in either context after the warm-up, with no instance alive nor with the "
             "fixed set (names 1 to "
          << limit << " scanned at least, past each kind's next free name; highest live name " << highest << ").\n";
    } else {
        grew = true;
        o << "- GL objects **grew**:\n";
        for (size_t i = 0; i < growth.size() && i < 20; ++i) o << "  - " << growth[i] << "\n";
        if (growth.size() > 20) o << "  - ... and " << growth.size() - 20 << " more\n";
    }

    // Heap and resident set: within the tolerance of the warm-up's level,
    // without a steady rise.
    struct Figure {
        const char* name;
        long long Report::*field;
        long long tolerance;
    };
    const Figure figures[] = {{"heap in use", &Report::heap, kHeapTolerance},
                              {"heap in use with the fixed set", &Report::heapWithSet, kHeapTolerance},
                              {"resident set", &Report::rss, kRssTolerance}};
    for (const Figure& f : figures) {
        long long lo = warm.*f.field, hi = warm.*f.field;
        for (size_t i = 2; i < reports_.size(); ++i) {
            lo = std::min(lo, reports_[i].*f.field);
            hi = std::max(hi, reports_[i].*f.field);
        }
        const long long rise = FittedRise(reports_, f.field);
        const bool over = hi > warm.*f.field + f.tolerance;
        const bool trend = rise > f.tolerance / 2;
        grew = grew || over || trend;
        o << "- " << f.name << ": " << KiB(warm.*f.field) << " KiB at the warm-up, later " << KiB(lo) << " to "
          << KiB(hi) << " KiB (" << SignedKiB(hi - warm.*f.field) << " KiB at most; tolerance +"
          << KiB(f.tolerance) << " KiB); fitted rise over the later reports " << SignedKiB(rise)
          << " KiB (limit +" << KiB(f.tolerance / 2) << " KiB): "
          << (over ? "**grew beyond the tolerance**" : trend ? "**rises steadily**" : "steady") << ".\n";
    }

    const Report& last = reports_.back();
    o << "- Host contract: " << last.checkedCalls << " checked calls (and the GL error state of both contexts at "
      << "every report), " << last.violations << " violations; " << failedInstances_ << " of " << last.instances
      << " instantiations failed.\n";
    for (const std::string& v : violationLines_) o << "  - " << v << "\n";

    o << "\n**Verdict: " << (grew ? "something grew." : "nothing grew.") << "**\n";
    return o.str();
}

int Soak::Run() {
    std::string error;
    if (!Setup(error)) {
        std::fprintf(stderr, "vyr_soak: %s\n", error.c_str());
        Teardown();
        return 2;
    }
    uint64_t seed = options_.seed;
    if (!options_.seedGiven) seed = SplitMix(uint64_t(Clock::now().time_since_epoch().count()) ^ uint64_t(getpid()));

    std::ostringstream intro;
    intro << "# Soak\n\n";
    intro << "- Plugin: " << vyrhost::DefaultPluginPath() << " (" << params_.size() << " parameters)\n";
    intro << "- OpenGL: " << renderer_ << ", two contexts (A and B)\n";
    intro << "- Seed " << seed << " (the same operations again: --seed=" << seed << ")\n";
    intro << "- " << options_.seconds << " s of random automation, a report every " << options_.reportSeconds
          << " s of it; the warm-up is a tour of every parameter on each context and the first interval\n\n";
    intro << "Each report is taken at the same moment: every instance released, the host's framebuffer and inputs "
             "at "
          << kCanonicalW << "x" << kCanonicalH << ", then a fixed set (" << kSetInstances[0] << " instances on A, "
          << kSetInstances[1] << " on B, default parameters, " << kSetFrames
          << " frames each) run and released again. GL objects of each context, without the host's own framebuffer "
             "and input textures, as textures/framebuffers/renderbuffers/programs/shaders/buffers/vertex "
             "arrays/queries/samplers; \"with set\" while the fixed set is alive, \"empty\" after. s: wall-clock seconds "
             "since the start; frames, instances, settings (parameter changes), resizes and switches (of the current "
             "context) count from the start. Heap: bytes in use by malloc (mallinfo2: uordblks + hblkhd); RSS and VSZ from "
             "/proc/self/statm.\n\n";
    const std::string header = Header();
    std::fputs(intro.str().c_str(), stdout);
    std::fputs(header.c_str(), stdout);
    std::fflush(stdout);

    std::string rows;
    const int intervals = std::max(1, int(std::ceil(options_.seconds / options_.reportSeconds - 1e-9)));
    reports_.reserve(size_t(intervals) + 1);
    rows.reserve(size_t(intervals + 1) * 256);
    const Clock::time_point start = Clock::now();
    auto add = [&]() {
        reports_.push_back(Measure(Seconds(Clock::now() - start)));
        const std::string row = Row(reports_.size() - 1);
        rows += row;
        std::fputs(row.c_str(), stdout);
        std::fflush(stdout);
    };
    add();
    // The steps the warm-up's interval took in its time: every later
    // interval replays exactly those (see the top of the file).
    long warmSteps = 0, armedAt = -1;  // armedAt: the step the warm-up armed its checks at
    for (int interval = 0; interval < intervals; ++interval) {
        dice_.Seed(SplitMix(seed ^ SplitMix(1)));
        if (interval == 0) Tour();
        // The warm-up has its full time of random automation, whatever the
        // tour took; its checked calls come after half of it, and those of
        // every replay after the same step.
        bool checksArmed = false;
        auto arm = [&]() {
            for (Side& s : sides_) s.checkDue = true;
            checksArmed = true;
        };
        if (interval == 0) {
            const Clock::time_point begin = Clock::now();
            const double length = std::min(options_.reportSeconds, options_.seconds);
            while (true) {
                const double now = Seconds(Clock::now() - begin);
                if (now >= length) break;
                if (!checksArmed && now >= 0.5 * length) {
                    arm();
                    armedAt = warmSteps;
                }
                Step();
                ++warmSteps;
            }
        } else {
            for (long step = 0; step < warmSteps; ++step) {
                if (!checksArmed && armedAt >= 0 && step >= armedAt) arm();
                Step();
            }
        }
        add();
    }

    bool grew = false;
    const std::string verdict = Verdict(grew);
    std::fputs("\n", stdout);
    std::fputs(verdict.c_str(), stdout);
    std::fflush(stdout);
    Teardown();

    if (!options_.summaryFile.empty()) {
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::path(options_.summaryFile).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        std::ofstream file(options_.summaryFile);
        file << intro.str() << header << rows << "\n" << verdict;
        if (!file) {
            std::fprintf(stderr, "vyr_soak: cannot write %s\n", options_.summaryFile.c_str());
            return 2;
        }
    }
    return grew ? 1 : 0;
}

}  // namespace

int RunSoak(const SoakOptions& options) {
    if (!(options.seconds > 0) || !(options.reportSeconds > 0)) {
        std::fprintf(stderr, "vyr_soak: --seconds and --report take a number of seconds above 0\n");
        return 2;
    }
    if (options.seconds < 3 * options.reportSeconds) {
        std::fprintf(stderr,
                     "vyr_soak: the soak needs at least three report intervals (the warm-up and two to compare "
                     "with it): --seconds=%g is less than 3 x --report=%g\n",
                     options.seconds, options.reportSeconds);
        return 2;
    }
    Soak soak(options);
    return soak.Run();
}

}  // namespace vyrsoak
