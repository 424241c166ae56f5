// vyr_render driving the real plugin (the Vyr_Brush library built by the
// project; vyr_render loads it from its build location by default).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RenderTestSupport.h"
#include "tools/host/Png.h"

using namespace vyrtest;
using vyrhost::Image;

TEST(RenderRealPlugin, RendersFramesOfTheRequestedSize) {
    ScratchDir dir;
    const RunResult r = RenderPlugin("--out " + Quote(dir.str("out")) + " --frames 4 --size 160x90");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "rendered 4 frames at 160x90");
    for (int i = 0; i < 4; ++i) {
        Image img;
        std::string error;
        ASSERT_TRUE(vyrhost::ReadPng(dir.str("out/" + FrameFile(i)), img, error)) << error;
        EXPECT_EQ(img.width, 160);
        EXPECT_EQ(img.height, 90);
        // Counts pixels that are not fully transparent: from index 3 in steps of 4, the loop
        // visits just the alpha bytes, 160 * 90 = 14400 of them. It shows that something was
        // drawn, not what.
        size_t covered = 0;
        for (size_t p = 3; p < img.rgba.size(); p += 4) covered += img.rgba[p] != 0;
        EXPECT_GT(covered, 0u) << FrameFile(i) << " is empty";
    }
}

TEST(RenderRealPlugin, RendersAreRepeatable) {
    // Two directories, so the second run cannot overwrite the frames it is compared with. Whole
    // files are compared, which makes the PNG encoding part of the promise too.
    ScratchDir a, b;
    const std::string args = " --frames 3 --size 160x90 --quiet";
    ASSERT_EQ(RenderPlugin("--out " + Quote(a.str()) + args).exitCode, 0);
    ASSERT_EQ(RenderPlugin("--out " + Quote(b.str()) + args).exitCode, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FileBytes(a.str(FrameFile(i))), FileBytes(b.str(FrameFile(i)))) << FrameFile(i) << " differs";
}

TEST(RenderRealPlugin, TakesAPaletteByName) {
    ScratchDir dir;
    const RunResult r = RenderPlugin("--out " + Quote(dir.str()) + " --frames 2 --size 160x90 --set Palette=Gold");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(RenderRealPlugin, ListsThePalettesOnAWrongOne) {
    ScratchDir dir;
    const RunResult r = RenderPlugin("--out " + Quote(dir.str()) + " --frames 1 --size 160x90 --set Palette=Purple");
    EXPECT_NE(r.exitCode, 0);
    // The expected text stops before the entries and Gold is looked for separately, so the test
    // does not depend on the plugin's full list of palettes or its order.
    EXPECT_OUTPUT_HAS(r, "'Purple' is not an entry of Palette; entries: ");
    EXPECT_OUTPUT_HAS(r, "Gold");
}

TEST(RenderRealPlugin, ListsTheParametersOnAWrongName) {
    ScratchDir dir;
    const RunResult r = RenderPlugin("--out " + Quote(dir.str()) + " --frames 1 --size 160x90 --set Foo=1");
    EXPECT_NE(r.exitCode, 0);
    // As with the palettes, only one known parameter is checked, so adding others to the plugin
    // does not break the test.
    EXPECT_OUTPUT_HAS(r, "unknown parameter 'Foo'; known: ");
    EXPECT_OUTPUT_HAS(r, "Palette");
}
