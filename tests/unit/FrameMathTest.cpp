#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fx/pipeline/FrameMath.h"

namespace {

TEST(FrameMath, FieldHeightKeepsTheViewportAspect) {
    struct Case {
        uint32_t w, h;
        int fieldHeight;
    };
    // Heights that are, or are two less than, a power of two move up to the
    // next that is neither (16 -> 17, 30 -> 31, 62 -> 63, 64 -> 65, 254 -> 255, 256 -> 257).
    for (Case c : {Case{1920, 1080, 270}, Case{1080, 1920, 853}, Case{10000, 10, 17}, Case{0, 0, 480},
                   Case{640, 360, 270}, Case{1, 4000000000u, 2147483647}, Case{1920, 1024, 257},
                   Case{960, 508, 255}, Case{480, 64, 65}, Case{480, 62, 63}, Case{480, 30, 31},
                   Case{480, 126, 127}, Case{480, 33, 33}})
        EXPECT_EQ(vyr::FieldHeight(c.w, c.h), c.fieldHeight) << c.w << "x" << c.h;
}

TEST(FrameMath, NoFieldOfAnyViewportHasAPowerOfTwoSide) {
    auto powerOfTwo = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    for (uint32_t w : {1u, 7u, 640u, 1920u, 4096u})
        for (uint32_t h = 1; h <= 5000; ++h) {
            const int rows = vyr::FieldHeight(w, h);
            ASSERT_FALSE(powerOfTwo(rows) || powerOfTwo(rows + 2)) << w << "x" << h << ": " << rows;
        }
}

TEST(FrameMath, RenderScaleAndSize) {
    struct Case {
        bool hasParam;
        float option;
        int vw, vh;
        double scale;
        int rw, rh;
    };
    const Case cases[] = {
        {true, 0, 3840, 2160, 1.0, 3840, 2160},  // Auto renders 4K and below at full size
        {true, 0, 7680, 4320, 0.5, 3840, 2160},  // and larger outputs at 4K's pixel count
        {true, 3, 1920, 1080, 0.5, 960, 540},    {true, 2, 1920, 1080, 0.75, 1440, 810},
        {true, 1, 7680, 4320, 1.0, 7680, 4320},  {true, 7, 7680, 4320, 0.5, 3840, 2160},  // unknown: Auto
        {false, 1, 7680, 4320, 0.5, 3840, 2160},  // no parameter: Auto
        {true, 3, 20, 20, 0.5, 16, 16},           // never below 16
        {true, 0, 5120, 2880, 0.75, 3840, 2160},  // Auto at 5K: 4K pixel count
        {true, 0, 4000, 2250, 1.0, 4000, 2250},   // 9 M pixels: still full size
    };
    for (const Case& c : cases) {
        const double s = vyr::RenderScale(c.hasParam, c.option, c.vw, c.vh);
        EXPECT_NEAR(s, c.scale, 1e-12) << c.vw << "x" << c.vh << " option " << c.option;
        EXPECT_EQ(vyr::RenderSide(c.vw, s), c.rw);
        EXPECT_EQ(vyr::RenderSide(c.vh, s), c.rh);
    }
    // Just under the 0.92 threshold Auto stays at full size.
    EXPECT_EQ(vyr::RenderScale(true, 0, 4000, 2400), 1.0);
    EXPECT_EQ(vyr::RenderScale(true, std::numeric_limits<float>::quiet_NaN(), 1920, 1080), 1.0);
}

TEST(FrameMath, BigOutputIsAboveFourMillionRenderPixels) {
    EXPECT_FALSE(vyr::IsBigOutput(true, 2000, 2000));
    EXPECT_TRUE(vyr::IsBigOutput(true, 2001, 2000));
    EXPECT_FALSE(vyr::IsBigOutput(false, 4000, 4000)) << "only effects that ride the body";
}

TEST(FrameMath, FrameStepFromHostTime) {
    struct Step {
        double host;
        float step;
    };
    double last = -1.0;
    const Step steps[] = {
        {0.0, 1.0f / 60.0f},   // no previous time
        {0.0, 1.0f / 60.0f},   // paused
        {0.01, 0.01f},         //
        {0.011, 1.0f / 240.0f},  // faster than 240 fps
        {0.511, 1.0f / 15.0f},   // half a second later
        {0.2, 1.0f / 60.0f},     // jumped back
        {0.22, 0.02f},
    };
    for (const Step& s : steps) EXPECT_NEAR(vyr::FrameStep(s.host, last), s.step, 1e-7) << s.host;
    EXPECT_EQ(last, 0.22);
    double never = -1.0;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(vyr::FrameStep(0.0, never), 1.0f / 60.0f);
}

TEST(FrameMath, RatesDoNotDependOnTheFrameRate) {
    EXPECT_NEAR(vyr::SmoothingRate(0.8f, 1.0f / 60.0f), 0.28f, 1e-6);
    EXPECT_EQ(vyr::SmoothingRate(0.0f, 1.0f / 60.0f), 1.0f);
    // One 30 fps frame keeps what two 60 fps frames keep.
    const float a60 = vyr::SmoothingRate(0.8f, 1.0f / 60.0f), a30 = vyr::SmoothingRate(0.8f, 1.0f / 30.0f);
    EXPECT_NEAR((1 - a60) * (1 - a60), 1 - a30, 1e-6);
    EXPECT_NEAR(vyr::DecayPerFrame(0.92f, 1.0f / 60.0f), 0.92f, 1e-6);
    EXPECT_NEAR(vyr::DecayPerFrame(0.92f, 1.0f / 30.0f), 0.8464f, 1e-6);
    EXPECT_EQ(vyr::DecayPerFrame(-0.5f, 1.0f / 60.0f), 0.0f);
    EXPECT_NEAR(vyr::DecayPerFrame(2.0f, 1.0f / 60.0f), 0.999f, 1e-6);
    EXPECT_EQ(vyr::DecayPerFrame(std::numeric_limits<float>::quiet_NaN(), 1.0f / 60.0f), 0.0f);
}

}  // namespace
