/*
 * Checks the figure that RenderPerformer draws for a given size and time, using ranges rather than
 * stored pictures. Measure condenses a frame into coverage counts, a horizontal centre and the
 * rows it spans, and the tests for height, soft edges and sway compare those numbers. The other
 * tests read the pixels directly, four bytes each with alpha last and rows counted from the
 * bottom. No test keeps state for another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tools/host/Performer.h"

using namespace vyrhost;

namespace {

// Every covered pixel is either opaque or soft, so any is their sum. The rows stay at -1 for a
// blank image.
struct Stats {
    int opaque = 0, soft = 0, any = 0;
    double centroidX = 0.0;
    int top = -1, bottom = -1;
};

// Rows are visited from the bottom up, so the first covered row fixes bottom and the last one seen
// is left in top.
Stats Measure(const Image& img) {
    Stats s;
    double sumA = 0.0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t a = img.at(x, y)[3];
            if (a == 0) continue;
            ++s.any;
            if (a == 255)
                ++s.opaque;
            else
                ++s.soft;
            // Weighting by alpha lets soft edges count in part: alpha 255 at x = 10 and 85 at x =
            // 14 give (2550 + 1190) / 340 = 11.
            s.centroidX += double(x) * a;
            sumA += a;
            if (s.bottom < 0) s.bottom = y;
            s.top = y;
        }
    if (sumA > 0) s.centroidX /= sumA;
    return s;
}

}  // namespace

TEST(Performer, HasTheRequestedSize) {
    const Image img = RenderPerformer(160, 90, 0.0);
    EXPECT_EQ(img.width, 160);
    EXPECT_EQ(img.height, 90);
    EXPECT_EQ(img.rgba.size(), 160u * 90u * 4u);
}

TEST(Performer, CornersAreTransparentAndTheTorsoIsOpaque) {
    const int w = 160, h = 90;
    const Image img = RenderPerformer(w, h, 0.0);
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        for (int c = 0; c < 4; ++c) EXPECT_EQ(img.at(x, y)[c], 0) << x << "," << y;
    // At t = 0 the body is centred: the chest sits on the middle column,
    // 0.1 + 0.65 * 0.8 of the height up.
    const int cx = w / 2, cy = int(0.1 * h + 0.65 * 0.8 * h);
    // For a height of 90 the sum is 9 + 46.8 = 55.8, so row 55 of column 80 is read.
    EXPECT_EQ(img.at(cx, cy)[3], 255);
}

TEST(Performer, FillsAboutEightyPercentOfTheHeight) {
    const Image img = RenderPerformer(320, 180, 0.3);
    const Stats s = Measure(img);
    // Both end rows are covered, hence the + 1: rows 18 to 161 would be 144 rows, or 0.8 of 180.
    const double span = double(s.top - s.bottom + 1) / 180.0;
    EXPECT_GT(span, 0.7);
    EXPECT_LT(span, 0.9);
}

TEST(Performer, EdgesAreSoftAndPixelsArePremultiplied) {
    const Image img = RenderPerformer(320, 180, 0.2);
    const Stats s = Measure(img);
    EXPECT_GT(s.opaque, 1000);
    EXPECT_GT(s.soft, 200);  // the outline is a ramp, not a hard cut
    // A premultiplied colour can't exceed its alpha. ASSERT ends the test at the first bad pixel
    // instead of printing thousands.
    for (size_t i = 0; i < img.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) ASSERT_LE(img.rgba[i + c], img.rgba[i + 3]) << "pixel " << i / 4;
}

TEST(Performer, HasLuminanceStructure) {
    const Image img = RenderPerformer(320, 180, 0.0);
    int darkest = 255, brightest = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        // Soft pixels are darkened by their alpha and would pass for dark areas of the figure.
        if (img.rgba[i + 3] != 255) continue;
        // Integer weights 3:6:1, so (200, 100, 50) gives 1250 / 10 = 125.
        const int luma = (img.rgba[i] * 3 + img.rgba[i + 1] * 6 + img.rgba[i + 2]) / 10;
        darkest = std::min(darkest, luma);
        brightest = std::max(brightest, luma);
    }
    EXPECT_LT(darkest, 40);
    EXPECT_GT(brightest, 180);
}

TEST(Performer, IsDeterministic) {
    EXPECT_EQ(RenderPerformer(160, 90, 1.25).rgba, RenderPerformer(160, 90, 1.25).rgba);
}

TEST(Performer, MovesOverTime) {
    const Image a = RenderPerformer(320, 180, 0.0), b = RenderPerformer(320, 180, 0.5);
    const Stats sa = Measure(a), sb = Measure(b);
    EXPECT_GT(std::fabs(sa.centroidX - sb.centroidX), 10.0);  // the sideways sway
    size_t differing = 0;
    // Counts pixels covered in exactly one of the two frames.
    for (size_t i = 3; i < a.rgba.size(); i += 4) differing += (a.rgba[i] != 0) != (b.rgba[i] != 0);
    EXPECT_GT(differing, 500u);
}

TEST(Performer, EdgeAlphaFlickersWhileThePoseRepeats) {
    // Step (1 s) and sway (2.5 s) both repeat after 5 s: same pose, new frame.
    const Image a = RenderPerformer(320, 180, 0.0), b = RenderPerformer(320, 180, 5.0);
    int edgeChanges = 0, opaqueChanges = 0;
    for (size_t i = 3; i < a.rgba.size(); i += 4) {
        const int aa = a.rgba[i], ab = b.rgba[i];
        // Counts pixels that are fully opaque in just one frame. A few may cross 255 as the edge
        // trembles, but a changed pose would move far more.
        opaqueChanges += (aa == 255) != (ab == 255);
        if (aa > 0 && aa < 255 && ab > 0 && ab < 255) {
            edgeChanges += aa != ab;
            // A slight tremble (a few percent), not a different outline.
            EXPECT_NEAR(ab, aa, 0.07 * std::max(aa, ab) + 1.0) << "pixel " << i / 4;
        }
    }
    EXPECT_GT(edgeChanges, 50);
    EXPECT_LT(opaqueChanges, 20);
}

