// Video in and out through the ffmpeg program, when it is installed. The
// render command never links a video library: it starts ffmpeg with a pipe,
// reads decoded frames from it or writes raw frames into it, so every format
// ffmpeg knows works and nothing is needed where only PNG is used.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"

namespace vyrrender {

// Which ffmpeg to run: the --ffmpeg option when given, else $VYR_FFMPEG, else
// "ffmpeg". A name without a directory is looked up on PATH.
std::string ChooseFfmpeg(const std::string& option);

// The full path of the program, or "" when it cannot be found or run.
std::string LocateProgram(const std::string& program);

// Says what needs ffmpeg, that it is missing, and what to do instead.
std::string MissingFfmpegMessage(const std::string& program, const std::string& purpose);

// A child process with one end of a pipe: we read its standard output or
// write its standard input. Its standard error goes to a temporary file so
// that a failure can be explained with ffmpeg's own words.
class ChildPipe {
public:
    ChildPipe() = default;
    ~ChildPipe();
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;

    bool open(const std::vector<std::string>& argv, bool writing, std::string& error);
    FILE* stream() const { return stream_; }
    bool isOpen() const { return stream_ != nullptr; }
    // Waits for the child; its exit code, or -1 when it did not exit normally.
    int close();
    // The last lines the child wrote to its standard error.
    std::string errorTail(size_t maxLines = 6) const;

private:
    void RemoveErrorFile();

    FILE* stream_ = nullptr;
    std::string errorFile_;
#ifdef _WIN32
    void* process_ = nullptr;  // the child's process handle
#else
    int pid_ = -1;
#endif
};

// Decoded frames of any video ffmpeg reads, one at a time, as premultiplied
// RGBA. ffmpeg writes them as PAM pictures, whose header carries the size, so
// nothing has to be probed beforehand.
class VideoReader {
public:
    bool open(const std::string& ffmpeg, const std::string& path, std::string& error);
    // The next frame; false at the end of the video (error empty) or on a
    // failure (error says why).
    bool next(vyrhost::Image& out, std::string& error);
    void close();
    size_t framesRead() const { return framesRead_; }

private:
    bool finish(std::string& error);

    std::string ffmpeg_, path_;
    ChildPipe pipe_;
    size_t framesRead_ = 0;
    std::vector<uint8_t> buffer_;
};

// Raw frames into ffmpeg, which encodes them with the arguments given.
class VideoWriter {
public:
    // outputArgs go between the raw input description and the output path.
    bool open(const std::string& ffmpeg, const std::string& path, int width, int height, double fps,
              const std::vector<std::string>& outputArgs, std::string& error);
    // Straight RGBA, top row first, width*height*4 bytes.
    bool write(const std::vector<uint8_t>& straightTopDown, std::string& error);
    bool close(std::string& error);

private:
    std::string path_;
    ChildPipe pipe_;
};

}  // namespace vyrrender
