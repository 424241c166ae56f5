// vyr_render: renders a run of frames through the plugin, headless, exactly as
// a VJ host would drive it, and writes them as PNG files. Without --input the
// built-in dancer is the footage.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"
#include "tools/host/HostPlatform.h"
#include "tools/host/Performer.h"
#include "tools/host/Png.h"
#include "tools/render/InputSequence.h"
#include "tools/render/Progress.h"
#include "tools/render/Settings.h"

namespace fs = std::filesystem;
using namespace vyrhost;
using namespace vyrrender;

namespace {

struct Options {
    std::string plugin;
    std::string out;
    int frames = 48;
    std::string size = "640x360";
    std::string input;
    double dt = 1.0 / 30.0;
    double bpm = 120.0;
    std::vector<std::string> sets;
    std::string background;
    bool quiet = false;
};

// "#RRGGBB" or "RRGGBB" into 0..255 components.
bool ParseColour(std::string text, uint8_t rgb[3]) {
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const unsigned long v = std::stoul(text, nullptr, 16);
    rgb[0] = uint8_t(v >> 16);
    rgb[1] = uint8_t(v >> 8);
    rgb[2] = uint8_t(v);
    return true;
}

// Lays a premultiplied frame over an opaque colour, for previews where the
// effect's transparency would otherwise show as the viewer's background.
void Flatten(Image& img, const uint8_t bg[3]) {
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const int keep = 255 - img.rgba[i + 3];
        for (int c = 0; c < 3; ++c) img.rgba[i + c] = uint8_t(img.rgba[i + c] + (bg[c] * keep + 127) / 255);
        img.rgba[i + 3] = 255;
    }
}

Progress* g_progress = nullptr;

void PluginLog(const char* text) {
    if (g_progress) g_progress->finish();  // don't write into the middle of the bar
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(stderr, "[plugin] %s\n", line.c_str());
}

int Fail(const std::string& message) {
    if (g_progress) g_progress->finish();
    std::fprintf(stderr, "vyr_render: error: %s\n", message.c_str());
    return 1;
}

// Prints every contract violation the host has seen; true when there were any.
bool ReportViolations(Host& host) {
    if (host.violations().empty()) return false;
    if (g_progress) g_progress->finish();
    for (const std::string& v : host.violations())
        std::fprintf(stderr, "vyr_render: error: host contract violated: %s\n", v.c_str());
    return true;
}

std::string FramePath(const std::string& dir, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", index);
    return (fs::path(dir) / name).string();
}

// Ends the plugin instance on every way out of Render, so an error midway
// still lets the plugin release its GL objects while the context is alive.
struct InstanceGuard {
    Host& host;
    void* instance = nullptr;
    bool initialised = false;
    ~InstanceGuard() {
        host.setChecking(false);
        if (instance) host.deinstantiate(instance);
        if (initialised) host.deinitialise();
    }
};

int Render(const Options& opt) {
    int width = 0, height = 0;
    std::string error;
    if (!ParseSize(opt.size, width, height, error)) return Fail(error);

    std::vector<Assignment> assignments;
    for (const std::string& s : opt.sets) {
        Assignment a;
        if (!ParseAssignment(s, a, error)) return Fail(error);
        assignments.push_back(a);
    }

    uint8_t background[3] = {0, 0, 0};
    const bool flatten = !opt.background.empty();
    if (flatten && !ParseColour(opt.background, background))
        return Fail("'" + opt.background + "' is not a colour; use #RRGGBB");

    InputSequence sequence;
    const bool useFootage = !opt.input.empty();
    if (useFootage && !sequence.open(opt.input, error)) return Fail(error);

    std::error_code ec;
    fs::create_directories(opt.out, ec);
    if (ec || !fs::is_directory(opt.out)) return Fail("cannot create output directory '" + opt.out + "'" +
                                                      (ec ? ": " + ec.message() : std::string()));

    // The plugin reads this when it loads: its animation clock then follows
    // the time we send instead of the wall clock, so renders are repeatable.
    platform::SetEnvironment("FX_DEMO_CLOCK", "1");

    GlContext context;
    if (!context.ok()) return Fail("cannot create an OpenGL context: " + context.error());

    PluginLibrary library(opt.plugin);
    if (!library.ok()) return Fail(library.error());
    if (library.setLogCallback()) library.setLogCallback()(&PluginLog);

    Host host(library);
    HostFramebuffer target(width, height);
    host.setTarget(target);

    InstanceGuard guard{host};
    if (host.initialise() != FF_SUCCESS) return Fail("the plugin '" + opt.plugin + "' failed to initialise");
    guard.initialised = true;
    guard.instance = host.instantiate(width, height);
    if (!guard.instance)
        return Fail("the plugin could not be instantiated at " + std::to_string(width) + "x" + std::to_string(height));
    void* instance = guard.instance;

    for (const Assignment& a : assignments)
        if (!ApplyAssignment(host, instance, a, error)) return Fail(error);
    if (ReportViolations(host)) return 1;

    Progress progress(opt.frames, !opt.quiet, platform::StderrIsTerminal());
    g_progress = &progress;
    struct ProgressReset {
        ~ProgressReset() { g_progress = nullptr; }
    } progressReset;

    std::unique_ptr<InputTexture> input;
    Image frame;
    for (int i = 0; i < opt.frames; ++i) {
        const double seconds = double(i) * opt.dt;
        if (useFootage) {
            if (!sequence.load(size_t(i), frame, error)) return Fail(error);
        } else {
            frame = RenderPerformer(width, height, seconds);
        }
        // Footage of another size goes in at its own size; the output keeps --size.
        if (!input || input->record().Width != uint32_t(frame.width) ||
            input->record().Height != uint32_t(frame.height))
            input = std::make_unique<InputTexture>(frame.width, frame.height);
        input->upload(frame);

        // Four beats to the bar.
        const double bars = seconds * opt.bpm / 60.0 / 4.0;
        const float barPhase = float(bars - std::floor(bars));
        host.setTime(instance, seconds);
        host.setBeat(instance, float(opt.bpm), barPhase);
        target.clear(0.f, 0.f, 0.f, 0.f);
        if (host.process(instance, *input) != FF_SUCCESS)
            return Fail("the plugin failed to process frame " + std::to_string(i));
        if (ReportViolations(host)) return 1;

        Image output = target.read();
        if (flatten) Flatten(output, background);
        if (!WritePng(FramePath(opt.out, i), output, error)) return Fail(error);
        progress.update(i + 1);
    }
    progress.finish();

    // Tear down in the open so that violations on the way out are reported too.
    host.deinstantiate(instance);
    guard.instance = nullptr;
    host.deinitialise();
    guard.initialised = false;
    if (ReportViolations(host)) return 1;

    std::printf("vyr_render: rendered %d frames at %dx%d into %s\n", opt.frames, width, height, opt.out.c_str());
    return 0;
}

}  // namespace

// CLI11's own number checks answer with the full double range; these say
// plainly what is wanted.
CLI::Validator NumberCheck(const char* wanted, bool (*accept)(double)) {
    return CLI::Validator(
        [wanted, accept](std::string& text) -> std::string {
            double v = 0.0;
            if (ParseNumber(text, v) && accept(v)) return std::string();
            return "'" + text + "' is not " + wanted;
        },
        "", "");
}

int main(int argc, char** argv) {
    Options opt;
    opt.plugin = DefaultPluginPath();

    CLI::App app{"Renders frames through the Vyr Brush plugin without a window and writes them as PNG files."};
    app.add_option("--plugin", opt.plugin, "Plugin library to load")->capture_default_str();
    app.add_option("--out", opt.out, "Output directory (created if missing); frames go to frame_00000.png ...")
        ->required();
    app.add_option("--frames", opt.frames, "Number of frames")
        ->check(NumberCheck("a whole number of 1 or more",
                            [](double v) { return v >= 1.0 && v == std::floor(v) && v < 2e9; }))
        ->capture_default_str();
    app.add_option("--size", opt.size, "Output size WIDTHxHEIGHT")->capture_default_str();
    app.add_option("--input", opt.input,
                   "Footage: a directory of PNG files (name order), a pattern such as in_%04d.png, or one PNG; "
                   "loops when shorter than --frames. Default: the built-in dancer");
    app.add_option("--dt", opt.dt, "Seconds per frame")
        ->check(NumberCheck("a number of 0 or more", [](double v) { return v >= 0.0; }))
        ->capture_default_str();
    app.add_option("--bpm", opt.bpm, "Tempo sent as beat info (4 beats to the bar)")
        ->check(NumberCheck("a number above 0", [](double v) { return v > 0.0; }))
        ->capture_default_str();
    app.add_option("--set", opt.sets,
                   "NAME=VALUE, repeatable: a parameter by the name the plugin reports; option parameters "
                   "take an entry's text (Palette=Gold) or a number")
        ->allow_extra_args(false);
    app.add_option("--background", opt.background,
                   "Lay the frames over an opaque colour #RRGGBB (default: keep the transparency)");
    app.add_flag("--quiet", opt.quiet, "No progress bar");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return Render(opt);
}
