// vyr_render run as a subprocess against the stub effect (which draws its
// input through unchanged): argument handling, error messages and exit codes,
// footage handling, and the frames it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RenderTestSupport.h"
#include "tools/host/Performer.h"
#include "tools/host/Png.h"

using namespace vyrtest;
using vyrhost::Image;

namespace {

// Quotes the program and the plugin path, but passes args to the command line as they are. Callers
// must quote any path they put into args.
RunResult Render(const std::string& args, const std::string& plugin = VYR_STUB_PLUGIN) {
    return RunCommand(Quote(VYR_RENDER_EXE) + " --plugin " + Quote(plugin) + " " + args);
}

}  // namespace

TEST(RenderCommand, RendersTheBuiltInDancerThroughThePlugin) {
    ScratchDir dir;
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 3 --size 160x90 --dt 0.5");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "rendered 3 frames at 160x90");
    for (int i = 0; i < 3; ++i) {
        const std::string name = "out/" + FrameFile(i);
        const Image img = ReadImage(dir.str(name));
        ASSERT_EQ(img.width, 160);
        ASSERT_EQ(img.height, 90);
        // The stub passes its input through, so each frame is the dancer at i * dt.
        EXPECT_EQ(img.rgba, vyrhost::RenderPerformer(160, 90, i * 0.5).rgba) << name;
    }
    // Frames are numbered from 0, so three frames end at 00002 and a file 00003 would mean one too
    // many.
    EXPECT_FALSE(std::filesystem::exists(dir.str("out/frame_00003.png")));
}

TEST(RenderCommand, SendsDemoClockTimeAndBeats) {
    ScratchDir dir;
    const RunResult r =
        Render("--out " + Quote(dir.str("out")) + " --frames 4 --size 32x18 --dt 0.5 --bpm 60 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The stub's own log lines reach the captured output with a [plugin] prefix, even under
    // --quiet. The checks on time and beat below read those lines.
    EXPECT_OUTPUT_HAS(r, "[plugin] stub: FX_DEMO_CLOCK=1");
    // 60 bpm, four beats to the bar: 0.5 s is an eighth of a bar.
    EXPECT_OUTPUT_HAS(r, "time=0.0000 bpm=60.0 bar=0.0000");
    EXPECT_OUTPUT_HAS(r, "time=0.5000 bpm=60.0 bar=0.1250");
    // This is the last of the four frames: 3 * 0.5 = 1.5 s, and a bar lasts 4 s, so 1.5 / 4 =
    // 0.375.
    EXPECT_OUTPUT_HAS(r, "time=1.5000 bpm=60.0 bar=0.3750");
    EXPECT_EQ(r.output.find("/4"), std::string::npos) << "--quiet still drew progress:\n" << r.output;
}

TEST(RenderCommand, ProgressStaysShortInLogs) {
    ScratchDir dir;
    // A --dt of 0 is accepted: the clock stands still while the frames are still counted.
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 40 --size 16x16 --dt 0");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "[####################] 40/40");
    size_t bars = 0;
    // Counts how often the progress counter was drawn. The ++p moves past the match just found;
    // without it the search would find the same place forever.
    for (size_t p = 0; (p = r.output.find("/40", p)) != std::string::npos; ++p) ++bars;
    // Forty frames may leave at most 11 progress draws in captured output, so the bar can't be
    // redrawn for each frame.
    EXPECT_LE(bars, 11u) << r.output;
}

TEST(RenderCommand, SetsParametersByNameAndEntry) {
    ScratchDir dir;
    // Palette is given by entry name and later by number, so both forms must be accepted, as must
    // setting one parameter twice. Label takes plain text.
    const RunResult r = Render("--out " + Quote(dir.str("out")) +
                               " --frames 1 --size 32x18 --set Palette=Gold --set Render_Scale=50% "
                               "--set Amount=0.5 --set Label=hi --set Palette=1");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(RenderCommand, AmountReachesThePlugin) {
    ScratchDir dir;
    ScratchDir in;
    // Footage sits in its own scratch directory, apart from the output.
    WriteImage(in.str("a.png"), SolidImage(16, 16, 200, 100, 50));
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 1 --size 16x16 --input " +
                               Quote(in.str("a.png")) + " --set Amount=0.5");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image img = ReadImage(dir.str("out/frame_00000.png"));
    // Premultiplied halving: alpha 128, colour unchanged once un-premultiplied.
    EXPECT_NEAR(img.at(8, 8)[3], 128, 1);
    // Reading gives premultiplied pixels again, so red is half of 200. The tolerance of 1 covers
    // rounding to 8 bits on the way through the file.
    EXPECT_NEAR(img.at(8, 8)[0], 100, 1);
}

// Each block runs the command with one bad argument and expects a failing exit code and a message
// that names the option at fault.
TEST(RenderCommand, RejectsBadArguments) {
    ScratchDir dir;
    // The leading space lets it be joined directly with further options, which bring their own.
    const std::string out = " --out " + Quote(dir.str("out"));
    {
        const RunResult r = Render("--frames 2");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--out");
    }
    {
        const RunResult r = Render(out + " --frames abc");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--frames");
    }
    {
        const RunResult r = Render(out + " --frames 0");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--frames");
    }
    {
        const RunResult r = Render(out + " --size 640");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--size '640' is not WIDTHxHEIGHT");
    }
    {
        // The form is right but the width is zero, so this fails on the value where 640 above
        // fails on the form.
        const RunResult r = Render(out + " --size 0x10");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--size");
    }
    {
        const RunResult r = Render(out + " --bogus");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--bogus");
    }
    {
        const RunResult r = Render(out + " --set NoEquals");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--set 'NoEquals' is not NAME=VALUE");
    }
    {
        const RunResult r = Render(out + " --bpm -3");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--bpm");
    }
}

TEST(RenderCommand, NamesUnknownParametersAndTheKnownOnes) {
    ScratchDir dir;
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 1 --size 32x18 --set Foo=1");
    EXPECT_NE(r.exitCode, 0);
    // The known names are listed in the plugin's parameter order, index 0 to 4.
    EXPECT_OUTPUT_HAS(r, "unknown parameter 'Foo'; known: Amount, Palette, Leak, Label, Render_Scale");
}

TEST(RenderCommand, NamesUnknownOptionEntriesAndTheValidOnes) {
    ScratchDir dir;
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 1 --size 32x18 --set Palette=Purple");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "'Purple' is not an entry of Palette; entries: Blue, Red, Gold");
}

TEST(RenderCommand, RejectsNonNumericValues) {
    ScratchDir dir;
    // Each value defeats a looser parser: no number at all, a number with trailing text, nothing
    // after the equals sign, and hexadecimal, which strtof would accept.
    for (const char* bad : {"abc", "1.5x", "", "0x10"}) {
        const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 1 --size 32x18 --set " +
                                   Quote(std::string("Amount=") + bad));
        EXPECT_NE(r.exitCode, 0) << bad;
        EXPECT_OUTPUT_HAS(r, std::string("value '") + bad + "' for Amount is not a number");
    }
}

TEST(RenderCommand, ExplainsAPluginThatCannotBeLoaded) {
    ScratchDir dir;
    // The second argument replaces the stub with a path that does not exist in the fresh scratch
    // directory.
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 1", dir.str("missing.so"));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "cannot load plugin '" + dir.str("missing.so") + "'");
}

TEST(RenderCommand, ExplainsALibraryThatIsNoPlugin) {
    ScratchDir dir;
    // This library can be loaded, so the message must speak of the absent entry point and not of a
    // failed load.
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 1", "libc.so.6");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "exports no plugMain");
}

TEST(RenderCommand, ExplainsAPluginThatCannotBeInstantiated) {
    ScratchDir dir;
    // The stub refuses anything wider than 4096 pixels.
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 1 --size 4100x2");
    EXPECT_NE(r.exitCode, 0);
    // 4100 is just over the stub's limit of 4096, and a height of 2 keeps the request small.
    EXPECT_OUTPUT_HAS(r, "the plugin could not be instantiated at 4100x2");
}

TEST(RenderCommand, ReportsContractViolations) {
    ScratchDir dir;
    // Leak makes the stub leave blending on after it draws. The command must turn that into a
    // message and a failing exit code, although the plugin itself reports success.
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 3 --size 32x18 --set Leak=1");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "host contract violated: code 17: GL_BLEND left enabled");
}

// Each block is a different way for footage to be unusable, and each needs its own message, so
// that a wrong path can be told from an empty directory or a damaged file.
TEST(RenderCommand, ExplainsUnreadableInput) {
    ScratchDir dir;
    const std::string out = " --out " + Quote(dir.str("out")) + " --frames 2 --size 32x18";
    {
        const RunResult r = Render(out + " --input " + Quote(dir.str("nothing_here")));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "input '" + dir.str("nothing_here") + "' does not exist");
    }
    {
        std::filesystem::create_directories(dir.str("empty"));
        const RunResult r = Render(out + " --input " + Quote(dir.str("empty")));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "no PNG files in input directory");
    }
    {
        std::filesystem::create_directories(dir.str("broken"));
        // The .png name gets the file picked up from the directory; its content then fails to
        // decode, and the message must name that file.
        std::ofstream(dir.str("broken/a.png")) << "not a png";
        const RunResult r = Render(out + " --input " + Quote(dir.str("broken")));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "cannot read PNG '" + dir.str("broken/a.png") + "'");
    }
    {
        // A path with a conversion in it is taken as a numbered pattern, so the message speaks of
        // matching frames and not of a path that does not exist.
        const RunResult r = Render(out + " --input " + Quote(dir.str("in_%04d.png")));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "no input frames match");
    }
    {
        // A string conversion is refused for its form, with a different message from a valid
        // pattern that matches nothing.
        const RunResult r = Render(out + " --input " + Quote(dir.str("in_%s.png")));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "exactly one integer conversion");
    }
}

TEST(RenderCommand, LoopsADirectoryOfFootageInNameOrder) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.str("in"));
    // Names chosen so that creation order and name order differ.
    WriteImage(dir.str("in/b_002.png"), SolidImage(32, 18, 0, 0, 255));
    WriteImage(dir.str("in/b_000.png"), SolidImage(32, 18, 255, 0, 0));
    WriteImage(dir.str("in/b_001.png"), SolidImage(32, 18, 0, 255, 0));
    // Had this file been taken as footage, it would fail to decode or shift the sequence below.
    std::ofstream(dir.str("in/notes.txt")) << "ignored";
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 5 --size 32x18 --input " +
                               Quote(dir.str("in")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Sorted by name the files are red, green, blue, which are channels 0, 1 and 2. Five frames
    // from three files wrap round, so frame 3 is red again.
    const int expectChannel[5] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "out/" + FrameFile(i);
        const Image img = ReadImage(dir.str(name));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(img.at(5, 5)[c], c == expectChannel[i] ? 255 : 0) << name;
    }
}

TEST(RenderCommand, TakesAPatternStartingAtOneAndFootageOfAnotherSize) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.str("seq"));
    WriteImage(dir.str("seq/in_0001.png"), SolidImage(64, 36, 255, 255, 255));
    WriteImage(dir.str("seq/in_0002.png"), SolidImage(64, 36, 0, 0, 0));
    // Frame 0 takes in_0001, frame 1 takes in_0002, and frame 2 wraps back to in_0001. The footage
    // is twice the output size, and solid colours keep their values when scaled.
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --frames 3 --size 32x18 --input " +
                               Quote(dir.str("seq/in_%04d.png")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image f0 = ReadImage(dir.str("out/frame_00000.png"));
    const Image f1 = ReadImage(dir.str("out/frame_00001.png"));
    const Image f2 = ReadImage(dir.str("out/frame_00002.png"));
    ASSERT_EQ(f0.width, 32);  // output keeps --size
    ASSERT_EQ(f0.height, 18);
    EXPECT_EQ(f0.at(10, 10)[0], 255);
    EXPECT_EQ(f1.at(10, 10)[0], 0);
    // Alpha shows that this is the black picture and not an empty frame, which would also have red
    // 0.
    EXPECT_EQ(f1.at(10, 10)[3], 255);
    EXPECT_EQ(f2.at(10, 10)[0], 255);
}

TEST(RenderCommand, WithoutSizeTheOutputTakesTheFootagesSize) {
    ScratchDir dir;
    // Three different channel values, so a swapped channel would show in the green check at the
    // end.
    WriteImage(dir.str("in.png"), SolidImage(24, 10, 9, 99, 199));
    const RunResult r = Render("--out " + Quote(dir.str("out")) + " --input " + Quote(dir.str("in.png")) + " --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // One PNG as footage and no --frames: one frame, at the PNG's size.
    EXPECT_OUTPUT_HAS(r, "rendered 1 frame at 24x10");
    const Image img = ReadImage(dir.str("out/frame_00000.png"));
    EXPECT_EQ(img.width, 24);
    EXPECT_EQ(img.height, 10);
    EXPECT_EQ(img.at(3, 3)[1], 99);
}

TEST(RenderCommand, CreatesNestedOutputDirectories) {
    ScratchDir dir;
    // None of the three levels exists yet, so the command has to create the whole chain.
    const RunResult r = Render("--out " + Quote(dir.str("a/b/c")) + " --frames 1 --size 16x16");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir.str("a/b/c/frame_00000.png")));
}

TEST(RenderCommand, ExplainsAnOutputDirectoryThatCannotBeMade) {
    ScratchDir dir;
    // A regular file stands where a directory is needed. Creating a child below it fails whatever
    // permissions the test runs with.
    std::ofstream(dir.str("file")) << "x";
    const RunResult r = Render("--out " + Quote(dir.str("file/sub")) + " --frames 1 --size 16x16");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "cannot create output directory");
}
