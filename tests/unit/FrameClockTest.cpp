#include <gtest/gtest.h>

#include <cmath>

#include "plugin/FrameClock.h"

namespace {

int64_t g_fakeNow = 0;
int64_t FakeNow() { return g_fakeNow; }

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fakeNow = 5'000'000'000;
        vyr::FrameClock::SetNowForTesting(&FakeNow);
    }
    void TearDown() override {
        vyr::FrameClock::SetNowForTesting(nullptr);
        vyr::FrameClock::SetDemoClockForTesting(-1);
    }
};

TEST_F(FrameClockTest, NormalClockCountsFromConstructionAndIsNotClamped) {
    vyr::FrameClock::SetDemoClockForTesting(0);
    vyr::FrameClock clock;
    g_fakeNow += 2'500'000'000;  // 2.5 s between construction and the first frame
    clock.Advance(0.0);
    EXPECT_EQ(clock.Frame(), 1);
    EXPECT_FLOAT_EQ(clock.Time(), 2.5f);
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 2.5f);  // the first frame's step is the whole wait
    g_fakeNow += 16'000'000;
    clock.Advance(123.0);  // host time plays no part
    EXPECT_EQ(clock.Frame(), 2);
    EXPECT_NEAR(clock.Time(), 2.516f, 1e-6);
    EXPECT_NEAR(clock.DeltaTime(), 0.016f, 1e-6);
    g_fakeNow += 1'000'000'000;
    clock.Advance(0.0);
    EXPECT_NEAR(clock.DeltaTime(), 1.0f, 1e-6);  // large steps pass unclamped
}

struct DemoStep {
    double host;
    float time;
    float delta;
};

TEST_F(FrameClockTest, DemoClockFollowsHostTimeWrappedAndClamped) {
    vyr::FrameClock::SetDemoClockForTesting(1);
    vyr::FrameClock clock;
    const DemoStep steps[] = {
        {0.0, 0.0f, 0.0f},        // first frame at host time 0
        {0.1, 0.1f, 0.1f},        //
        {2.1, 2.1f, 0.25f},       // a 2 s jump is clamped to 0.25
        {1.0, 1.0f, 0.0f},        // backwards: no step
        {5000.0, 904.0f, 0.25f},  // wrapped modulo 4096
        {4095.9, 4095.9f, 0.25f},
        {4096.1, 0.1f, 0.0f},  // the wrap itself gives no step
        {std::nan(""), std::nanf(""), 0.0f},
    };
    int frame = 0;
    for (const DemoStep& s : steps) {
        clock.Advance(s.host);
        EXPECT_EQ(clock.Frame(), ++frame);
        if (std::isnan(s.time))
            EXPECT_TRUE(std::isnan(clock.Time()));
        else
            EXPECT_NEAR(clock.Time(), s.time, 1e-3) << "host " << s.host;
        EXPECT_NEAR(clock.DeltaTime(), s.delta, 1e-3) << "host " << s.host;
    }
}

}  // namespace
