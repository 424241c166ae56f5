// vyr_render: renders a run of frames through the plugin, headless, exactly as
// a VJ host would drive it. Without --input the built-in dancer is the
// footage. The frames go to PNG files, or through ffmpeg (when installed) to
// a video or an animated preview; a contact sheet puts variations of one
// parameter side by side; --list-params prints what the plugin tells a host
// about its parameters.
#include <cstdlib>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"
#include "tools/host/HostPlatform.h"
#include "tools/host/Performer.h"
#include "tools/host/Png.h"
#include "tools/render/Ffmpeg.h"
#include "tools/render/Footage.h"
#include "tools/render/ImageOps.h"
#include "tools/render/Output.h"
#include "tools/render/ParamTable.h"
#include "tools/render/Presets.h"
#include "tools/render/Progress.h"
#include "tools/render/Settings.h"
#include "tools/render/Sheet.h"

namespace fs = std::filesystem;
using namespace vyrhost;
using namespace vyrrender;

namespace {

// Everything the command line can set, with its defaults. An empty string means the option was not
// given. framesGiven and sizeGiven are filled in after parsing, because the default values alone
// cannot tell whether the user typed them.
struct Options {
    std::string plugin;
    std::string out;
    int frames = 48;
    bool framesGiven = false;
    std::string size = "640x360";
    bool sizeGiven = false;
    std::string input;
    double dt = 1.0 / 30.0;
    double bpm = 120.0;
    std::vector<std::string> sets;
    std::string background;
    bool quiet = false;

    std::string ffmpeg;
    std::string movCodec = "prores";
    double previewFps = 15.0;

    std::string sheet;
    std::string sheetFrame;
    // 0 lets Render choose the grid from the number of cells.
    int sheetColumns = 0;
    bool noLabels = false;

    bool listParams = false;
    std::string format = "text";

    std::string preset;
    std::string presets;
    bool listPresets = false;
};

// Sheets are pictures to look at, so they always get a background; this dark
// grey keeps the effect's colours readable.
const Rgb kSheetBackground{0x1c, 0x1c, 0x24};

// The bar now on screen, or null. It points at a local variable of Render, so it has to be cleared
// before anything logs after that variable is gone; ProgressReset does this.
Progress* g_progress = nullptr;

// A plain function because the plugin takes a bare function pointer, which is why the bar is
// reached through a global. Trailing line breaks are stripped since the print adds its own; null
// text prints an empty message.
void PluginLog(const char* text) {
    if (g_progress) g_progress->finish();  // don't write into the middle of the bar
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(stderr, "[plugin] %s\n", line.c_str());
}

// Returns the process exit code, so a caller can print and leave with one return statement. The
// bar's line is closed first to keep the message off it.
int Fail(const std::string& message) {
    if (g_progress) g_progress->finish();
    std::fprintf(stderr, "vyr_render: error: %s\n", message.c_str());
    return 1;
}

// Every contract violation the host has seen, one per line; "" when none.
std::string Violations(Host& host) {
    std::string out;
    for (const std::string& v : host.violations())
        out += (out.empty() ? "" : "\nvyr_render: error: ") + std::string("host contract violated: ") + v;
    return out;
}

// One parameter setting and where it came from, for messages.
struct Setting {
    Assignment assignment;
    std::string origin;  // "" for --set
};

// The loaded plugin on a GL context of its own, initialised once for all the
// renders of one command.
class Session {
public:
    // Cleans up after a failed or abandoned command. Checking is turned off because nobody reads
    // violations any more at this point. After close() initialised_ is false, so the plugin is not
    // ended twice.
    ~Session() {
        if (host_) {
            host_->setChecking(false);
            if (initialised_) host_->deinitialise();
        }
    }

    // Call once, before the accessors or close(), which dereference what is created here. The
    // order matters: environment, then GL context, then library, then host and target. On failure
    // error is set and the destructor undoes whatever had been set up.
    bool open(const std::string& plugin, int width, int height, std::string& error) {
        // The plugin reads this when it loads: its animation clock then follows
        // the time we send instead of the wall clock, so renders are repeatable.
        platform::SetEnvironment("FX_DEMO_CLOCK", "1");
        // An offline render has no show frames to keep free of compile
        // stalls, so instances skip the rehearsal they make for a live host
        // (unless the caller's environment says otherwise).
        if (!std::getenv("FX_NO_REHEARSAL")) platform::SetEnvironment("FX_NO_REHEARSAL", "1");
        context_ = std::make_unique<GlContext>();
        if (!context_->ok()) {
            error = "cannot create an OpenGL context: " + context_->error();
            return false;
        }
        library_ = std::make_unique<PluginLibrary>(plugin);
        if (!library_->ok()) {
            error = library_->error();
            return false;
        }
        // The callback is optional for a plugin. It is installed before initialise() so that
        // messages from initialisation are already shown.
        if (library_->setLogCallback()) library_->setLogCallback()(&PluginLog);
        host_ = std::make_unique<Host>(*library_);
        target_ = std::make_unique<HostFramebuffer>(width, height);
        host_->setTarget(*target_);
        if (host_->initialise() != FF_SUCCESS) {
            error = "the plugin '" + plugin + "' failed to initialise";
            return false;
        }
        // Set before violations are looked at, so that a plugin which initialised but broke the
        // contract is still deinitialised by the destructor.
        initialised_ = true;
        error = Violations(*host_);
        return error.empty();
    }

    // Ends the plugin in the open so that violations on the way out count too.
    bool close(std::string& error) {
        // Unlike the destructor this leaves checking on, and it returns false if any violation has
        // been recorded. It needs an open() that got as far as creating the host.
        if (initialised_) host_->deinitialise();
        initialised_ = false;
        error = Violations(*host_);
        return error.empty();
    }

    Host& host() { return *host_; }
    HostFramebuffer& target() { return *target_; }

private:
    // Members are destroyed in reverse order: target and host go first, then the library, and the
    // GL context last. Moving context_ down would release GL objects without a context.
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<PluginLibrary> library_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<HostFramebuffer> target_;
    bool initialised_ = false;
};

// Ends the plugin instance on every way out of a render, so an error midway
// still lets the plugin release its GL objects while the context is alive.
struct InstanceGuard {
    Host& host;
    void* instance = nullptr;
    // Does nothing when instance is null, which is how RenderRun takes over the ending on success.
    // Checking is off during the call so that an earlier error stays the one reported, and back on
    // afterwards for further use of the host.
    ~InstanceGuard() {
        if (!instance) return;
        host.setChecking(false);
        host.deinstantiate(instance);
        host.setChecking(true);
    }
};

using FrameCallback = std::function<bool(int index, Image&& frame, std::string& error)>;

// What one run needs. Settings are applied in order, so a later one for the same parameter wins.
// The footage is borrowed and must outlive the run.
struct RunRequest {
    int width = 0, height = 0;
    int count = 0;  // frames to render; -1: until the footage ends
    std::vector<Setting> settings;
    Footage* footage = nullptr;  // null: the built-in dancer
};

// Renders frames 0..count-1 on a fresh instance (so that every run starts
// from the same state), handing each to onFrame. Returns the number rendered,
// or -1 with error set.
int RenderRun(Session& session, const Options& opt, const RunRequest& req, Progress& progress, int progressBase,
              const FrameCallback& onFrame, std::string& error) {
    Host& host = session.host();
    // From here on each early return ends the instance through the guard.
    InstanceGuard guard{host};
    guard.instance = host.instantiate(req.width, req.height);
    if (!guard.instance) {
        error = "the plugin could not be instantiated at " + std::to_string(req.width) + "x" +
                std::to_string(req.height);
        return -1;
    }
    void* instance = guard.instance;
    for (const Setting& s : req.settings)
        if (!ApplyAssignment(host, instance, s.assignment, error)) {
            // A preset's origin carries file and line, so the message leads to the setting at
            // fault; --set has none and its message stands alone.
            if (!s.origin.empty()) error = s.origin + ": " + error;
            return -1;
        }
    // Assigns and tests in one step, here and below: error becomes empty when there are no
    // violations, so it holds no stale text later.
    if (!(error = Violations(host)).empty()) return -1;

    std::unique_ptr<InputTexture> input;
    Image frame;
    int rendered = 0;
    // A negative count has no limit of its own and relies on the footage reporting its end. The
    // dancer has no end, so a run without footage needs a count of 0 or more.
    for (int i = 0; req.count < 0 || i < req.count; ++i) {
        // Computed from the index instead of adding dt each time, so rounding errors do not build
        // up over a long run. With a dt of 0 every frame is at time 0.
        const double seconds = double(i) * opt.dt;
        if (req.footage) {
            bool ended = false;
            // false means either the end or an error, and ended tells which. Footage is asked to
            // repeat only when a fixed count has to be reached; otherwise it would never end.
            if (!req.footage->frame(size_t(i), req.count >= 0, frame, ended, error)) {
                if (ended) break;
                return -1;
            }
        } else {
            frame = RenderPerformer(req.width, req.height, seconds);
        }
        // Footage of another size goes in at its own size; the output keeps --size.
        if (!input || input->record().Width != uint32_t(frame.width) ||
            input->record().Height != uint32_t(frame.height))
            input = std::make_unique<InputTexture>(frame.width, frame.height);
        input->upload(frame);

        // Four beats to the bar.
        const double bars = seconds * opt.bpm / 60.0 / 4.0;
        // The position within the bar, from 0 up to 1. At 120 bpm, frame 75 with dt 1/30 is at 2.5
        // seconds: 5 beats, 1.25 bars, phase 0.25.
        const float barPhase = float(bars - std::floor(bars));
        host.setTime(instance, seconds);
        host.setBeat(instance, float(opt.bpm), barPhase);
        // The one target serves every frame and every run, so it is cleared to full transparency;
        // otherwise the previous picture would show through wherever the plugin draws nothing or
        // blends.
        session.target().clear(0.f, 0.f, 0.f, 0.f);
        if (host.process(instance, *input) != FF_SUCCESS) {
            error = "the plugin failed to process frame " + std::to_string(i);
            return -1;
        }
        // Violations are looked at before the pixels are handed on, so a frame drawn in breach of
        // the contract is not written.
        if (!(error = Violations(host)).empty()) return -1;
        if (!onFrame(i, session.target().read(), error)) return -1;
        ++rendered;
        // progressBase is the number of frames due from earlier runs, which lets one bar cover a
        // whole sheet.
        progress.update(progressBase + rendered);
    }

    // The guard is disarmed before the explicit call, so the instance is ended just once, and with
    // checking still on. A violation while ending therefore fails the run even though all frames
    // were delivered.
    guard.instance = nullptr;
    host.deinstantiate(instance);
    if (!(error = Violations(host)).empty()) return -1;
    return rendered;
}

// The --presets file, or the one next to the command.
bool LoadPresets(const Options& opt, PresetFile& file, std::string& error) {
    const std::string path = opt.presets.empty() ? DefaultPresetsPath() : opt.presets;
    if (path.empty()) {
        error = "no presets file lies next to the command; name one with --presets FILE";
        return false;
    }
    return file.load(path, error);
}

// settings and lines run in parallel, one line number per setting. An origin reads like: preset
// 'Gold Rush' (vyr_presets.txt:5).
std::vector<Setting> PresetSettings(const PresetFile& file, const Preset& preset) {
    std::vector<Setting> out;
    for (size_t i = 0; i < preset.settings.size(); ++i)
        out.push_back({preset.settings[i],
                       "preset '" + preset.name + "' (" + file.path() + ":" + std::to_string(preset.lines[i]) + ")"});
    return out;
}

// One cell of a contact sheet: settings applied before the command's own
// (a preset, so that --set still wins) or after them (a parameter value).
struct SheetEntry {
    std::vector<Setting> before, after;
    std::string label;
};

// --sheet preset (every preset) or --sheet "preset=Gold Rush,Mono Ink":
// unless the plugin has a parameter of that name.
bool IsPresetSheet(Host& host, const std::string& sheet) {
    std::string name = sheet.substr(0, sheet.find('='));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Compares without regard to case. The cast to unsigned char is needed because tolower is
    // undefined for negative values other than EOF.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return (name == "preset" || name == "presets") && host.paramIndex(sheet.substr(0, sheet.find('='))) < 0;
}

// Fills out with one entry per preset, either all in file order or the named ones in the order
// given. Naming a preset twice gives two cells.
bool PresetSheet(const Options& opt, std::vector<SheetEntry>& out, std::string& error) {
    PresetFile file;
    if (!LoadPresets(opt, file, error)) return false;
    const size_t eq = opt.sheet.find('=');
    // Pointers into file's list, valid because file is not changed after loading. The entries
    // built at the end are copies, so nothing in out refers to file once it is gone.
    std::vector<const Preset*> chosen;
    if (eq == std::string::npos) {
        for (const Preset& p : file.presets()) chosen.push_back(&p);
    } else {
        std::stringstream names(opt.sheet.substr(eq + 1));
        std::string name;
        while (std::getline(names, name, ',')) {
            const Preset* p = file.find(name);
            if (!p) {
                error = "--sheet: no preset '" + name + "' in " + file.path() + "; presets: " + file.names();
                return false;
            }
            chosen.push_back(p);
        }
    }
    if (chosen.empty()) {
        error = "--sheet: no presets in " + file.path();
        return false;
    }
    // The preset goes into before, leaving after empty, so the command's own settings override it
    // in each cell.
    for (const Preset* p : chosen) out.push_back({PresetSettings(file, *p), {}, p->name});
    return true;
}

// Needs no plugin or GL context, so presets can be listed on a machine that cannot render.
int ListPresets(const Options& opt) {
    PresetFile file;
    std::string error;
    if (!LoadPresets(opt, file, error)) return Fail(error);
    std::printf("Presets in %s:\n", file.path().c_str());
    for (const Preset& p : file.presets()) {
        std::string settings;
        for (const Assignment& a : p.settings) settings += (settings.empty() ? "" : ", ") + a.name + "=" + a.value;
        std::printf("  %-14s %s\n", p.name.c_str(), settings.c_str());
    }
    return 0;
}

// The format is checked before the plugin is loaded. The table is printed only after the session
// has closed without violations, so standard output holds either a complete table or nothing.
int ListParams(const Options& opt) {
    TableFormat format;
    if (!ParseTableFormat(opt.format, format)) return Fail("--format '" + opt.format + "' is not text, markdown or tsv");
    Session session;
    std::string error;
    // No frame is rendered here, so a tiny target is enough.
    if (!session.open(opt.plugin, 16, 16, error)) return Fail(error);
    const std::vector<ParamInfo> params = QueryParams(session.host());
    if (!(error = Violations(session.host())).empty()) return Fail(error);
    if (!session.close(error)) return Fail(error);
    std::fputs(FormatParams(params, format).c_str(), stdout);
    return 0;
}

// The located ffmpeg, or "" after printing why it is needed and missing.
std::string RequireFfmpeg(const Options& opt, const std::string& purpose, std::string& error) {
    const std::string program = ChooseFfmpeg(opt.ffmpeg);
    const std::string located = LocateProgram(program);
    if (located.empty()) error = MissingFfmpegMessage(program, purpose);
    return located;
}

// Runs the command and returns its exit code. Listings leave first. Then sizes, presets, colours,
// output kind, ffmpeg and footage are checked, all before the GL context and the plugin are
// brought up, so a mistyped option fails quickly. After that the path splits into a contact sheet,
// which keeps its cells in memory, or a single run streamed to a sink.
int Render(const Options& opt) {
    if (opt.listPresets) return ListPresets(opt);
    if (opt.listParams) return ListParams(opt);
    if (opt.out.empty()) return Fail("--out is required: a directory, a .png file or a video file (see --help)");

    int width = 0, height = 0;
    std::string error;
    if (!ParseSize(opt.size, width, height, error)) return Fail(error);

    // The preset first, so that --set (applied after it) wins.
    std::vector<Setting> settings;
    if (!opt.preset.empty()) {
        PresetFile file;
        if (!LoadPresets(opt, file, error)) return Fail(error);
        const Preset* preset = file.find(opt.preset);
        if (!preset) return Fail("no preset '" + opt.preset + "' in " + file.path() + "; presets: " + file.names());
        settings = PresetSettings(file, *preset);
    }
    for (const std::string& s : opt.sets) {
        Assignment a;
        if (!ParseAssignment(s, a, error)) return Fail(error);
        // Only the form NAME=VALUE has been checked so far. Whether the name exists and the value
        // fits is known once an instance is there, in ApplyAssignment.
        settings.push_back({a, ""});
    }

    Rgb background;
    const bool hasBackground = !opt.background.empty();
    if (hasBackground && !ParseColour(opt.background, background))
        return Fail("'" + opt.background + "' is not a colour; use #RRGGBB");

    // The kind comes from the --out text and decides here whether a sheet is possible and ffmpeg
    // is needed, and later which sink is opened.
    const OutputKind kind = ClassifyOutput(opt.out);
    const bool sheet = !opt.sheet.empty();
    if (sheet && kind != OutputKind::Still)
        return Fail("--sheet makes one picture: give --out a .png file (not '" + opt.out + "')");
    std::vector<int> sheetFrames;
    // Frames count from 0, so the default is the last one: 48 frames give frame 47.
    if (sheet && !ParseFrameList(opt.sheetFrame.empty() ? std::to_string(opt.frames - 1) : opt.sheetFrame,
                                 sheetFrames, error))
        return Fail(error);

    std::string ffmpeg;
    if (NeedsFfmpeg(kind)) {
        ffmpeg = RequireFfmpeg(opt, "writing '" + opt.out + "'", error);
        if (ffmpeg.empty()) return Fail(error);
    }
    Footage footage;
    const bool useFootage = !opt.input.empty();
    if (useFootage) {
        std::string inputFfmpeg;
        // PNG footage does not need ffmpeg, so the program is looked for only when the input is a
        // video.
        if (Footage::IsVideo(opt.input)) {
            inputFfmpeg = RequireFfmpeg(opt, "reading the video '" + opt.input + "'", error);
            if (inputFfmpeg.empty()) return Fail(error);
        }
        if (!footage.open(opt.input, inputFfmpeg, error)) return Fail(error);
        // Without --size the output matches the footage, as a host layer would.
        if (!opt.sizeGiven) {
            // Frame 0 is read just for its size, which replaces the default from --size. This has
            // to happen before the session opens, because the render target is created at that
            // size.
            Image first;
            bool ended = false;
            if (!footage.frame(0, true, first, ended, error)) return Fail(error);
            width = first.width;
            height = first.height;
        }
    }

    Session session;
    if (!session.open(opt.plugin, width, height, error)) return Fail(error);

    RunRequest req;
    req.width = width;
    req.height = height;
    req.settings = settings;
    req.footage = useFootage ? &footage : nullptr;

    const bool terminal = platform::StderrIsTerminal();
    // Clears g_progress on every way out. Being declared after session, it is destroyed before it,
    // so a plugin that logs while being shut down by the session's destructor finds null and not a
    // dead bar.
    struct ProgressReset {
        ~ProgressReset() { g_progress = nullptr; }
    } progressReset;

    if (sheet) {
        std::vector<SheetEntry> variations;
        // Decided only now because a plugin parameter of the same name takes precedence, and the
        // plugin has to be loaded to ask it.
        if (IsPresetSheet(session.host(), opt.sheet)) {
            if (!PresetSheet(opt, variations, error)) return Fail(error);
        } else {
            std::vector<Variation> values;
            if (!ParseSheetVariations(session.host(), opt.sheet, values, error)) return Fail(error);
            for (const Variation& v : values) variations.push_back({{}, {{v.assignment, "--sheet"}}, v.label});
        }
        const int last = *std::max_element(sheetFrames.begin(), sheetFrames.end());
        // Each variation is rendered from frame 0 up to the last wanted one, since the effect
        // builds on earlier frames. With --sheet-frame 36 that is 37 frames per cell.
        req.count = last + 1;
        Progress progress(int(variations.size()) * req.count, !opt.quiet, terminal);
        g_progress = &progress;
        const Rgb cellBackground = hasBackground ? background : kSheetBackground;
        std::vector<SheetCell> cells;
        for (size_t v = 0; v < variations.size(); ++v) {
            RunRequest run = req;
            // Later settings win, so the order is: the cell's preset, the command's own --preset
            // and --set, then the value being varied.
            run.settings = variations[v].before;
            run.settings.insert(run.settings.end(), req.settings.begin(), req.settings.end());
            run.settings.insert(run.settings.end(), variations[v].after.begin(), variations[v].after.end());
            // Runs for every frame but keeps only the wanted ones. Cells follow rendering order,
            // so "36,12" shows frame 12 first, and a frame listed twice gives two neighbouring
            // cells. The frame is copied, not moved, because a second match still needs it.
            const auto keep = [&](int index, Image&& frame, std::string&) {
                for (int wanted : sheetFrames)
                    if (wanted == index) {
                        Image cell = frame;
                        Flatten(cell, cellBackground);
                        std::string label = variations[v].label;
                        // The frame number is added only where it tells cells apart, for example
                        // "Gold #24".
                        if (sheetFrames.size() > 1) label += " #" + std::to_string(index);
                        cells.push_back({std::move(cell), label});
                    }
                return true;
            };
            if (RenderRun(session, opt, run, progress, int(v) * req.count, keep, error) < 0) return Fail(error);
        }
        progress.finish();
        // Every variation owes one cell per wanted frame. Too few would shift the later cells into
        // the wrong rows, so the command stops.
        if (cells.size() != variations.size() * sheetFrames.size())
            return Fail("the footage ended before frame " + std::to_string(last));
        // Several frames each: one row per variation. One frame: up to four
        // cells side by side, more in a near-square grid.
        SheetLayout layout;
        // For a single frame, 5 cells give a square root of about 2.24 and so 3 columns, and 10
        // cells give 4. ComposeSheet lowers a column count above the number of cells.
        layout.columns = opt.sheetColumns > 0   ? opt.sheetColumns
                         : sheetFrames.size() > 1 ? int(sheetFrames.size())
                         : cells.size() <= 4      ? int(cells.size())
                                                  : int(std::ceil(std::sqrt(double(cells.size()))));
        layout.labels = !opt.noLabels;
        layout.background = cellBackground;
        const Image picture = ComposeSheet(cells, layout);
        // Closed before the file is written, so a violation during shutdown leaves no new picture
        // behind.
        if (!session.close(error)) return Fail(error);
        const fs::path parent = fs::path(opt.out).parent_path();
        std::error_code ec;
        // The result in ec is not looked at: if the directory is missing afterwards, WritePng
        // fails and reports it.
        if (!parent.empty()) fs::create_directories(parent, ec);
        if (!WritePng(opt.out, picture, error)) return Fail(error);
        std::printf("vyr_render: contact sheet of %zu %s (%dx%d each) written to %s (%dx%d)\n", cells.size(),
                    cells.size() == 1 ? "cell" : "cells", width, height, opt.out.c_str(), picture.width,
                    picture.height);
        return 0;
    }

    // Without --frames, footage plays once through; the dancer plays 48 frames.
    req.count = (useFootage && !opt.framesGiven) ? -1 : opt.frames;
    if (req.count < 0 && footage.knownLength() > 0) req.count = int(footage.knownLength());

    OutputSettings out;
    out.path = opt.out;
    out.kind = kind;
    out.width = width;
    out.height = height;
    // 1/30 of a second per frame gives 30 fps. A dt of 0 has no rate, so 30 stands in, and very
    // small steps are capped at 1000.
    out.fps = opt.dt > 0 ? std::min(1.0 / opt.dt, 1000.0) : 30.0;
    out.previewFps = opt.previewFps;
    out.hasBackground = hasBackground;
    out.background = background;
    out.movCodec = opt.movCodec;
    out.ffmpeg = ffmpeg;
    std::unique_ptr<FrameSink> sink = OpenSink(out, error);
    if (!sink) return Fail(error);

    // A count of -1 becomes 0, which Progress takes as a total that is not known.
    Progress progress(std::max(req.count, 0), !opt.quiet, terminal);
    g_progress = &progress;
    // The sink takes over the frame's pixels by move, which avoids copying each full picture.
    const auto write = [&](int index, Image&& frame, std::string& err) {
        return sink->write(index, std::move(frame), err);
    };
    const int rendered = RenderRun(session, opt, req, progress, 0, write, error);
    if (rendered < 0) {
        // The sink is still finished after a failed run, but its own message is dropped so that
        // the user sees the first error and not one that follows from it.
        std::string ignored;
        sink->finish(ignored);
        return Fail(error);
    }
    progress.finish();
    // An output can still fail while it is being completed, so success is printed only after both
    // the sink and the session have ended without error.
    if (!sink->finish(error)) return Fail(error);
    if (!session.close(error)) return Fail(error);
    std::printf("vyr_render: rendered %d %s at %dx%d into %s\n", rendered, rendered == 1 ? "frame" : "frames", width,
                height, sink->describe().c_str());
    return 0;
}

// $VYR_PLUGIN when set; else a plugin beside the command (where an install
// puts both); else the one built next to the tools.
std::string ChoosePlugin() {
    // A variable that is set but empty counts as not set.
    if (const char* env = platform::GetEnvironment("VYR_PLUGIN"); env && *env) return env;
    const std::string dir = ExecutableDirectory();
#ifdef _WIN32
    const fs::path beside = fs::path(dir) / "Vyr_Brush.dll";
#else
    const fs::path beside = fs::path(dir) / "Vyr_Brush.so";
#endif
    std::error_code ec;
    // The form with an error code does not throw when the path cannot be examined; it returns
    // false and the search moves on. An unknown executable directory is skipped, since the bare
    // file name would then be looked up in the working directory.
    if (!dir.empty() && fs::is_regular_file(beside, ec)) return beside.string();
    return DefaultPluginPath();
}

}  // namespace

// CLI11's own number checks answer with the full double range; these say
// plainly what is wanted.
CLI::Validator NumberCheck(const char* wanted, bool (*accept)(double)) {
    // An empty string tells CLI11 that the value is accepted, and other text becomes its error
    // message. accept is a plain function pointer, so the lambdas passed in must not capture
    // anything.
    return CLI::Validator(
        [wanted, accept](std::string& text) -> std::string {
            double v = 0.0;
            if (ParseNumber(text, v) && accept(v)) return std::string();
            return "'" + text + "' is not " + wanted;
        },
        "", "");
}

// Declares the options, parses them into opt and hands over to Render, whose result is the exit
// code.
int main(int argc, char** argv) {
#ifndef _WIN32
    // A writer whose ffmpeg has quit gets an error from fwrite, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    Options opt;
    // Chosen before the option is declared so that --help can show the actual path as the default;
    // --plugin overrides it.
    opt.plugin = ChoosePlugin();

    CLI::App app{"Renders frames through the Vyr Brush plugin without a window, as a VJ host drives it, and writes "
                 "them as PNG frames, a video or an animated preview, or a contact sheet of parameter variations."};
    app.footer(
        "Outputs by the ending of --out:\n"
        "  DIR        PNG frames frame_00000.png ... with the plugin's transparency\n"
        "  FILE.png   the last frame alone (earlier frames let the effect settle)\n"
        "  FILE.mov   ProRes 4444 with alpha (--mov-codec png: PNG in QuickTime, also with alpha)\n"
        "  FILE.webm  VP9 with alpha\n"
        "  FILE.mp4   H.264; MP4 has no alpha, so frames are laid over --background, or black\n"
        "  FILE.gif   animated preview at --preview-fps; GIF transparency is on or off, so give\n"
        "             --background for smooth edges\n"
        "  FILE.webp  animated preview at --preview-fps with alpha\n"
        "Video in and out (.mov .mp4 .webm .gif .webp and any video for --input) needs the ffmpeg program:\n"
        "--ffmpeg PATH, else $VYR_FFMPEG, else ffmpeg on PATH. PNG in and out works without it.\n"
        "\n"
        "Examples:\n"
        "  vyr_render --out out/gold --frames 60 --set Palette=Gold --set Strokes=5\n"
        "  vyr_render --input dancer.mov --out painted.mov --preset \"Gold Rush\"\n"
        "  vyr_render --out preview.gif --frames 48 --size 320x180 --background '#101018'\n"
        "  vyr_render --out palettes.png --sheet Palette --sheet-frame 36 --size 240x135\n"
        "  vyr_render --list-params --format markdown");
    app.add_option("--plugin", opt.plugin, "Plugin library to load")->capture_default_str();
    app.add_option("--out", opt.out,
                   "Where the frames go: a directory, a .png file, or .mov/.mp4/.webm/.gif/.webp (see below); "
                   "required unless listing");
    app.add_option("--frames", opt.frames,
                   "Number of frames (default 48; with --input, the whole footage once through)")
        ->check(NumberCheck("a whole number of 1 or more",
                            [](double v) { return v >= 1.0 && v == std::floor(v) && v < 2e9; }));
    app.add_option("--size", opt.size,
                   "Output size WIDTHxHEIGHT, a sheet's cell size (default: the size of --input, else 640x360)");
    app.add_option("--input", opt.input,
                   "Footage: a directory of PNG files (name order), a pattern such as in_%04d.png, one PNG, or any "
                   "video file ffmpeg reads (keyed footage keeps its alpha); loops when shorter than --frames. "
                   "Default: the built-in dancer");
    app.add_option("--dt", opt.dt, "Seconds per frame; a video is written at 1/dt frames per second")
        ->check(NumberCheck("a number of 0 or more", [](double v) { return v >= 0.0; }))
        ->capture_default_str();
    app.add_option("--bpm", opt.bpm, "Tempo sent as beat info (4 beats to the bar)")
        ->check(NumberCheck("a number above 0", [](double v) { return v > 0.0; }))
        ->capture_default_str();
    // A vector option would otherwise take several values after one --set; with extra arguments
    // off, each --set takes exactly one.
    app.add_option("--set", opt.sets,
                   "NAME=VALUE, repeatable: a parameter by the name the plugin reports (see --list-params); option "
                   "parameters take an entry's text (Palette=Gold) or a number; applied after --preset")
        ->allow_extra_args(false);
    app.add_option("--preset", opt.preset, "Apply a named preset (see --list-presets) before any --set");
    app.add_option("--presets", opt.presets,
                   "Presets file (default: vyr_presets.txt next to this command)");
    app.add_flag("--list-presets", opt.listPresets, "Print the presets and what each sets, then exit");
    app.add_option("--background", opt.background,
                   "Lay the frames over an opaque colour #RRGGBB (default: keep the transparency; .mp4 uses black)");
    app.add_option("--ffmpeg", opt.ffmpeg, "The ffmpeg program for video in and out (default: $VYR_FFMPEG or ffmpeg on PATH)");
    app.add_option("--mov-codec", opt.movCodec, "Codec for .mov: prores (ProRes 4444) or png; both keep alpha")
        ->check(CLI::IsMember({"prores", "png"}))
        ->capture_default_str();
    app.add_option("--preview-fps", opt.previewFps, "Frame rate of .gif and .webp previews (at most 1/dt)")
        ->check(NumberCheck("a number above 0", [](double v) { return v > 0.0; }))
        ->capture_default_str();
    app.add_option("--sheet", opt.sheet,
                   "Contact sheet into --out FILE.png, one cell per value: NAME (every entry of an option, or a range "
                   "across its range), NAME=A,B,C, NAME=Entry1..Entry2, NAME=LOW..HIGH:COUNT; or preset (every "
                   "preset) or preset=NAME,NAME");
    app.add_option("--sheet-frame", opt.sheetFrame,
                   "Frame of each variation to show (default: the last of --frames); a list such as 12,24,36 gives "
                   "one row of frames per variation");
    app.add_option("--sheet-columns", opt.sheetColumns, "Cells per row (default: one row per variation for a frame "
                                                        "list, else up to four in a row, more in a near-square grid)")
        ->check(CLI::Range(1, 1000));
    app.add_flag("--no-labels", opt.noLabels, "No labels under the sheet's cells");
    app.add_flag("--list-params", opt.listParams,
                 "Print every parameter as the plugin reports it to a host through plugMain, then exit");
    app.add_option("--format", opt.format, "Table for --list-params: text, markdown or tsv")->capture_default_str();
    app.add_flag("--quiet", opt.quiet, "No progress bar");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives here as well, since CLI11 signals it by exception. exit() prints the
        // fitting text and returns the code, which is 0 for help.
        return app.exit(e);
    }
    // Counts how often the option was typed, so an explicit --frames 48 limits the footage while
    // the same number as a default does not.
    opt.framesGiven = app.count("--frames") > 0;
    opt.sizeGiven = app.count("--size") > 0;
    return Render(opt);
}
