// Whatever float a host sends for any parameter (or as time and tempo), the
// output stays valid premultiplied colour: finite, 0 <= rgb <= a <= 1, also
// in the frames that follow, with every feature of the framework switched on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ffgl/Dispatch.h"
#include "plugin/FrameClock.h"
#include "support/FloatTarget.h"
#include "support/GlTestEnv.h"
#include "tools/host/Performer.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();
// The two 1e30 entries are finite, yet squaring them overflows a float. The last entry compares
// equal to 0 but has its sign bit set, so dividing by it flips the sign of the infinity.
const float kValues[] = {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf, 1e30f, -1e30f, -0.0f};

// First pixel that is not valid premultiplied colour, or "".
std::string Invalid(const std::vector<float>& px) {
    for (size_t i = 0; i < px.size(); i += 4) {
        const float r = px[i], g = px[i + 1], b = px[i + 2], a = px[i + 3];
        // There is no tolerance: a colour even one rounding step above its alpha fails.
        const bool ok = std::isfinite(r) && std::isfinite(g) && std::isfinite(b) && std::isfinite(a) && a >= 0 &&
                        a <= 1 && r >= 0 && g >= 0 && b >= 0 && r <= a && g <= a && b <= a;
        if (!ok)
            return "pixel " + std::to_string(i / 4) + " = (" + std::to_string(r) + ", " + std::to_string(g) + ", " +
                   std::to_string(b) + ", " + std::to_string(a) + ")";
    }
    return "";
}

class ExtremeValues : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        VYR_REQUIRE_GL();
        vyr::FrameClock::SetDemoClockForTesting(1);
    }
    // Runs after a fatal assertion in the test body as well, so the clock setting does not leak
    // into the next test.
    void TearDown() override { vyr::FrameClock::SetDemoClockForTesting(-1); }
};

TEST_P(ExtremeValues, AnyValueOfAParameterGivesValidColour) {
    const uint32_t index = uint32_t(GetParam());
    vyrtest::FloatTarget target(160, 90);
    vyrhost::Host host(&DispatchHostRequest);
    host.setTarget(target.Fbo(), 0, 0, 160, 90);
    void* instance = host.instantiate(160, 90);
    ASSERT_NE(instance, nullptr);
    // Every feature on: Studio 3D, volume, motion reveal, debris (Auto), reduced size.
    struct Setting {
        const char* name;
        float value;
    };
    for (Setting s : {Setting{"Studio_3D", 1}, Setting{"Volume_3D", 1}, Setting{"Motion_Mode", 1},
                      Setting{"Motion", 0.7f}, Setting{"Material", 1}, Setting{"Debris", 1}, Setting{"Inner", 1},
                      Setting{"Strokes", 5}})
        host.setParam(instance, s.name, s.value);
    // Read after the settings above, so a parameter on that list later returns to its feature
    // value, not to the one it had at instantiation.
    const float original = host.getParam(instance, index);

    vyrhost::InputTexture input(160, 90);
    double t = 0.0;
    // Draws the picture for time t, then steps t by 1/30 s, so the input changes from frame to
    // frame. A failed ASSERT_EQ leaves just this lambda, and the frames after it still run.
    auto frame = [&](const std::string& what) {
        input.upload(vyrhost::RenderPerformer(160, 90, t));
        host.setTime(instance, t);
        t += 1.0 / 30.0;
        ASSERT_EQ(host.process(instance, input), FF_SUCCESS) << what;
        EXPECT_EQ(Invalid(target.Read()), "") << what;
    };
    frame("before");
    const std::string name = host.paramName(index);
    // The values follow one another without a reset, NaN first, so each frame also starts from the
    // state its predecessor left.
    for (float v : kValues) {
        host.setParam(instance, index, v);
        frame(name + " = " + std::to_string(v));
    }
    // With the parameter finite again, a NaN or infinity held in state carried between frames
    // would still show up in these two frames.
    host.setParam(instance, index, original);
    frame(name + " back to its default");
    frame(name + " back to its default, next frame");
    EXPECT_EQ(host.deinstantiate(instance), FF_SUCCESS);
    vyrtest::ExpectCleanContract(host);
}

// Range excludes its end, so this runs indices 0 to 24; a parameter at 25 or beyond gets no run
// until the end is raised.
INSTANTIATE_TEST_SUITE_P(EveryParameter, ExtremeValues, ::testing::Range(0, 25));

TEST(ExtremeHostValues, TimeAndTempoOfAnyValueGiveValidColour) {
    VYR_REQUIRE_GL();
    vyr::FrameClock::SetDemoClockForTesting(1);
    vyrtest::FloatTarget target(64, 36);
    vyrhost::Host host(&DispatchHostRequest);
    host.setTarget(target.Fbo(), 0, 0, 64, 36);
    void* instance = host.instantiate(64, 36);
    ASSERT_NE(instance, nullptr);
    host.setParam(instance, "Studio_3D", 1.0f);
    vyrhost::InputTexture input(64, 36);
    // One picture serves all the frames, so the input stays fixed while time, tempo and phase
    // change.
    input.upload(vyrhost::RenderPerformer(64, 36, 0.5));
    for (float v : kValues) {
        // Widening to double keeps NaN, the infinities and the sign of zero.
        host.setTime(instance, double(v));
        host.setBeat(instance, v, v);
        ASSERT_EQ(host.process(instance, input), FF_SUCCESS);
        EXPECT_EQ(Invalid(target.Read()), "") << "time, bpm and phase " << v;
    }
    EXPECT_EQ(host.deinstantiate(instance), FF_SUCCESS);
    vyr::FrameClock::SetDemoClockForTesting(-1);
    vyrtest::ExpectCleanContract(host);
}

}  // namespace
