// Presets: the file format, --preset together with --set, the messages for a
// preset or a file that is wrong, and every preset shipped with the command
// applied to the real plugin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "RenderTestSupport.h"

using namespace vyrtest;
using vyrhost::Image;

namespace {

// The stub draws its input scaled by Amount, so a preset's Amount shows in
// the output's alpha over opaque white footage.
class StubPresets : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so a test may append to presets.txt without changing
    // what the next one reads.
    void SetUp() override {
        WriteImage(dir_.str("white.png"), SolidImage(16, 16, 255, 255, 255));
        // The text mixes spaced and unspaced '=', both comment marks and a blank line, so the
        // parser has to accept them all. It is nine lines long, and the tests that append a
        // section rely on that count for the line number in the expected message. The temporary
        // stream closes at the end of the statement, so the file is complete before the command
        // starts.
        std::ofstream(dir_.str("presets.txt")) << "# test presets\n"
                                                  "[Half]\n"
                                                  "Amount = 0.5\n"
                                                  "Palette = Gold\n"
                                                  "\n"
                                                  "; another comment\n"
                                                  "[Quarter Gold]\n"
                                                  "Amount=0.25\n"
                                                  "Render_Scale = 50%\n";
    }
    // The test's own options come last, after a fixed setup that renders a single 16x16 frame of
    // white footage into the directory "out".
    RunResult Run(const std::string& args) {
        return RenderStub("--out " + Quote(dir_.str("out")) + " --frames 1 --size 16x16 --quiet --input " +
                          Quote(dir_.str("white.png")) + " --presets " + Quote(dir_.str("presets.txt")) + " " + args);
    }
    // Samples one pixel near the middle of frame 0. Call it only after the exit code was checked,
    // since it reads the file that the run wrote.
    int Alpha() { return ReadImage(dir_.str("out/" + FrameFile(0))).at(8, 8)[3]; }

    ScratchDir dir_;
};

}  // namespace

TEST_F(StubPresets, APresetSetsItsParameters) {
    const RunResult r = Run("--preset Half");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // 0.5 * 255 is 127.5, so either way of rounding has to pass.
    EXPECT_NEAR(Alpha(), 128, 1);
}

TEST_F(StubPresets, NamesWithSpacesAndAnyCase) {
    // The single quotes keep the name one shell argument. The file spells it "Quarter Gold", so
    // this passes only if case is ignored.
    const RunResult r = Run("--preset 'quarter gold'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // 0.25 * 255 = 63.75, which rounds to 64; Half would give 128.
    EXPECT_NEAR(Alpha(), 64, 1);
}

TEST_F(StubPresets, SetWinsOverThePreset) {
    const RunResult r = Run("--preset Half --set Amount=1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Were the preset applied after --set, this would be about 128.
    EXPECT_EQ(Alpha(), 255);
}

TEST_F(StubPresets, AnUnknownPresetNamesTheKnownOnes) {
    const RunResult r = Run("--preset Purple");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "no preset 'Purple' in " + dir_.str("presets.txt") + "; presets: Half, Quarter Gold");
    // The name has to be refused before the output directory is made.
    EXPECT_FALSE(std::filesystem::exists(dir_.str("out")));
}

TEST_F(StubPresets, AWrongSettingInAPresetSaysWhereItStands) {
    std::ofstream(dir_.str("presets.txt"), std::ios::app) << "[Broken]\nPalette = Purple\n";
    // Asked for in lower case, while the message must show the name as the file spells it.
    const RunResult r = Run("--preset broken");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "preset 'Broken' (" + dir_.str("presets.txt") + ":11): 'Purple' is not an entry of Palette");
}

TEST_F(StubPresets, AMalformedFileSaysWhichLine) {
    std::ofstream(dir_.str("presets.txt"), std::ios::app) << "[Bad]\njust words\n";
    // Half itself is well formed and stands before the bad line, so the error shows that the whole
    // file is checked, not just the preset asked for.
    const RunResult r = Run("--preset Half");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, dir_.str("presets.txt") + ":11: expected NAME = VALUE or [Preset Name]");
}

TEST_F(StubPresets, AMissingFileIsNamed) {
    // Calls RenderStub directly because Run would already pass the fixture's own presets file.
    const RunResult r = RenderStub("--out " + Quote(dir_.str("out")) + " --frames 1 --size 16x16 --preset Half "
                                   "--presets " + Quote(dir_.str("nowhere.txt")));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "cannot read the presets file '" + dir_.str("nowhere.txt") + "'");
}

TEST_F(StubPresets, ListPresetsShowsNamesAndSettings) {
    const RunResult r = RenderStub("--list-presets --presets " + Quote(dir_.str("presets.txt")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "Half");
    // Settings are printed in one form whatever the spacing in the file: "Amount = 0.5" is listed
    // as "Amount=0.5".
    EXPECT_OUTPUT_HAS(r, "Amount=0.5, Palette=Gold");
    EXPECT_OUTPUT_HAS(r, "Amount=0.25, Render_Scale=50%");
}

TEST_F(StubPresets, ASheetOfPresetsWhereSetStillWins) {
    const std::string sheet = dir_.str("sheet.png");
    const RunResult r = RenderStub("--out " + Quote(sheet) + " --sheet preset --sheet-frame 0 --size 16x16 --quiet "
                                   "--background '#000000' --input " + Quote(dir_.str("white.png")) +
                                   " --presets " + Quote(dir_.str("presets.txt")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "contact sheet of 2 cells");
    // Cells of 16x16 with a gap of 2: Half's centre at (10, 10), Quarter Gold's at (28, 10).
    Image s = ReadImage(sheet);
    // Two cells and three gaps: 32 + 6 = 38 pixels.
    ASSERT_EQ(s.width, 2 * 16 + 3 * 2);
    // Rows in an Image count from the bottom, so height - 11 is row 10 from the top. Over black,
    // the red value equals the alpha of the white footage: about 128 for 0.5 and 64 for 0.25.
    EXPECT_NEAR(s.at(10, s.height - 11)[0], 128, 2);
    EXPECT_NEAR(s.at(28, s.height - 11)[0], 64, 2);

    // Picks one preset by name, again in another case, and sets Amount as well. The cell must come
    // out at 255, not at the 64 that the preset's 0.25 gives.
    const RunResult set = RenderStub("--out " + Quote(sheet) + " --sheet 'preset=quarter gold' --sheet-frame 0 "
                                     "--size 16x16 --quiet --background '#000000' --set Amount=1 --input " +
                                     Quote(dir_.str("white.png")) + " --presets " + Quote(dir_.str("presets.txt")));
    ASSERT_EQ(set.exitCode, 0) << set.output;
    // The space after "cell" is part of the check: "cells" would not match.
    EXPECT_OUTPUT_HAS(set, "contact sheet of 1 cell ");
    s = ReadImage(sheet);
    EXPECT_EQ(s.at(10, s.height - 11)[0], 255);

    // One good name in the list must not hide the wrong one next to it.
    const RunResult bad = RenderStub("--out " + Quote(sheet) + " --sheet preset=Half,Nope --size 16x16 --presets " +
                                     Quote(dir_.str("presets.txt")));
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_OUTPUT_HAS(bad, "--sheet: no preset 'Nope'");
}

// The presets that ship with the command, found next to it without --presets.
TEST(ShippedPresets, EveryPresetAppliesToThePlugin) {
    // The names are read from the shipped file itself, so a preset added there is tested without a
    // change here.
    const std::string file = (std::filesystem::path(VYR_RENDER_EXE).parent_path() / "vyr_presets.txt").string();
    std::ifstream in(file);
    ASSERT_TRUE(in) << "no presets file next to the command: " << file;
    std::vector<std::string> names;
    std::string line;
    // Captures what stands between the brackets: "[Gold Rush]" gives "Gold Rush". Blanks around
    // the brackets are allowed.
    const std::regex section(R"(^\s*\[(.+)\]\s*$)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, section)) names.push_back(m[1]);
    // Guards against a preset being dropped or renamed, and against an empty list, with which the
    // loop below would check nothing.
    for (const char* wanted : {"Blue Sketch", "Gold Rush", "Mono Ink", "Neon Pink", "Studio Gold", "Shatter",
                               "Wet Paint", "Fireworks"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;

    ScratchDir dir;
    // The reference picture. Frame count and size must match those in the loop, or the files would
    // differ for reasons other than the preset.
    const RunResult plain = RenderPlugin("--out " + Quote(dir.str("plain.png")) + " --frames 2 --size 96x54 --quiet");
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const RunResult r = RenderPlugin("--out " + Quote(dir.str("p.png")) + " --frames 2 --size 96x54 --quiet "
                                         "--preset " + Quote(name));
        // Each turn writes the same p.png, so a failed run has to stop here; otherwise the picture
        // of the previous preset would be compared.
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Comparing bytes proves something only because equal settings give equal files, which
        // RendersAreRepeatable checks for the real plugin.
        EXPECT_NE(FileBytes(dir.str("p.png")), FileBytes(dir.str("plain.png"))) << "the preset changed nothing";
    }
}

TEST(ShippedPresets, AWrongNameListsTheShippedPresets) {
    ScratchDir dir;
    // One letter short of a real name, so the test also shows that a mere beginning of a name is
    // not accepted.
    const RunResult r = RenderPlugin("--out " + Quote(dir.str("x")) + " --frames 1 --size 96x54 --preset 'Gold Rus'");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_OUTPUT_HAS(r, "no preset 'Gold Rus'");
    // The name quoted back lacks the final "h", so this text can only come from the list of
    // presets.
    EXPECT_OUTPUT_HAS(r, "Gold Rush");
    EXPECT_OUTPUT_HAS(r, "Wet Paint");
}
