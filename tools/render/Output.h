// Where the rendered frames go. The kind follows from --out: a directory gets
// PNG frames; a .png file the last frame alone; .mov, .mp4 and .webm a video
// and .gif and .webp an animated preview, each encoded by ffmpeg.
#pragma once

#include <memory>
#include <string>

#include "tools/host/HeadlessHost.h"
#include "tools/render/ImageOps.h"

namespace vyrrender {

enum class OutputKind { Directory, Still, Mov, Mp4, Webm, Gif, Webp };

// By the file extension (any case); anything else is a directory.
OutputKind ClassifyOutput(const std::string& path);
bool NeedsFfmpeg(OutputKind kind);

struct OutputSettings {
    std::string path;
    OutputKind kind = OutputKind::Directory;
    int width = 0, height = 0;
    double fps = 30.0;         // rate of the rendered frames
    double previewFps = 15.0;  // .gif and .webp are thinned to this rate
    bool hasBackground = false;
    Rgb background;
    std::string movCodec = "prores";  // or "png"
    std::string ffmpeg;               // the located program, for the video kinds
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // One rendered frame, premultiplied with rows bottom-up as the host reads it.
    virtual bool write(int index, vyrhost::Image frame, std::string& error) = 0;
    virtual bool finish(std::string& error) = 0;
    // What was written, for the closing line ("out.mp4 (H.264 ...)").
    virtual std::string describe() const = 0;
};

std::unique_ptr<FrameSink> OpenSink(const OutputSettings& settings, std::string& error);

// "frame_00012.png" inside dir.
std::string FramePath(const std::string& dir, int index);

}  // namespace vyrrender
