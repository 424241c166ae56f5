#include "tools/render/Footage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace vyrrender {

bool Footage::IsVideo(const std::string& source) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    std::string ext = fs::path(source).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext != ".png";
}

bool Footage::open(const std::string& source, const std::string& ffmpeg, std::string& error) {
    source_ = source;
    ffmpeg_ = ffmpeg;
    video_ = IsVideo(source);
    if (!video_) return sequence_.open(source, error);
    nextVideoFrame_ = 0;
    videoLength_ = 0;
    return reader_.open(ffmpeg_, source_, error);
}

bool Footage::frame(size_t index, bool loop, vyrhost::Image& out, bool& ended, std::string& error) {
    ended = false;
    if (!video_) {
        if (!loop && index >= sequence_.size()) {
            ended = true;
            return false;
        }
        return sequence_.load(index, out, error);
    }
    // Once the length is known, a looping render maps its frame into the video.
    if (videoLength_ > 0) {
        if (!loop && index >= videoLength_) {
            ended = true;
            return false;
        }
        index %= videoLength_;
    }
    // Decoding runs forwards only: a request for an earlier frame restarts it.
    if (index < nextVideoFrame_) {
        if (!reader_.open(ffmpeg_, source_, error)) return false;
        nextVideoFrame_ = 0;
    }
    for (;;) {
        if (reader_.next(out, error)) {
            if (nextVideoFrame_++ == index) return true;
            continue;
        }
        // A failure, or a video without a single frame (the reader says so).
        if (!error.empty()) return false;
        videoLength_ = nextVideoFrame_;
        if (!loop) {
            ended = true;
            return false;
        }
        index %= videoLength_;
        if (!reader_.open(ffmpeg_, source_, error)) return false;
        nextVideoFrame_ = 0;
    }
}

}  // namespace vyrrender
