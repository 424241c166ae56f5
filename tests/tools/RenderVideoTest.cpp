// Video in and out through ffmpeg. Where ffmpeg is installed the outputs are
// checked with ffprobe and by decoding them again; where it is missing (or
// made to look missing through PATH, --ffmpeg or VYR_FFMPEG) the command must
// say so plainly and still render PNG.
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderTestSupport.h"
#include "tools/host/Performer.h"

using namespace vyrtest;
using vyrhost::Image;
namespace fs = std::filesystem;

namespace {

// Four frames of keyed footage with a known colour each: opaque red, half-
// transparent green, opaque blue, transparent. PNG in QuickTime keeps them
// exact, alpha included.
std::string MakeClip(const ScratchDir& dir, int w = 32, int h = 18) {
    fs::create_directories(dir.str("clip"));
    WriteImage(dir.str("clip/f_0.png"), SolidImage(w, h, 255, 0, 0, 255));
    WriteImage(dir.str("clip/f_1.png"), SolidImage(w, h, 0, 255, 0, 128));
    WriteImage(dir.str("clip/f_2.png"), SolidImage(w, h, 0, 0, 255, 255));
    WriteImage(dir.str("clip/f_3.png"), SolidImage(w, h, 0, 0, 0, 0));
    const std::string clip = dir.str("clip.mov");
    const RunResult r = RunCommand("ffmpeg -v error -y -framerate 25 -i " + Quote(dir.str("clip/f_%d.png")) +
                                   " -c:v png -pix_fmt rgba " + Quote(clip));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return clip;
}

// The checks for "no ffmpeg": nothing written, and a message that says what
// is missing, how to get it, and that PNG works without it.
void ExpectMissingFfmpeg(const RunResult& r, const std::string& what) {
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, what + " needs the ffmpeg program");
    EXPECT_OUTPUT_HAS(r, "apt-get install ffmpeg");
    EXPECT_OUTPUT_HAS(r, "--ffmpeg PATH");
    EXPECT_OUTPUT_HAS(r, "PNG works");
}

}  // namespace

// ---------------------------------------------------------------------------
// Without ffmpeg: these run everywhere.

TEST(RenderWithoutFfmpeg, VideoOutputExplainsWhatIsMissing) {
    ScratchDir dir;
    fs::create_directories(dir.str("empty_bin"));
    // A PATH with no ffmpeg on it, as on a machine without the package.
    const std::string env = "env PATH=" + Quote(dir.str("empty_bin")) + " ";
    for (const char* name : {"a.mp4", "a.mov", "a.webm", "a.gif", "a.webp"}) {
        const RunResult r = RenderStub("--out " + Quote(dir.str(name)) + " --frames 1 --size 32x18", env);
        ExpectMissingFfmpeg(r, "writing '" + dir.str(name) + "'");
        EXPECT_OUTPUT_HAS(r, "'ffmpeg' was not found on PATH");
        EXPECT_FALSE(fs::exists(dir.str(name))) << name;
    }
}

TEST(RenderWithoutFfmpeg, VideoInputExplainsWhatIsMissing) {
    ScratchDir dir;
    {
        std::ofstream(dir.str("clip.mov")) << "not decoded without ffmpeg";
    }
    const RunResult r = RenderStub("--input " + Quote(dir.str("clip.mov")) + " --out " + Quote(dir.str("out")) +
                                   " --ffmpeg " + Quote(dir.str("no/ffmpeg")));
    ExpectMissingFfmpeg(r, "reading the video '" + dir.str("clip.mov") + "'");
    EXPECT_OUTPUT_HAS(r, "'" + dir.str("no/ffmpeg") + "' does not exist or cannot be run");
    EXPECT_FALSE(fs::exists(dir.str("out")));
}

TEST(RenderWithoutFfmpeg, TheEnvironmentCanNameTheProgram) {
    ScratchDir dir;
    const RunResult r = RenderStub("--out " + Quote(dir.str("a.gif")) + " --frames 1 --size 32x18",
                                   "env VYR_FFMPEG=" + Quote(dir.str("missing-ffmpeg")) + " ");
    ExpectMissingFfmpeg(r, "writing '" + dir.str("a.gif") + "'");
    EXPECT_OUTPUT_HAS(r, dir.str("missing-ffmpeg"));
}

TEST(RenderWithoutFfmpeg, PngInAndOutStillWork) {
    ScratchDir dir;
    fs::create_directories(dir.str("empty_bin"));
    const std::string env = "env PATH=" + Quote(dir.str("empty_bin")) + " ";
    WriteImage(dir.str("in.png"), SolidImage(32, 18, 10, 20, 30));
    const RunResult r = RenderStub("--input " + Quote(dir.str("in.png")) + " --out " + Quote(dir.str("out")) +
                                   " --frames 2 --size 32x18 --quiet", env);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(CountFiles(dir.str("out")), 2u);
    const RunResult still = RenderStub("--out " + Quote(dir.str("one.png")) + " --frames 1 --size 32x18", env);
    ASSERT_EQ(still.exitCode, 0) << still.output;
}

// ---------------------------------------------------------------------------
// With ffmpeg.

TEST(RenderVideo, ReadsAVideoWithItsAlphaAndPlaysItOnceThrough) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    const std::string clip = MakeClip(dir);
    // No --frames: the whole clip once.
    const RunResult r = RenderStub("--input " + Quote(clip) + " --out " + Quote(dir.str("out")) + " --size 32x18");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "rendered 4 frames");
    ASSERT_EQ(CountFiles(dir.str("out")), 4u);
    // The stub draws its input through: the PNGs are the clip's frames.
    const Image f0 = ReadImage(dir.str("out/" + FrameFile(0)));
    const Image f1 = ReadImage(dir.str("out/" + FrameFile(1)));
    const Image f3 = ReadImage(dir.str("out/" + FrameFile(3)));
    EXPECT_EQ(f0.at(5, 5)[0], 255);
    EXPECT_EQ(f0.at(5, 5)[3], 255);
    EXPECT_NEAR(f1.at(5, 5)[3], 128, 1);  // half alpha survives the pipe
    EXPECT_NEAR(f1.at(5, 5)[1], 128, 1);  // premultiplied: 255 * 128 / 255
    EXPECT_EQ(f1.at(5, 5)[0], 0);
    EXPECT_EQ(f3.at(5, 5)[3], 0);
}

TEST(RenderVideo, WithoutSizeTheOutputTakesTheFootagesSize) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    const std::string clip = MakeClip(dir, 40, 24);
    const RunResult r = RenderStub("--input " + Quote(clip) + " --out " + Quote(dir.str("out.mov")) + " --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "rendered 4 frames at 40x24");
    EXPECT_EQ(Probe(dir.str("out.mov"), "width"), "40");
    EXPECT_EQ(Probe(dir.str("out.mov"), "height"), "24");
    // Decoding restarts for the render after the first frame was read for its size.
    EXPECT_EQ(ProbeFrameCount(dir.str("out.mov")), 4);
}

TEST(RenderVideo, LoopsAShortVideo) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    const std::string clip = MakeClip(dir);
    const RunResult r = RenderStub("--input " + Quote(clip) + " --out " + Quote(dir.str("out")) +
                                   " --frames 6 --size 32x18 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(CountFiles(dir.str("out")), 6u);
    EXPECT_EQ(ReadImage(dir.str("out/" + FrameFile(4))).at(5, 5)[0], 255);  // frame 0 again
    EXPECT_NEAR(ReadImage(dir.str("out/" + FrameFile(5))).at(5, 5)[1], 128, 1);  // frame 1 again
}

TEST(RenderVideo, ExplainsAFileFfmpegCannotRead) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    std::ofstream(dir.str("junk.mov")) << "this is no video";
    const RunResult r = RenderStub("--input " + Quote(dir.str("junk.mov")) + " --out " + Quote(dir.str("out")) +
                                   " --frames 2 --size 32x18");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "ffmpeg could not read '" + dir.str("junk.mov") + "'");
    EXPECT_OUTPUT_HAS(r, "Invalid data");
}

TEST(RenderVideo, MovKeepsAlphaWithProResOrPng) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    const std::string clip = MakeClip(dir);
    const RunResult prores = RenderStub("--input " + Quote(clip) + " --out " + Quote(dir.str("p.mov")) +
                                        " --size 32x18 --quiet");
    ASSERT_EQ(prores.exitCode, 0) << prores.output;
    EXPECT_OUTPUT_HAS(prores, "ProRes 4444 with alpha");
    EXPECT_EQ(Probe(dir.str("p.mov"), "codec_name"), "prores");
    EXPECT_NE(Probe(dir.str("p.mov"), "pix_fmt").find("yuva444"), std::string::npos);
    EXPECT_EQ(Probe(dir.str("p.mov"), "width"), "32");
    EXPECT_EQ(Probe(dir.str("p.mov"), "height"), "18");
    EXPECT_EQ(ProbeFrameCount(dir.str("p.mov")), 4);

    const RunResult png = RenderStub("--input " + Quote(clip) + " --out " + Quote(dir.str("n.mov")) +
                                     " --size 32x18 --mov-codec png --quiet");
    ASSERT_EQ(png.exitCode, 0) << png.output;
    EXPECT_EQ(Probe(dir.str("n.mov"), "codec_name"), "png");
    // Lossless: the half-transparent green frame comes back as it went in.
    const Image f1 = DecodeFrame(dir.str("n.mov"), 1, dir.str("f1.png"));
    ASSERT_EQ(f1.width, 32);
    EXPECT_NEAR(f1.at(5, 5)[3], 128, 1);
    EXPECT_NEAR(f1.at(5, 5)[1], 128, 1);
}

TEST(RenderVideo, Mp4IsFlattenedOverTheBackground) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    const std::string clip = MakeClip(dir);
    const RunResult r = RenderStub("--input " + Quote(clip) + " --out " + Quote(dir.str("a.mp4")) +
                                   " --size 32x18 --background '#ffffff' --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "MP4 keeps no transparency, laid over #ffffff");
    EXPECT_EQ(Probe(dir.str("a.mp4"), "codec_name"), "h264");
    EXPECT_EQ(Probe(dir.str("a.mp4"), "pix_fmt"), "yuv420p");
    EXPECT_EQ(Probe(dir.str("a.mp4"), "width"), "32");
    EXPECT_EQ(ProbeFrameCount(dir.str("a.mp4")), 4);
    // The transparent last frame shows the background.
    const Image f3 = DecodeFrame(dir.str("a.mp4"), 3, dir.str("f3.png"));
    EXPECT_GT(f3.at(16, 9)[0], 240);
    EXPECT_EQ(f3.at(16, 9)[3], 255);

    // Without --background: black.
    const RunResult black = RenderStub("--input " + Quote(clip) + " --out " + Quote(dir.str("b.mp4")) +
                                       " --size 32x18 --quiet");
    ASSERT_EQ(black.exitCode, 0) << black.output;
    EXPECT_OUTPUT_HAS(black, "laid over #000000");
    EXPECT_LT(DecodeFrame(dir.str("b.mp4"), 3, dir.str("b3.png")).at(16, 9)[0], 16);
}

TEST(RenderVideo, WebmKeepsAlpha) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    const RunResult r = RenderStub("--out " + Quote(dir.str("a.webm")) + " --frames 3 --size 32x18 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Probe(dir.str("a.webm"), "codec_name"), "vp9");
    EXPECT_EQ(Probe(dir.str("a.webm"), "stream_tags=alpha_mode"), "1");
    EXPECT_EQ(Probe(dir.str("a.webm"), "width"), "32");
}

TEST(RenderVideo, GifPreviewAtThePreviewRate) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    // 12 frames at 30 per second make 0.4 s; at 10 per second that is 4 frames.
    const RunResult r = RenderStub("--out " + Quote(dir.str("p.gif")) + " --frames 12 --size 48x27 --preview-fps 10 "
                                   "--quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "animated GIF at 10 fps");
    EXPECT_EQ(FileBytes(dir.str("p.gif")).substr(0, 6), "GIF89a");
    EXPECT_EQ(Probe(dir.str("p.gif"), "width"), "48");
    EXPECT_EQ(Probe(dir.str("p.gif"), "height"), "27");
    EXPECT_EQ(ProbeFrameCount(dir.str("p.gif")), 4);
}

TEST(RenderVideo, WebpPreviewIsAnimatedWithAlpha) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    const RunResult r = RenderStub("--out " + Quote(dir.str("p.webp")) + " --frames 6 --size 48x27 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // ffmpeg cannot decode animated WebP, so the container is read directly:
    // RIFF....WEBP, then a VP8X chunk whose flags say animation and alpha and
    // whose canvas size is stored minus one.
    const std::string b = FileBytes(dir.str("p.webp"));
    ASSERT_GT(b.size(), 30u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 4), "WEBP");
    ASSERT_EQ(b.substr(12, 4), "VP8X");
    const auto byte = [&](size_t i) { return unsigned(uint8_t(b[i])); };
    EXPECT_TRUE(byte(20) & 0x02) << "not animated";
    EXPECT_TRUE(byte(20) & 0x10) << "no alpha";
    EXPECT_EQ(byte(24) | byte(25) << 8 | byte(26) << 16, 47u);
    EXPECT_EQ(byte(27) | byte(28) << 8 | byte(29) << 16, 26u);
    EXPECT_NE(b.find("ANMF"), std::string::npos);
}

TEST(RenderVideo, RealPluginFromVideoToVideo) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    // The dancer as keyed footage, made by the command itself through the stub.
    const RunResult make = RenderStub("--out " + Quote(dir.str("dancer.mov")) + " --frames 3 --size 96x54 "
                                      "--mov-codec png --quiet");
    ASSERT_EQ(make.exitCode, 0) << make.output;
    const RunResult r = RenderPlugin("--input " + Quote(dir.str("dancer.mov")) + " --out " +
                                     Quote(dir.str("painted.mp4")) + " --size 96x54 --preset 'Gold Rush' --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "rendered 3 frames at 96x54");
    EXPECT_EQ(Probe(dir.str("painted.mp4"), "width"), "96");
    EXPECT_EQ(Probe(dir.str("painted.mp4"), "height"), "54");
    EXPECT_EQ(ProbeFrameCount(dir.str("painted.mp4")), 3);
}

TEST(RenderVideo, RealPluginGifPreview) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    const RunResult r = RenderPlugin("--out " + Quote(dir.str("p.gif")) + " --frames 4 --size 96x54 "
                                     "--background '#101018' --preview-fps 15 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Probe(dir.str("p.gif"), "width"), "96");
    EXPECT_EQ(ProbeFrameCount(dir.str("p.gif")), 2);
}

TEST(RenderVideo, FileNamesAreOnlyFileNames) {
    SKIP_WITHOUT_FFMPEG();
    ScratchDir dir;
    // Shell characters, a leading dash and a colon (ffmpeg's protocol mark):
    // each name must reach ffmpeg as a plain file name, and nothing else may run.
    const std::string input = MakeClip(dir);
    fs::copy_file(input, dir.str("in $(touch ran) 'q'.mov"));
    const char* const outputs[] = {"out $(touch ran) 'q'.mp4", "-starts-with-dash.mp4", "rtp:colon.mp4"};
    for (const char* name : outputs) {
        const RunResult r = RunCommand("cd " + Quote(dir.str("")) + " && " + Quote(VYR_RENDER_EXE) + " --plugin " +
                                       Quote(VYR_STUB_PLUGIN) + " --input " + Quote("in $(touch ran) 'q'.mov") +
                                       " --out=" + Quote(name) + " --size 32x18 --quiet");
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output;
        EXPECT_EQ(ProbeFrameCount(dir.str(name)), 4) << name;
    }
    EXPECT_FALSE(fs::exists(dir.str("ran"))) << "a file name ran as a command";
}
