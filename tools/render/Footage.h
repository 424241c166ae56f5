// The footage a render feeds the effect: PNG frames (a directory, a printf
// pattern or one file; read by InputSequence) or any video file, decoded by
// ffmpeg. Frames are asked for in order from 0; footage shorter than the
// render starts again from its beginning.
#pragma once

#include <string>

#include "tools/host/HeadlessHost.h"
#include "tools/render/Ffmpeg.h"
#include "tools/render/InputSequence.h"

namespace vyrrender {

class Footage {
public:
    // True when the source is a file other than a PNG: a video for ffmpeg.
    static bool IsVideo(const std::string& source);

    // ffmpeg is the located program; only video needs it.
    bool open(const std::string& source, const std::string& ffmpeg, std::string& error);

    // Frames in the footage when known before reading it (PNG), else 0.
    size_t knownLength() const { return video_ ? 0 : sequence_.size(); }

    // Frame `index` (0, 1, 2, ...; going back to 0 starts over). At the end of
    // the footage it loops when `loop` is set; otherwise the answer is false
    // with `ended` set.
    bool frame(size_t index, bool loop, vyrhost::Image& out, bool& ended, std::string& error);

private:
    bool video_ = false;
    std::string source_, ffmpeg_;
    InputSequence sequence_;
    VideoReader reader_;
    size_t nextVideoFrame_ = 0;
    size_t videoLength_ = 0;  // known once the video has been read to its end
};

}  // namespace vyrrender
