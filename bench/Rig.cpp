#include "bench/Rig.h"

#include <GL/glew.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>

#include "bench/CopyFloor.h"
#include "bench/soak/Census.h"
#include "tools/host/HostPlatform.h"
#include "tools/host/HeadlessHost.h"
#include "tools/host/Performer.h"

namespace fs = std::filesystem;

namespace vyrbench {

const char* const kGroupNames[kGroupCount] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// ---------------------------------------------------------------------------
// plugMain, wrapped: the gate opens only around the calls being measured, and
// the call's own wall and thread time are taken right at the boundary.

constexpr int kSlots = 4;  // plain copy, timed copy, the timeline's fresh copy of the moment, the other build
enum Slot { kPlainSlot = 0, kTimedSlot = 1, kFreshSlot = 2, kBeforeSlot = 3 };
FF_Main_FuncPtr g_realMain[kSlots] = {};

struct CallClock {
    bool measure = false;
    Gate gate = kGateOff;
    Clock::time_point start;
    double wallMs = 0, threadMs = 0;
};
CallClock g_call;

template <int S>
FFMixed FF_CALL GatedMain(uint32_t code, FFMixed input, void* instance) {
    if (!g_call.measure) return g_realMain[S](code, input, instance);
    const double c0 = ThreadCpuMs();
    const Clock::time_point t0 = Clock::now();
    SetGate(g_call.gate);
    const FFMixed r = g_realMain[S](code, input, instance);
    SetGate(kGateOff);
    const Clock::time_point t1 = Clock::now();
    g_call.threadMs = ThreadCpuMs() - c0;
    g_call.start = t0;
    g_call.wallMs = Ms(t1 - t0);
    return r;
}
const FF_Main_FuncPtr kGatedMain[kSlots] = {&GatedMain<0>, &GatedMain<1>, &GatedMain<2>, &GatedMain<3>};

// Standard error goes elsewhere while the timed copy runs: its pass timer
// prints a line every 30 frames, which the capture in the GL layer makes
// unnecessary.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open("/dev/null", O_WRONLY);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }

private:
    int saved_ = -1;
};

// What a program of the plugin does and which timing group of its pass timer
// it belongs to (kGroupNames), told by the label the plugin gives it with
// glObjectLabel where the driver offers KHR_debug ("vyr mask blur", "vyr main
// (lean)", ...; the plugin deletes its shader objects after linking, so their
// text cannot be read back). The pass is the label without "vyr " and
// without what it says in brackets (the variants of one pass: "main (lean)"
// is "main"); the group follows from the first word of the pass, every pass
// not named here being a field pass.
struct GroupOf {
    const char* start;  // the pass's name begins with this
    int group;
};
const GroupOf kGroupsByName[] = {
    {"stabilisation", 0}, {"motion history", 0}, {"echo", 2},        {"pre", 3},    {"state", 4},
    {"main", 5},          {"tile", 5},           {"copy to host", 6}, {"upscale", 6}, {"debris", 7},
};

// The pass a program draws, without its time. Program 0 stands for the
// clears; a program without a label of the plugin's (a driver without
// KHR_debug) is "other".
FrameMeasurement::Pass ProgramRole(GLuint program) {
    if (program == 0) return {"clears", -1, 0.0};
    char label[128] = {0};
    GLsizei length = 0;
    if (glIsProgram(program) && (GLEW_KHR_debug || GLEW_VERSION_4_3) && glGetObjectLabel)
        glGetObjectLabel(GL_PROGRAM, program, GLsizei(sizeof label), &length, label);
    if (std::strncmp(label, "vyr ", 4) != 0) return {"other", -1, 0.0};
    std::string pass = label + 4;
    const size_t bracket = pass.find(" (");
    if (bracket != std::string::npos) pass.resize(bracket);
    int group = 1;
    for (const GroupOf& g : kGroupsByName)
        if (pass.compare(0, std::strlen(g.start), g.start) == 0) group = g.group;
    return {pass, group, 0.0};
}

}  // namespace

// ---------------------------------------------------------------------------

struct Copy {
    std::string path;
    int slot = 0;
    std::unique_ptr<vyrhost::PluginLibrary> library;
    std::unique_ptr<vyrhost::Host> host;
    std::map<std::string, uint32_t> index;
    std::vector<float> defaults;

    uint32_t Param(const std::string& name) const {
        auto it = index.find(name);
        if (it == index.end()) {
            std::fprintf(stderr, "vyr_bench: the plugin has no parameter \"%s\"\n", name.c_str());
            std::exit(1);
        }
        return it->second;
    }
};

struct Instance {
    Copy* copy = nullptr;
    void* ptr = nullptr;
    double time = 0.0;
    long frame = 0;
};

// The frames of one output size: the host's framebuffer and a short loop of
// the built-in performer, uploaded once (drawing the performer on the CPU
// every frame would cost more than the effect at 4K).
struct Scene {
    int width = 0, height = 0;
    std::unique_ptr<vyrhost::HostFramebuffer> framebuffer;
    std::vector<std::unique_ptr<vyrhost::InputTexture>> inputs;
};

struct Rig::Impl {
    std::unique_ptr<vyrhost::GlContext> context;
    std::string source;  // the built plugin
    std::string folder;  // copies and captured output
    std::unique_ptr<Copy> plain, timed;
    std::unique_ptr<Copy> before;  // another build, for side-by-side comparisons
    std::unique_ptr<Scene> scene;
    Instance plainInstance, timedInstance;
    Instance otherInstance;   // a second instance of the plain copy, for side-by-side comparisons
    Instance beforeInstance;  // an instance of the other build
    int copies = 0;
    CopyFloor floor;
    std::map<std::pair<int, int>, double> floorMs;
    vyrhost::InputKind inputKind;
    bool driverWarm = false;  // the driver's compiler has run once in this process

    std::unique_ptr<Copy> Load(const std::string& tag, bool passTimes, int slot, std::string& error,
                               const std::string& from = "") {
        const std::string& file = from.empty() ? source : from;
        auto c = std::make_unique<Copy>();
        c->path = folder + "/Vyr_Brush_" + tag + "_" + std::to_string(copies++) + ".so";
        c->slot = slot;
        std::error_code ec;
        fs::copy_file(file, c->path, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + file + ": " + ec.message();
            return nullptr;
        }
        if (passTimes) setenv("FX_PASS_TIMES", "1", 1);
        c->library = std::make_unique<vyrhost::PluginLibrary>(c->path);
        unsetenv("FX_PASS_TIMES");
        if (!c->library->ok()) {
            error = c->library->error();
            return nullptr;
        }
        g_realMain[slot] = c->library->plugMain();
        c->host = std::make_unique<vyrhost::Host>(kGatedMain[slot]);
        c->host->setChecking(false);  // the contract check costs many GL queries per call
        c->host->initialise();
        const uint32_t n = c->host->paramCount();
        for (uint32_t i = 0; i < n && n != FF_FAIL; ++i) {
            c->index[c->host->paramName(i)] = i;
            c->defaults.push_back(c->host->paramDefault(i));
        }
        return c;
    }

    void Unload(std::unique_ptr<Copy>& c) {
        if (!c) return;
        const std::string path = c->path;
        c->host.reset();
        c->library.reset();  // says goodbye (deinitialise) and unloads
        c.reset();
        std::error_code ec;
        fs::remove(path, ec);
    }

    void* Instantiate(Copy& c, int w, int h) {
        void* p = c.host->instantiate(w, h);
        // The copy's first instance ran glewInit, which points GLEW's
        // entries back at the driver.
        WrapGlewEntryPoints();
        return p;
    }

    void UseScene(int w, int h) {
        if (scene && scene->width == w && scene->height == h) return;
        DropInstances();
        UseSceneKeepingInstances(w, h);
    }

    // The same, for a caller whose instances live through the change of size
    // (a host resizing its composition).
    void UseSceneKeepingInstances(int w, int h) {
        if (scene && scene->width == w && scene->height == h) return;
        scene.reset();
        glFinish();
        scene = std::make_unique<Scene>();
        scene->width = w;
        scene->height = h;
        scene->framebuffer = std::make_unique<vyrhost::HostFramebuffer>(w, h);
        // Eight poses 50 ms apart, played forwards and backwards: the body
        // always moves, as the motion field and debris need, without a jump.
        for (int k = 0; k < 8; ++k) {
            auto t = std::make_unique<vyrhost::InputTexture>(w, h, 0, 0, inputKind);
            t->upload(vyrhost::RenderPerformer(w, h, 1.0 + 0.05 * k));
            scene->inputs.push_back(std::move(t));
        }
        for (Copy* c : {plain.get(), timed.get(), before.get()})
            if (c) c->host->setTarget(*scene->framebuffer);
    }

    void DropInstances() {
        for (Instance* in : {&plainInstance, &timedInstance, &otherInstance, &beforeInstance}) {
            if (in->ptr) in->copy->host->deinstantiate(in->ptr);
            *in = Instance();
        }
    }

    void EnsureInstance(Instance& in, Copy& c) {
        if (in.ptr) return;
        in = Instance();
        in.copy = &c;
        in.ptr = Instantiate(c, scene->width, scene->height);
    }

    void Apply(Instance& in, const Config& config) {
        Copy& c = *in.copy;
        for (uint32_t i = 0; i < c.defaults.size(); ++i) c.host->setParam(in.ptr, i, c.defaults[i]);
        for (const Setting& s : config.settings) c.host->setParam(in.ptr, c.Param(s.name), s.value);
    }

    void Step(Instance& in) {
        const long n = long(scene->inputs.size());
        const long period = 2 * (n - 1);
        long k = in.frame % period;
        if (k >= n) k = period - k;
        vyrhost::Host& host = *in.copy->host;
        host.setTarget(*scene->framebuffer);
        host.setTime(in.ptr, in.time);
        host.setBeat(in.ptr, 120.0f, float(std::fmod(in.time / 2.0, 1.0)));  // 4/4 at 120 bpm: a bar is 2 s
        host.process(in.ptr, *scene->inputs[size_t(k)]);
        in.time += 1.0 / 60.0;
        ++in.frame;
    }

    // One frame with the GPU idle before and after: returns glFinish-to-
    // glFinish milliseconds, with the plugMain call's own times in g_call.
    double TimedFrame(Instance& in, Gate gate) {
        glFinish();
        g_call.gate = gate;
        g_call.measure = true;
        Step(in);
        g_call.measure = false;
        glFinish();
        return Ms(Clock::now() - g_call.start);
    }
};

Rig& Rig::Get() {
    static Rig rig;
    return rig;
}

Rig::Rig() : impl_(std::make_unique<Impl>()) {
    // Repeatable animation: the effect's clock follows the time we send.
    setenv("FX_DEMO_CLOCK", "1", 1);
    // Diagnostics stay off unless a copy asks for the pass timer.
    unsetenv("FX_PERF");
    unsetenv("FX_PASS_TIMES");
    // Every copy compiles its programs from scratch: a disk cache filled by an
    // earlier run would make the first instance look cheap.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    PrimeTracing();

    char folder[] = "/tmp/vyr_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        error_ = "cannot create a temporary folder";
        return;
    }
    impl_->folder = folder;
    impl_->source = vyrhost::DefaultPluginPath();
    if (!fs::exists(impl_->source)) {
        error_ = "no plugin at " + impl_->source + " (set VYR_PLUGIN)";
        return;
    }
    impl_->context = std::make_unique<vyrhost::GlContext>();
    if (!impl_->context->ok()) {
        error_ = "cannot create an OpenGL context: " + impl_->context->error();
        return;
    }
    // A real host does not run with debug output on; the driver's checks
    // behind it cost time on every call.
    glDisable(GL_DEBUG_OUTPUT);
    glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    SetPluginFileMarker("/Vyr_Brush_");

    impl_->plain = impl_->Load("plain", false, kPlainSlot, error_);
    if (!impl_->plain) return;
    impl_->timed = impl_->Load("timed", true, kTimedSlot, error_);
    if (!impl_->timed) return;
    ok_ = true;
}

void Rig::Shutdown() {
    if (impl_->context && impl_->context->ok()) {
        impl_->DropInstances();
        impl_->scene.reset();
        impl_->Unload(impl_->plain);
        impl_->Unload(impl_->timed);
        impl_->Unload(impl_->before);
        impl_->floor.Release();
    }
    impl_->context.reset();
    std::error_code ec;
    if (!impl_->folder.empty()) fs::remove_all(impl_->folder, ec);
    impl_->folder.clear();
    ok_ = false;
}

// Nothing of the plugin may run from here: the copies' own static objects
// were registered for destruction after this one, so they are gone already.
Rig::~Rig() = default;

std::string Rig::GlString(unsigned name) const {
    const GLubyte* s = impl_->context && impl_->context->ok() ? glGetString(name) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}

FrameMeasurement Rig::MeasureFrames(int width, int height, const Config& config, const Plan& plan) {
    Impl& r = *impl_;
    FrameMeasurement m;
    m.width = width;
    m.height = height;
    m.config = config.name;
    m.copyFloorMs = CopyFloorMs(width, height);

    r.UseScene(width, height);
    r.EnsureInstance(r.plainInstance, *r.plain);
    r.EnsureInstance(r.timedInstance, *r.timed);
    if (!r.plainInstance.ptr || !r.timedInstance.ptr) return m;
    r.Apply(r.plainInstance, config);
    r.Apply(r.timedInstance, config);

    // The plain copy: frame and plugMain times and every count.
    for (int i = 0; i < plan.warmup; ++i) r.Step(r.plainInstance);
    const GlTally gl0 = GlCounts();
    const AllocTally a0 = AllocCounts();
    double cpu = 0, thread = 0;
    for (int i = 0; i < plan.frames; ++i) {
        const uint64_t before = AllocCounts().pluginAllocs;
        m.frameMs.push_back(r.TimedFrame(r.plainInstance, kGateTrace));
        cpu += g_call.wallMs;
        thread += g_call.threadMs;
        if (AllocCounts().pluginAllocs > before) ++m.framesWithPluginAllocs;
    }
    m.frames = plan.frames;
    const GlTally gl = GlCounts() - gl0;
    const AllocTally al = AllocCounts() - a0;
    const double n = plan.frames > 0 ? double(plan.frames) : 1.0;
    m.frameMin = m.frameMs.empty() ? 0.0 : m.frameMs[0];
    for (double f : m.frameMs) {
        m.frameMean += f / n;
        if (f < m.frameMin) m.frameMin = f;
    }
    m.cpuMs = cpu / n;
    m.cpuThreadMs = thread / n;
    m.glCallMs = gl.glMs / n;
    m.ownMs = m.cpuMs - m.glCallMs;
    m.glCalls = double(gl.calls) / n;
    m.lookups = double(gl.lookups) / n;
    m.waits = double(gl.waits) / n;
    m.stateQueries = double(gl.stateQueries) / n;
    m.scenes = double(gl.scenes) / n;
    for (uint64_t c : gl.perEntry) m.perEntry.push_back(double(c) / n);
    m.cxxNew = double(al.cxxNew) / n;
    m.mallocs = double(al.mallocs) / n;
    m.pluginAllocs = double(al.pluginAllocs) / n;
    m.driverAllocs = double(al.driverAllocs) / n;

    // Where the frame's GPU time goes, pass by pass.
    if (plan.profileFrames > 0) {
        ProfileDraws(true);
        for (int i = 0; i < plan.profileFrames; ++i) {
            glFinish();
            g_call.gate = kGateCount;
            g_call.measure = true;
            r.Step(r.plainInstance);
            g_call.measure = false;
        }
        const auto profile = TakeDrawProfile();
        ProfileDraws(false);
        for (const auto& [program, ms] : profile) {
            FrameMeasurement::Pass pass = ProgramRole(program);
            pass.ms = ms / plan.profileFrames;
            bool merged = false;
            for (FrameMeasurement::Pass& p : m.passes)
                if (p.role == pass.role) {
                    p.ms += pass.ms;
                    merged = true;
                }
            if (!merged) m.passes.push_back(pass);
            if (pass.group >= 0)
                m.drawGroups[pass.group] += pass.ms;
            else if (program == 0)
                m.drawClears += pass.ms;
            m.drawSum += pass.ms;
        }
    }

    // The timed copy: its pass timer's group times, frame by frame.
    {
        QuietStderr quiet;
        CapturePassTimer(true);
        for (int i = 0; i < plan.timedWarmup; ++i) r.Step(r.timedInstance);
        double ms[kGroupCount];
        TakePassTimes(ms);
        for (int i = 0; i < plan.timedFrames; ++i) r.Step(r.timedInstance);
        m.gpuOk = TakePassTimes(ms) && plan.timedFrames > 0;
        CapturePassTimer(false);
        for (int k = 0; k < kGroupCount && m.gpuOk; ++k) {
            m.gpu[k] = ms[k] / plan.timedFrames;
            m.gpuSum += m.gpu[k];
        }
        m.timedFrames = plan.timedFrames;
    }

    frameResults_.push_back(m);
    return m;
}

RatioMeasurement Rig::MeasureRatio(int width, int height, const Config& a, const Config& b, int warmup,
                                   int frames) {
    Impl& r = *impl_;
    RatioMeasurement m;
    m.width = width;
    m.height = height;
    m.a = a.name;
    m.b = b.name;
    r.UseScene(width, height);
    r.EnsureInstance(r.plainInstance, *r.plain);
    r.EnsureInstance(r.otherInstance, *r.plain);
    if (!r.plainInstance.ptr || !r.otherInstance.ptr) return m;
    r.Apply(r.plainInstance, a);
    r.Apply(r.otherInstance, b);
    for (int i = 0; i < warmup; ++i) {
        r.Step(r.plainInstance);
        r.Step(r.otherInstance);
    }
    // Alternating frames see the same load on the machine.
    for (int i = 0; i < frames; ++i) {
        m.aMs += r.TimedFrame(r.plainInstance, kGateOff) / frames;
        m.bMs += r.TimedFrame(r.otherInstance, kGateOff) / frames;
    }
    m.frames = frames;
    ratioResults_.push_back(m);
    return m;
}

bool Rig::LoadBefore(const std::string& path) {
    Impl& r = *impl_;
    if (!fs::exists(path)) {
        error_ = "no plugin at " + path + " (--vyr_versus)";
        return false;
    }
    r.before = r.Load("before", false, kBeforeSlot, error_, path);
    if (!r.before) return false;
    beforePath_ = path;
    return true;
}

bool Rig::HasBefore() const { return impl_->before != nullptr; }

VersusMeasurement Rig::MeasureVersus(int width, int height, const Config& config, int warmup, int frames) {
    Impl& r = *impl_;
    VersusMeasurement m;
    m.width = width;
    m.height = height;
    m.config = config.name;
    if (!r.before) return m;
    m.copyFloorMs = CopyFloorMs(width, height);
    r.UseScene(width, height);
    // A new instance's first frames are cheaper than a show's: its body
    // physics and spring start at rest and take about a second to carry the
    // performer's motion, and until then the effect reads its picture
    // undisplaced. New instances first play that second with the defaults,
    // so that the first setting measured at a size meets them as every later
    // one does.
    const bool fresh = !r.plainInstance.ptr || !r.beforeInstance.ptr;
    r.EnsureInstance(r.plainInstance, *r.plain);
    r.EnsureInstance(r.beforeInstance, *r.before);
    if (!r.plainInstance.ptr || !r.beforeInstance.ptr) return m;
    if (fresh) {
        const int settle = 30;
        for (int i = 0; i < settle; ++i) {
            r.Step(r.plainInstance);
            r.Step(r.beforeInstance);
        }
    }
    r.Apply(r.plainInstance, config);
    r.Apply(r.beforeInstance, config);
    for (int i = 0; i < warmup; ++i) {
        r.Step(r.plainInstance);
        r.Step(r.beforeInstance);
    }
    // Alternating frames see the same load on the machine; medians keep a
    // frame that the machine interrupted out of the figures.
    std::vector<double> now, before;
    for (int i = 0; i < frames; ++i) {
        now.push_back(r.TimedFrame(r.plainInstance, kGateOff));
        before.push_back(r.TimedFrame(r.beforeInstance, kGateOff));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    m.nowMs = median(now);
    m.beforeMs = median(before);
    m.frames = frames;
    versusResults_.push_back(m);
    return m;
}

double Rig::CopyFloorMs(int width, int height) {
    Impl& r = *impl_;
    const auto key = std::make_pair(width, height);
    if (auto it = r.floorMs.find(key); it != r.floorMs.end()) return it->second;
    r.UseScene(width, height);
    if (!r.floor.Init()) return 0.0;
    const double ms = r.floor.Measure(r.scene->framebuffer->fbo(), width, height, r.scene->inputs[0]->glName(), 9);
    r.floorMs[key] = ms;
    return ms;
}

const std::map<std::pair<int, int>, double>& Rig::CopyFloors() const { return impl_->floorMs; }

void Rig::SetInputKind(int format, int wrap) {
    impl_->inputKind.format = vyrhost::InputKind::Format(format);
    impl_->inputKind.wrap = vyrhost::InputKind::Wrap(wrap);
}

std::string Rig::InputKindName() const {
    return std::string(vyrhost::FormatName(impl_->inputKind.format)) + ", " +
           vyrhost::WrapName(impl_->inputKind.wrap) + " wrap";
}

TimelineResult Rig::MeasureTimeline(int width, int height, bool rehearse, unsigned seed) {
    Impl& r = *impl_;
    TimelineResult t;
    t.width = width;
    t.height = height;
    t.rehearsed = rehearse;
    t.input = InputKindName();
    // Read by the plugin at each instantiation.
    if (rehearse)
        unsetenv("FX_NO_REHEARSAL");
    else
        setenv("FX_NO_REHEARSAL", "1", 1);
    t.steadyFrames = 6;
    r.UseScene(width, height);
    std::string error;
    // The process's first compile pages the driver's compiler in and grows
    // its allocators: paid once, by a throwaway copy, so that neither run's
    // first frame nor its memory carries it (whichever runs first).
    if (!r.driverWarm) {
        if (std::unique_ptr<Copy> w = r.Load("warm-up", false, kFreshSlot, error)) {
            w->host->setTarget(*r.scene->framebuffer);
            setenv("FX_NO_REHEARSAL", "1", 1);
            Instance in{w.get(), w->host->instantiate(width, height)};
            WrapGlewEntryPoints();
            if (in.ptr) {
                r.Apply(in, Config{"defaults", {}});
                r.TimedFrame(in, kGateOff);
                w->host->deinstantiate(in.ptr);
            }
            r.Unload(w);
            if (rehearse) unsetenv("FX_NO_REHEARSAL");
            r.driverWarm = true;
        }
    }
    std::unique_ptr<Copy> c = r.Load("timeline", false, kFreshSlot, error);
    if (!c) {
        std::fprintf(stderr, "vyr_bench: %s\n", error.c_str());
        return t;
    }
    c->host->setTarget(*r.scene->framebuffer);

    // The frame of an event and the median of the steady frames after it.
    auto event = [&](Instance& in, const std::string& name) {
        TimelineEvent e;
        e.name = name;
        e.eventMs = r.TimedFrame(in, kGateOff);
        std::vector<double> steady;
        for (int i = 0; i < t.steadyFrames; ++i) steady.push_back(r.TimedFrame(in, kGateOff));
        std::sort(steady.begin(), steady.end());
        e.steadyMs = steady[steady.size() / 2];
        t.events.push_back(e);
        std::fprintf(stderr, "vyr_bench: %s%-44s %8.1f ms, steady %7.1f ms, %5.2f x\n", rehearse ? "" : "(no rehearsal) ", name.c_str(), e.eventMs,
                     e.steadyMs, e.eventMs / e.steadyMs);
    };
    auto set = [&](Instance& in, const char* param, float value) { c->host->setParam(in.ptr, c->Param(param), value); };

    glFinish();
    const long long code0 = vyrhost::platform::GeneratedCode();
    const long long heap0 = vyrsoak::HeapInUse();
    Clock::time_point t0 = Clock::now();
    Instance a{c.get(), c->host->instantiate(width, height)};
    glFinish();
    t.instantiateMs = Ms(Clock::now() - t0);
    t.codeInstantiate = vyrhost::platform::GeneratedCode() - code0;
    t.heapInstantiate = vyrsoak::HeapInUse() - heap0;
    WrapGlewEntryPoints();
    if (!a.ptr) {
        std::fprintf(stderr, "vyr_bench: the timeline's instance could not be made\n");
        r.Unload(c);
        return t;
    }
    r.Apply(a, Config{"defaults", {}});
    event(a, "first frame of a new instance");

    if (seed != 0) {
        // A show of random switches, each on top of whatever is on already,
        // as a VJ plays: the combinations no fixed list of looks foresees.
        struct Switch {
            const char* param;
            std::vector<float> values;
        };
        const Switch switches[] = {{"Material", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                                   {"Debris", {0.0f, 0.35f, 1.0f}},
                                   {"Scope", {0, 1}},
                                   {"Studio_3D", {0.0f, 0.5f, 1.0f}},
                                   {"Volume_3D", {0, 1}},
                                   {"Motion_Mode", {0, 1}},
                                   {"Render_Scale", {0, 1, 2, 3}},
                                   {"Edge_Smooth", {0.0f, 0.8f}},
                                   {"Mask_Source", {0, 1}},
                                   {"Inertia", {0, 1, 2}}};
        std::mt19937 rng(seed);
        for (int k = 0; k < 40; ++k) {
            const Switch& s = switches[rng() % (sizeof switches / sizeof switches[0])];
            const float value = s.values[rng() % s.values.size()];
            set(a, s.param, value);
            char name[96];
            std::snprintf(name, sizeof name, "%d: %s %g", k + 1, s.param, double(value));
            event(a, name);
        }
    } else {
        // The fixed show: each step's settings, then its event.
        struct Step {
            std::vector<std::pair<const char*, float>> settings;
            std::string event;
        };
        std::vector<Step> show = {{{{"Material", 1.0f}, {"Debris", 1.0f}}, "Debris 1, Material \"Auto\" switched on"}};
        const char* const materials[] = {"Fragment", "Solid", "Leaf Paper", "Water", "Viscous",
                                         "Gas Fire", "Light",    "Sparks",     "Sand Dust", "Digital"};
        for (int m = 0; m < 10; ++m)
            show.push_back({{{"Material", float(m + 2)}}, std::string("Material \"") + materials[m] + "\""});
        const Step rest[] = {
            {{{"Material", 0.0f}}, "Material \"None\" (debris off)"},
            {{{"Motion_Mode", 1.0f}}, "Motion_Mode \"Motion\" switched on"},
            {{{"Motion_Mode", 0.0f}}, "Motion_Mode off"},
            {{{"Render_Scale", 3.0f}}, "Render_Scale 50%"},
            {{{"Render_Scale", 0.0f}}, "Render_Scale \"Auto\""},
            {{{"Studio_3D", 1.0f}}, "Studio_3D 1"},
            {{{"Volume_3D", 1.0f}}, "Volume_3D 1 (with Studio 3D)"},
            {{{"Studio_3D", 0.0f}}, "Studio 3D off, Volume_3D kept"},
            {{{"Volume_3D", 0.0f}}, "Volume 3D off"},
            // Settings a VJ changes less often in a show.
            {{{"Edge_Smooth", 0.0f}}, "Edge_Smooth 0 (no stabilisation)"},
            {{{"Edge_Smooth", 0.8f}, {"Mask_Source", 1.0f}}, "Mask_Source \"Luma Key\""},
            {{{"Mask_Source", 0.0f}, {"Scope", 0.0f}}, "Scope \"Full Frame\""},
            // Features on top of each other: the full frame drawn with Studio
            // 3D, into the reduced target, with the reveal, with debris and
            // with the volume look.
            {{{"Studio_3D", 1.0f}}, "Studio_3D 1 on the full frame"},
            {{{"Studio_3D", 0.0f}, {"Render_Scale", 3.0f}}, "Render_Scale 50% on the full frame"},
            {{{"Motion_Mode", 1.0f}}, "Motion_Mode \"Motion\" on it"},
            {{{"Render_Scale", 0.0f}}, "Render_Scale \"Auto\", the reveal on the full frame"},
            {{{"Motion_Mode", 0.0f}, {"Material", 3.0f}, {"Debris", 0.35f}},
             "Material \"Solid\", Debris 0.35 on the full frame"},
            {{{"Volume_3D", 1.0f}}, "Volume_3D 1 on it"},
            {{{"Volume_3D", 0.0f}, {"Material", 0.0f}, {"Scope", 1.0f}}, "Volume 3D, debris off, Scope \"Person\""},
        };
        show.insert(show.end(), std::begin(rest), std::end(rest));
        for (const Step& step : show) {
            for (const auto& [param, value] : step.settings) set(a, param, value);
            event(a, step.event);
        }
    }

    // A resize: the host's framebuffer and inputs change size, the instance
    // is told, and back.
    const int rw = width * 5 / 4, rh = height * 5 / 4;
    c->host->resize(a.ptr, rw, rh);
    r.UseSceneKeepingInstances(rw, rh);
    c->host->setTarget(*r.scene->framebuffer);
    event(a, "a resize to " + std::to_string(rw) + "x" + std::to_string(rh));
    c->host->resize(a.ptr, width, height);
    r.UseSceneKeepingInstances(width, height);
    c->host->setTarget(*r.scene->framebuffer);
    event(a, "a resize back to " + std::to_string(width) + "x" + std::to_string(height));
    t.codeShow = vyrhost::platform::GeneratedCode() - code0;
    t.heapShow = vyrsoak::HeapInUse() - heap0;

    glFinish();
    t0 = Clock::now();
    Instance b{c.get(), c->host->instantiate(width, height)};
    glFinish();
    t.secondInstantiateMs = Ms(Clock::now() - t0);
    WrapGlewEntryPoints();
    if (b.ptr) {
        r.Apply(b, Config{"defaults", {}});
        event(b, "a second instance's first frame");
        c->host->deinstantiate(b.ptr);
    }
    c->host->deinstantiate(a.ptr);
    r.Unload(c);
    unsetenv("FX_NO_REHEARSAL");
    timelineResults_.push_back(t);
    return t;
}

}  // namespace vyrbench
