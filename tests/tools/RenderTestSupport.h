// Helpers for the render command's tests: running it against the stub effect
// or the real plugin, making and reading pictures, and asking ffmpeg and
// ffprobe about what it wrote (tests that need them skip where they are not
// installed).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ToolTestSupport.h"
#include "tools/host/HeadlessHost.h"
#include "tools/host/Png.h"

namespace vyrtest {

#define EXPECT_OUTPUT_HAS(result, text) \
    EXPECT_NE((result).output.find(text), std::string::npos) << "output was:\n" << (result).output

// The command against the stub, which draws its input through scaled by Amount.
inline RunResult RenderStub(const std::string& args, const std::string& env = "") {
    return RunCommand(env + Quote(VYR_RENDER_EXE) + " --plugin " + Quote(VYR_STUB_PLUGIN) + " " + args);
}

// The command against the plugin the project builds (its default).
inline RunResult RenderPlugin(const std::string& args, const std::string& env = "") {
    return RunCommand(env + Quote(VYR_RENDER_EXE) + " " + args);
}

inline vyrhost::Image SolidImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    vyrhost::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        // Premultiplied, as the host keeps pictures.
        img.rgba[i] = uint8_t((r * a + 127) / 255);
        img.rgba[i + 1] = uint8_t((g * a + 127) / 255);
        img.rgba[i + 2] = uint8_t((b * a + 127) / 255);
        img.rgba[i + 3] = a;
    }
    return img;
}

inline void WriteImage(const std::string& path, const vyrhost::Image& img) {
    std::string error;
    ASSERT_TRUE(vyrhost::WritePng(path, img, error)) << error;
}

inline vyrhost::Image ReadImage(const std::string& path) {
    vyrhost::Image img;
    std::string error;
    EXPECT_TRUE(vyrhost::ReadPng(path, img, error)) << error;
    return img;
}

inline std::string FrameFile(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", i);
    return name;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline size_t CountFiles(const std::string& dir) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

inline bool HasProgram(const std::string& name) {
    return RunCommand("command -v " + Quote(name) + " >/dev/null").exitCode == 0;
}

// ffmpeg and ffprobe come in one Debian package; tests of video need both.
#define SKIP_WITHOUT_FFMPEG()                                                                   \
    do {                                                                                        \
        if (!vyrtest::HasProgram("ffmpeg") || !vyrtest::HasProgram("ffprobe"))                  \
            GTEST_SKIP() << "ffmpeg is not installed (apt-get install ffmpeg to run this test)"; \
    } while (0)

// One ffprobe answer for the first video stream, e.g. "codec_name" or
// "width"; tags as "stream_tags=alpha_mode".
inline std::string Probe(const std::string& path, const std::string& entry) {
    const std::string what = entry.find('=') == std::string::npos ? "stream=" + entry : entry;
    RunResult r = RunCommand("ffprobe -v error -select_streams v:0 -show_entries " + what +
                             " -of default=noprint_wrappers=1:nokey=1 " + Quote(path));
    while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == '\r')) r.output.pop_back();
    return r.output;
}

// Decoded frames counted by ffprobe.
inline int ProbeFrameCount(const std::string& path) {
    RunResult r = RunCommand("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
                             "-of default=noprint_wrappers=1:nokey=1 " + Quote(path));
    return std::atoi(r.output.c_str());
}

// Decodes one frame of a video into a PNG with ffmpeg and reads it.
inline vyrhost::Image DecodeFrame(const std::string& video, int frame, const std::string& png) {
    const RunResult r = RunCommand("ffmpeg -v error -y -i " + Quote(video) + " -vf " +
                                   Quote("select=eq(n\\," + std::to_string(frame) + ")") +
                                   " -frames:v 1 -pix_fmt rgba " + Quote(png));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadImage(png);
}

}  // namespace vyrtest
