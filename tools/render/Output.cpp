/*
 * Takes rendered frames one at a time and stores them as numbered PNG files, a single PNG or a
 * stream piped through VideoWriter. OpenSink chooses the sink from the output kind and, for
 * directories and videos, opens it before handing it over. The caller then calls write for each
 * frame and finish at the end, where the still picture is written and the video writer is closed,
 * so errors can still appear there. Frames arrive by value, so laying one over the background
 * changes the sink's own copy.
 */
#include "tools/render/Output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "tools/host/Png.h"
#include "tools/render/Ffmpeg.h"

namespace fs = std::filesystem;
using vyrhost::Image;

namespace vyrrender {

namespace {

std::string LowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Six significant digits without trailing zeros: 30 gives "30" and 29.97 gives "29.97", ready to
// go into a filter string.
std::string Rate(double fps) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", fps);
    return buf;
}

bool MakeParentDirectory(const std::string& path, std::string& error) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent part, so there is nothing to create.
    if (parent.empty()) return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    // create_directories returns false for a directory that already exists, so success is judged
    // by the error code and by what now stands at the path.
    if (ec || !fs::is_directory(parent)) {
        error = "cannot create directory '" + parent.string() + "'" + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    return true;
}

// Writes each frame to its own PNG as it arrives, so finish has nothing left to do, and frames
// written before a failure stay on disk.
class DirectorySink : public FrameSink {
public:
    explicit DirectorySink(const OutputSettings& s) : s_(s) {}
    bool open(std::string& error) {
        std::error_code ec;
        fs::create_directories(s_.path, ec);
        if (ec || !fs::is_directory(s_.path)) {
            error = "cannot create output directory '" + s_.path + "'" + (ec ? ": " + ec.message() : std::string());
            return false;
        }
        return true;
    }
    bool write(int index, Image frame, std::string& error) override {
        if (s_.hasBackground) Flatten(frame, s_.background);
        return vyrhost::WritePng(FramePath(s_.path, index), frame, error);
    }
    bool finish(std::string&) override { return true; }
    std::string describe() const override { return s_.path; }

private:
    OutputSettings s_;
};

// Keeps only the last frame: the ones before it let the effect's steadying,
// motion and physics settle, as they would on stage.
class StillSink : public FrameSink {
public:
    explicit StillSink(const OutputSettings& s) : s_(s) {}
    bool write(int, Image frame, std::string&) override {
        // Each frame replaces the one before, so a single picture is held in memory and nothing
        // reaches the disk until finish.
        last_ = std::move(frame);
        return true;
    }
    bool finish(std::string& error) override {
        // An empty buffer means that no frame with pixels ever came in, which is an error here
        // rather than an empty file.
        if (last_.rgba.empty()) {
            error = "no frame was rendered for '" + s_.path + "'";
            return false;
        }
        if (s_.hasBackground) Flatten(last_, s_.background);
        return MakeParentDirectory(s_.path, error) && vyrhost::WritePng(s_.path, last_, error);
    }
    std::string describe() const override { return s_.path + " (the last frame)"; }

private:
    OutputSettings s_;
    Image last_;
};

// Sends frames to ffmpeg through VideoWriter. open settles the encoder arguments as well as
// flatten_ and what_, on which write and describe depend, so it has to succeed before the first
// write.
class VideoSink : public FrameSink {
public:
    explicit VideoSink(const OutputSettings& s) : s_(s) {}

    bool open(std::string& error) {
        flatten_ = s_.hasBackground;
        std::vector<std::string> args;
        // Previews are thinned but not filled up: 60 fps with a preview rate of 15 gives 15, while
        // 10 fps stays at 10.
        const double preview = std::min(s_.previewFps, s_.fps);
        // 4:2:0 video needs even sizes; pad by one pixel where the size is odd.
        const std::string even = "pad=ceil(iw/2)*2:ceil(ih/2)*2";
        switch (s_.kind) {
            case OutputKind::Mov:
                if (s_.movCodec == "png") {
                    args = {"-c:v", "png", "-pix_fmt", "rgba"};
                    what_ = "PNG in QuickTime, with alpha";
                } else {
                    args = {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"};
                    what_ = "ProRes 4444 with alpha";
                }
                break;
            case OutputKind::Mp4:
                // MP4 players take no alpha, so the frames always get a background.
                flatten_ = true;
                args = {"-vf", even, "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                        "-movflags", "+faststart"};
                what_ = "H.264; MP4 keeps no transparency, laid over " + FormatColour(s_.background);
                break;
            // flatten_ still equals hasBackground here, so a background selects the pixel format
            // without an alpha plane.
            case OutputKind::Webm:
                args = {"-vf", even, "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "30", "-row-mt", "1", "-pix_fmt",
                        flatten_ ? "yuv420p" : "yuva420p"};
                what_ = flatten_ ? "VP9" : "VP9 with alpha";
                break;
            case OutputKind::Gif: {
                // One palette made for the whole clip from its own colours;
                // GIF transparency is on or off, so alpha is cut at one half.
                const std::string graph = "fps=" + Rate(preview) + ",split[a][b];[a]palettegen=reserve_transparent=" +
                                          (flatten_ ? "0" : "1") +
                                          ":stats_mode=full[p];[b][p]paletteuse=dither=sierra2_4a:alpha_threshold=128";
                args = {"-vf", graph, "-loop", "0"};
                what_ = "animated GIF at " + Rate(preview) + " fps" + (flatten_ ? "" : ", transparency cut at half alpha");
                break;
            }
            case OutputKind::Webp:
                args = {"-vf", "fps=" + Rate(preview), "-c:v", "libwebp_anim", "-lossless", "0", "-quality", "80",
                        "-loop", "0", "-pix_fmt", flatten_ ? "yuv420p" : "yuva420p"};
                what_ = "animated WebP at " + Rate(preview) + " fps" + (flatten_ ? "" : " with alpha");
                break;
            // Directory and Still would end up here; OpenSink gives those kinds their own sinks.
            default:
                error = "not a video output";
                return false;
        }
        if (!MakeParentDirectory(s_.path, error)) return false;
        // The writer is told the full render rate because every frame is sent to it; the fps
        // filter in the arguments does the thinning for previews.
        return writer_.open(s_.ffmpeg, s_.path, s_.width, s_.height, s_.fps, args, error);
    }

    bool write(int, Image frame, std::string& error) override {
        // The bytes passed on carry no dimensions, and the writer learned the size once in open,
        // so each frame has to match it.
        if (frame.width != s_.width || frame.height != s_.height) {
            error = "frame size changed while writing '" + s_.path + "'";
            return false;
        }
        if (flatten_) Flatten(frame, s_.background);
        return writer_.write(ToStraightTopDown(frame), error);
    }
    bool finish(std::string& error) override { return writer_.close(error); }
    std::string describe() const override { return s_.path + " (" + what_ + ")"; }

private:
    OutputSettings s_;
    VideoWriter writer_;
    bool flatten_ = false;
    std::string what_;
};

}  // namespace

OutputKind ClassifyOutput(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".png") return OutputKind::Still;
    if (ext == ".mov") return OutputKind::Mov;
    if (ext == ".mp4" || ext == ".m4v") return OutputKind::Mp4;
    if (ext == ".webm") return OutputKind::Webm;
    if (ext == ".gif") return OutputKind::Gif;
    if (ext == ".webp") return OutputKind::Webp;
    return OutputKind::Directory;
}

bool NeedsFfmpeg(OutputKind kind) { return kind != OutputKind::Directory && kind != OutputKind::Still; }

std::string FramePath(const std::string& dir, int index) {
    // Five digits keep name order equal to frame order up to 99999; frame 100000 gets six digits
    // and sorts before frame_99999.png.
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", index);
    return (fs::path(dir) / name).string();
}

// A null result means that opening failed and error holds the reason. The sink copies the
// settings, so the caller's object need not outlive the call.
std::unique_ptr<FrameSink> OpenSink(const OutputSettings& settings, std::string& error) {
    switch (settings.kind) {
        case OutputKind::Directory: {
            auto sink = std::make_unique<DirectorySink>(settings);
            if (!sink->open(error)) return nullptr;
            return sink;
        }
        case OutputKind::Still:
            return std::make_unique<StillSink>(settings);
        default: {
            auto sink = std::make_unique<VideoSink>(settings);
            if (!sink->open(error)) return nullptr;
            return sink;
        }
    }
}

}  // namespace vyrrender
