// Contact sheets (--sheet) and single pictures (--out FILE.png): the grid's
// size and order, the labels, the frame kept, and the messages for a --sheet
// that does not fit the plugin.
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderTestSupport.h"
#include "tools/host/Performer.h"

using namespace vyrtest;
using vyrhost::Image;

namespace {

// Cells of 32x18 get 1-pixel font labels: a gap of 2 around each cell and
// an 11-pixel label strip under it.
constexpr int kGap = 2, kLabel = 11;

// Image rows count from the bottom, while the sheet's layout is easier to reckon from the top. In
// a picture 18 high, y = 0 becomes row 17.
const uint8_t* TopDown(const Image& img, int x, int y) { return img.at(x, img.height - 1 - y); }

// Anything brighter than the dark sheet background within the rectangle.
bool HasInk(const Image& img, int x0, int y0, int w, int h) {
    // The far edges are excluded. Nothing is clipped here, so the rectangle must lie within the
    // picture. Red alone is enough to tell light label text from the default background, whose red
    // is 0x1c (28).
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (TopDown(img, x, y)[0] > 150) return true;
    return false;
}

}  // namespace

TEST(RenderSheet, EveryEntryOfAnOptionSideBySide) {
    ScratchDir dir;
    const RunResult r = RenderStub("--out " + Quote(dir.str("s.png")) + " --sheet Palette --sheet-frame 0 --size 32x18");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "contact sheet of 3 cells (32x18 each)");
    const Image s = ReadImage(dir.str("s.png"));
    // Three cells in one row.
    EXPECT_EQ(s.width, 3 * 32 + 4 * kGap);
    // 18 for the cell, 11 for the label strip and a gap above and below: 33 pixels.
    EXPECT_EQ(s.height, 18 + kLabel + 2 * kGap);
    // A label under each cell; the gaps between the labels stay empty.
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(HasInk(s, kGap + c * (32 + kGap), kGap + 18, 32, kLabel)) << "no label under cell " << c;
    // The strip left of the first cell, over the full height; ink here would mean that a cell or
    // label is misplaced.
    EXPECT_FALSE(HasInk(s, 0, 0, kGap, s.height));
}

TEST(RenderSheet, ManyCellsMakeANearSquareGrid) {
    ScratchDir dir;
    const RunResult r = RenderStub("--out " + Quote(dir.str("s.png")) +
                                   " --sheet Amount=0..1:5 --sheet-frame 0 --size 32x18 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image s = ReadImage(dir.str("s.png"));
    // Five cells: three columns, two rows, the last place empty.
    EXPECT_EQ(s.width, 3 * 32 + 4 * kGap);
    // Two rows of 29 pixels and three gaps: 64.
    EXPECT_EQ(s.height, 2 * (18 + kLabel) + 3 * kGap);
    // The sixth place starts at x = 6 + 64 = 70 and y = 4 + 29 = 33. The rectangle includes the
    // label strip, so a stray label is caught as well.
    EXPECT_FALSE(HasInk(s, 3 * kGap + 64, 2 * kGap + 18 + kLabel, 32, 18 + kLabel)) << "a sixth cell was drawn";
}

TEST(RenderSheet, WithoutLabelsAndInOneColumn) {
    ScratchDir dir;
    const RunResult r = RenderStub("--out " + Quote(dir.str("s.png")) +
                                   " --sheet Palette=Gold,Blue --sheet-frame 0 --size 32x18 --no-labels "
                                   "--sheet-columns 1 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image s = ReadImage(dir.str("s.png"));
    EXPECT_EQ(s.width, 32 + 2 * kGap);
    // Two cells and three gaps make 42; the label strips must take no room at all when labels are
    // off.
    EXPECT_EQ(s.height, 2 * 18 + 3 * kGap);
}

TEST(RenderSheet, ANumberRangeInOrderOverTheBackground) {
    ScratchDir dir;
    // White footage turns Amount directly into brightness, so the three cells can be told apart by
    // value and their order checked.
    WriteImage(dir.str("white.png"), SolidImage(32, 18, 255, 255, 255));
    const RunResult r = RenderStub("--out " + Quote(dir.str("s.png")) + " --input " + Quote(dir.str("white.png")) +
                                   " --sheet Amount=0..1:3 --sheet-frame 0 --size 32x18 --sheet-columns 3 "
                                   "--background '#102030' --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image s = ReadImage(dir.str("s.png"));
    ASSERT_EQ(s.width, 3 * 32 + 4 * kGap);
    ASSERT_EQ(s.height, 18 + kLabel + 2 * kGap);
    // The centres of the three cells are at x = 18, 52 and 86, all in row 11 from the top.
    const uint8_t* none = TopDown(s, kGap + 16, kGap + 9);
    const uint8_t* half = TopDown(s, 2 * kGap + 32 + 16, kGap + 9);
    const uint8_t* full = TopDown(s, 3 * kGap + 64 + 16, kGap + 9);
    // Amount 0 draws nothing, so the background's own red and blue show. They differ, which would
    // reveal swapped channels.
    EXPECT_EQ(none[0], 0x10);
    EXPECT_EQ(none[2], 0x30);
    // Half white over 0x10: (255 + 16) / 2 = 135, with some room for rounding.
    EXPECT_NEAR(half[0], (255 + 0x10) / 2, 2);
    EXPECT_EQ(full[0], 255);
    EXPECT_EQ(full[3], 255);
    // The background shows in the gaps.
    EXPECT_EQ(TopDown(s, 0, 0)[1], 0x20);
}

TEST(RenderSheet, AFrameListGivesOneRowPerVariation) {
    ScratchDir dir;
    // The range follows the order of the option's entries, Blue, Red, Gold, so three variations at
    // three frames make nine cells.
    const RunResult r = RenderStub("--out " + Quote(dir.str("s.png")) +
                                   " --sheet Palette=Blue..Gold --sheet-frame 0,2,4 --size 32x18 --dt 0.25 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "contact sheet of 9 cells");
    const Image s = ReadImage(dir.str("s.png"));
    EXPECT_EQ(s.width, 3 * 32 + 4 * kGap);
    // The rows are the variations: 3 * 29 + 8 = 95 pixels.
    EXPECT_EQ(s.height, 3 * (18 + kLabel) + 4 * kGap);
    // The stub shows the dancer as it is: the second column is frame 2.
    const Image expected = vyrhost::RenderPerformer(32, 18, 2 * 0.25);
    // Differing pixels are counted rather than checked one by one, so a failure gives one message
    // instead of up to 576.
    int differing = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 32; ++x) {
            // The second column starts at x = 4 + 32 = 36. The expected picture is read directly,
            // hence the 17 - y to flip its rows.
            const uint8_t* got = TopDown(s, 2 * kGap + 32 + x, kGap + y);
            const uint8_t* want = expected.at(x, 17 - y);
            // Laid over the default background #1c1c24.
            const int a = want[3];
            // Colours are premultiplied, so the dancer's red is added as it is and only the
            // background is weighted by the remaining alpha. The 127 rounds to nearest: alpha 0
            // gives 28, the plain background, and alpha 255 adds nothing.
            const int red = want[0] + (0x1c * (255 - a) + 127) / 255;
            differing += std::abs(int(got[0]) - red) > 2;
        }
    EXPECT_EQ(differing, 0);
}

TEST(RenderSheet, RealPluginCellsDiffer) {
    ScratchDir dir;
    const RunResult r = RenderPlugin("--out " + Quote(dir.str("s.png")) +
                                     " --sheet Strokes=1,5 --sheet-frame 2 --size 96x54 --quiet --set Palette=Gold");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image s = ReadImage(dir.str("s.png"));
    ASSERT_EQ(s.width, 2 * 96 + 3 * kGap);
    ASSERT_EQ(s.height, 54 + kLabel + 2 * kGap);
    int differing = 0, lit = 0;
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 96; ++x) {
            const uint8_t* a = TopDown(s, kGap + x, kGap + y);
            const uint8_t* b = TopDown(s, 2 * kGap + 96 + x, kGap + y);
            differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            // 0x40 lies well above the background's red of 0x1c, so bare background is not
            // counted.
            lit += a[0] > 0x40;
        }
    // Checked along with the difference below, because an empty first cell beside a painted second
    // one would also differ.
    EXPECT_GT(lit, 20) << "the first cell is empty";
    EXPECT_GT(differing, 20) << "Strokes=1 and Strokes=5 look the same";
}

TEST(RenderSheet, ExplainsSheetsThatDoNotFit) {
    ScratchDir dir;
    // Shared by the cases that need a valid output and frame; each then adds one wrong --sheet, so
    // the message can only be about that.
    const std::string out = "--out " + Quote(dir.str("s.png")) + " --size 32x18 --sheet-frame 0 ";
    {
        const RunResult r = RenderStub(out + "--sheet Colour");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--sheet: unknown parameter 'Colour'; known: Amount, Palette");
    }
    {
        const RunResult r = RenderStub(out + "--sheet Palette=Blue,Purple");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "'Purple' is not an entry of Palette; entries: Blue, Red, Gold");
    }
    {
        // Blue is a valid end and Pink is not, so one good end must not be enough.
        const RunResult r = RenderStub(out + "--sheet Palette=Blue..Pink");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "both ends must be entries of Palette");
    }
    {
        // A range includes both its ends, as the test with 0..1:3 shows, so a single value cannot
        // make one.
        const RunResult r = RenderStub(out + "--sheet Amount=0..1:1");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "the count after ':' must be a whole number from 2");
    }
    {
        const RunResult r = RenderStub(out + "--sheet Label");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "Label takes text");
    }
    {
        // Written out in full because the shared options already hold a valid --sheet-frame.
        const RunResult r = RenderStub("--out " + Quote(dir.str("s.png")) + " --sheet Palette --sheet-frame 1,x");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--sheet-frame '1,x' is not a frame number");
    }
    {
        const RunResult r = RenderStub("--out " + Quote(dir.str("frames")) + " --sheet Palette");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_OUTPUT_HAS(r, "--sheet makes one picture: give --out a .png file");
    }
    // Looked at once after all the cases: a picture left behind by any of them would show here.
    EXPECT_FALSE(std::filesystem::exists(dir.str("s.png")));
}

TEST(RenderStill, APngFileKeepsTheLastFrame) {
    ScratchDir dir;
    // The test does not create "sub", so the command has to make the parent directory itself.
    const RunResult r = RenderStub("--out " + Quote(dir.str("sub/still.png")) + " --frames 3 --size 32x18 --dt 0.5");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_OUTPUT_HAS(r, "rendered 3 frames at 32x18 into " + dir.str("sub/still.png") + " (the last frame)");
    const Image img = ReadImage(dir.str("sub/still.png"));
    // The frames are at 0, 0.5 and 1.0 seconds, so the last one is the dancer at 1.0. Without
    // --input the stub passes the dancer through unchanged, which allows an exact comparison.
    EXPECT_EQ(img.rgba, vyrhost::RenderPerformer(32, 18, 1.0).rgba);
}

TEST(RenderStill, RealPluginPictureHasTheRequestedSize) {
    ScratchDir dir;
    const RunResult r = RenderPlugin("--out " + Quote(dir.str("p.png")) + " --frames 2 --size 96x54 --quiet "
                                     "--background '#000000'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image img = ReadImage(dir.str("p.png"));
    EXPECT_EQ(img.width, 96);
    EXPECT_EQ(img.height, 54);
    EXPECT_EQ(img.at(0, 0)[3], 255);  // laid over the background
}
