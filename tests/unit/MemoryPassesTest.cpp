// Echo history, pre and state passes, proven with effects built for the test.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/pipeline/MemorySizes.h"
#include "support/InProcessRig.h"
#include "support/ScopedTestPlugin.h"

namespace {

using vyrtest::EffectSettings;
using vyrtest::InProcessRig;
using vyrtest::ReadTexture;
using vyrtest::ScopedTestPlugin;
using vyrtest::Solid;
using vyrtest::Texel;

TEST(MemorySizes, PreAndMemoryTargetsStayWithinTheirBudgets) {
    struct Case {
        int w, h;
        int pw, ph;
    };
    for (Case c : {Case{1920, 1080, 1280, 720}, Case{3840, 2160, 1357, 763}, Case{640, 360, 640, 360},
                   Case{10, 10, 10, 10}}) {
        int w = 0, h = 0;
        vyr::PreSize(c.w, c.h, 0.5f, 1036800.0, w, h);
        EXPECT_EQ(w, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.ph) << c.w << "x" << c.h;
    }
    int w = 0, h = 0;
    vyr::EchoOrStateSize(3840, 2160, 1.0f, w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    vyr::EchoOrStateSize(3840, 2160, 0.5f, w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    vyr::EchoOrStateSize(4, 4, 0.5f, w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
}

class MemoryPasses : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
};

// Column i < 4 shows echo i's red; column 4 the first three ages x 2; column 5
// the last age x 2 and the echo count / 8.
const char* const kEchoProbe = R"(
void main()
{
	int i = int( gl_FragCoord.x );
	if ( i < 4 ) fragColor = vec4( echoAt( i, vec2( 0.5 ) ).r, 0.0, 0.0, 1.0 );
	else if ( i == 4 ) fragColor = vec4( echoAge.xyz * 2.0, 1.0 );
	else fragColor = vec4( echoAge.w * 2.0, float( echoCount ) / 8.0, 0.0, 1.0 );
}
)";

struct EchoView {
    int red[4];
    float age[4];
    int count;
};

// One frame at host time t whose input's red is `red`, then what the main
// program saw of the echoes.
EchoView EchoFrame(InProcessRig& rig, double t, uint8_t red) {
    vyrhost::InputTexture input(8, 8);
    input.upload(Solid(8, 8, red, 0, 0, 255));
    EXPECT_EQ(rig.Frame(input, t), FF_SUCCESS);
    vyrhost::Image out = rig.output().read();
    EchoView v{};
    for (int i = 0; i < 4; ++i) v.red[i] = out.at(i, 0)[0];
    for (int i = 0; i < 3; ++i) v.age[i] = out.at(4, 0)[i] / 255.0f / 2.0f;
    v.age[3] = out.at(5, 0)[0] / 255.0f / 2.0f;
    v.count = int(std::lround(out.at(5, 0)[1] / 255.0f * 8.0f));
    return v;
}

TEST_F(MemoryPasses, EchoCapturesOnItsIntervalNewestFirst) {
    EffectSettings s;
    s.echoCount = 3;
    ScopedTestPlugin plugin(kEchoProbe, s);
    InProcessRig rig(8, 2);
    ASSERT_TRUE(rig.ok());
    // Red 10, 20, 30, 40, 50 at 0.0, 0.11, 0.22, 0.33, 0.35.
    EchoView v = EchoFrame(rig, 0.0, 10);
    EXPECT_EQ(v.red[0], 10);
    EXPECT_EQ(v.red[3], 10) << "the first frame fills every echo";
    EchoFrame(rig, 0.11, 20);
    EchoFrame(rig, 0.22, 30);
    EchoFrame(rig, 0.33, 40);
    v = EchoFrame(rig, 0.35, 50);  // too soon: nothing captured
    EXPECT_EQ(v.red[0], 40);
    EXPECT_EQ(v.red[1], 30);
    EXPECT_EQ(v.red[2], 20);
    EXPECT_EQ(v.red[3], 20) << "past the count, the oldest repeats";
    EXPECT_NEAR(v.age[0], 0.02f, 0.003f);
    EXPECT_NEAR(v.age[1], 0.13f, 0.003f);
    EXPECT_NEAR(v.age[2], 0.24f, 0.003f);
    EXPECT_NEAR(v.age[3], 0.24f, 0.003f);
    EXPECT_EQ(v.count, 3);

    // A pause of 2 s refills every echo with the current frame.
    v = EchoFrame(rig, 2.35, 60);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.red[i], 60) << i;
}

TEST_F(MemoryPasses, EchoesMadeAnewAtANewSizeAreRefilledWithTheCurrentFrame) {
    EffectSettings s;
    s.echoCount = 3;
    ScopedTestPlugin plugin(kEchoProbe, s);
    InProcessRig rig(8, 2);
    ASSERT_TRUE(rig.ok());
    EchoFrame(rig, 0.0, 10);
    EchoFrame(rig, 0.11, 20);
    // 64 x 16 gives the echoes 32 x 8 texels where 8 x 2 gave 8 x 8: made
    // anew, they hold the frame after the resize, though it comes before the
    // interval is up.
    vyrhost::HostFramebuffer output(64, 16);
    rig.host().setTarget(output);
    ASSERT_EQ(rig.host().resize(rig.instance(), 64, 16), FF_SUCCESS);
    vyrhost::InputTexture input(64, 16);
    input.upload(Solid(64, 16, 40, 0, 0, 255));
    ASSERT_EQ(rig.Frame(input, 0.15), FF_SUCCESS);
    const vyrhost::Image out = output.read();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.at(i, 0)[0], 40) << i;
    EXPECT_EQ(rig.fx().Inspect().echoWidth, 32);
    rig.host().setTarget(rig.output());
}

TEST_F(MemoryPasses, HostTimeWithoutAValueRefillsTheEchoesAndCapturingGoesOn) {
    EffectSettings s;
    s.echoCount = 2;
    ScopedTestPlugin plugin(kEchoProbe, s);
    InProcessRig rig(8, 2);
    ASSERT_TRUE(rig.ok());
    EchoFrame(rig, 0.0, 10);
    EchoFrame(rig, 0.11, 20);
    for (double bad : {std::nan(""), HUGE_VAL}) {
        rig.host().setTime(rig.instance(), bad);
        EchoView v = EchoFrame(rig, -1.0, 30);  // -1: the time just set stays
        EXPECT_EQ(v.red[0], 30) << bad << ": forced capture";
        EXPECT_EQ(v.red[1], 30) << bad;
        // Capturing goes on at valid times: the first refills, the next is on the interval.
        EXPECT_EQ(EchoFrame(rig, 0.5, 40).red[1], 40) << bad;
        v = EchoFrame(rig, 0.61, 50);
        EXPECT_EQ(v.red[0], 50) << bad;
        EXPECT_EQ(v.red[1], 40) << bad;
    }
}

TEST_F(MemoryPasses, IntervalEdgeIsComparedInDoublePrecision) {
    EffectSettings s;
    s.echoCount = 2;
    ScopedTestPlugin plugin(kEchoProbe, s);
    InProcessRig rig(8, 2);
    ASSERT_TRUE(rig.ok());
    EchoFrame(rig, 0.0, 10);
    // 0.1 - 0.0 in double is below the interval 0.1f widened to double.
    EchoView v = EchoFrame(rig, 0.1, 20);
    EXPECT_EQ(v.red[0], 10);
    EXPECT_EQ(rig.fx().Inspect().echoWrite, 0);
    v = EchoFrame(rig, 0.2, 30);
    EXPECT_EQ(v.red[0], 30);
}

TEST_F(MemoryPasses, DelayParameterSetsTheIntervalButNotBelow0_02) {
    EffectSettings s;
    s.echoCount = 2;
    s.ownParams = {ffglqs::ParamRange::Create("Delay", 0.01f, {0, 1})};
    ScopedTestPlugin plugin(kEchoProbe, s);
    InProcessRig rig(8, 2);
    ASSERT_TRUE(rig.ok());
    EchoFrame(rig, 0.0, 10);
    EXPECT_EQ(EchoFrame(rig, 0.015, 20).red[0], 10) << "0.015 s is inside the 0.02 s floor";
    EXPECT_EQ(EchoFrame(rig, 0.025, 30).red[0], 30);
}

// The state accumulates 0.1 per pass in r and records what it saw.
const char* const kStateEffect = R"(
vec4 fxState( vec2 uv ) { return vec4( stateCell( uv ).r + 0.1, beatClock, stateDt, float( stateIter ) ); }
vec4 fxPre( vec2 uv ) { return vec4( beatClock, 1.0 / preTexel, 1.0 ); }
void main()
{
	fragColor = vec4( clamp( stateAt( i_uv / maxUV ).r / 4.0, 0.0, 1.0 ), 0.0, 0.0, 1.0 );
}
)";

const float* StateTexel(InProcessRig& rig, std::vector<float>& keep) {
    auto view = rig.fx().Inspect();
    keep = ReadTexture(view.stateTex, view.stateWidth, view.stateHeight);
    return Texel(keep, view.stateWidth, view.stateWidth / 2, view.stateHeight / 2);
}

TEST_F(MemoryPasses, StateAccumulatesAndIsClearedAfterAPause) {
    EffectSettings s;
    s.state = true;
    s.stateIterations = 2;
    ScopedTestPlugin plugin(kStateEffect, s);
    InProcessRig rig(32, 18);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(8, 8);
    std::vector<float> keep;
    double t = 0.0;
    for (int frame = 1; frame <= 5; ++frame) {
        ASSERT_EQ(rig.Frame(input, t), FF_SUCCESS);
        const float* st = StateTexel(rig, keep);
        EXPECT_NEAR(st[0], 0.2f * frame, 5e-3) << "two iterations feed each other, frame " << frame;  // half floats
        EXPECT_EQ(st[3], 1.0f) << "the last iteration's index";
        t += 0.02;
    }
    EXPECT_NEAR(StateTexel(rig, keep)[2], 0.02f, 1e-4);
    EXPECT_EQ(rig.fx().Inspect().stateWidth, 32);

    // 1.2 s after the previous update the state starts over with a 1/60 step.
    t += 1.2;
    ASSERT_EQ(rig.Frame(input, t), FF_SUCCESS);
    const float* st = StateTexel(rig, keep);
    EXPECT_NEAR(st[0], 0.2f, 2e-3);
    EXPECT_NEAR(st[2], 1.0f / 60.0f, 1e-4);
    EXPECT_NEAR(rig.fx().Inspect().stateDt, 1.0f / 60.0f, 1e-7);
    // The main pass reads the newest state.
    EXPECT_NEAR(rig.output().read().at(16, 9)[0], 0.2f / 4.0f * 255.0f, 1.5f);

    // A host time that is no number starts the state over with a 1/60 step and
    // is not kept: the next valid time starts over once more, then it steps.
    rig.host().setTime(rig.instance(), std::nan(""));
    ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
    EXPECT_NEAR(rig.fx().Inspect().stateDt, 1.0f / 60.0f, 1e-7);
    EXPECT_NEAR(StateTexel(rig, keep)[0], 0.2f, 2e-3);
    ASSERT_EQ(rig.Frame(input, t += 0.5), FF_SUCCESS);
    EXPECT_NEAR(rig.fx().Inspect().stateDt, 1.0f / 60.0f, 1e-7);
    ASSERT_EQ(rig.Frame(input, t += 0.03), FF_SUCCESS);
    EXPECT_NEAR(rig.fx().Inspect().stateDt, 0.03f, 1e-5);
    EXPECT_NEAR(StateTexel(rig, keep)[0], 0.4f, 5e-3);
}

TEST_F(MemoryPasses, PreAndStatePassesSeeTheBarClockBeforeTheMainPassAdvancesIt) {
    EffectSettings s;
    s.state = true;
    s.pre = true;
    ScopedTestPlugin plugin(kStateEffect, s);
    InProcessRig rig(320, 180);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(8, 8);
    double t = 0.0;
    for (float phase : {0.5f, 0.95f, 0.1f}) {
        rig.host().setBeat(rig.instance(), 120.0f, phase);
        ASSERT_EQ(rig.Frame(input, t += 1.0 / 60.0), FF_SUCCESS);
    }
    auto view = rig.fx().Inspect();
    EXPECT_NEAR(view.beatClock, 1.1f, 1e-6) << "the main pass counts the wrap";
    std::vector<float> keep;
    EXPECT_NEAR(StateTexel(rig, keep)[1], 0.1f, 1e-3) << "the state pass ran before it";
    // Below 720 rows the pre pass runs at the render size itself.
    EXPECT_EQ(view.preWidth, 320);
    EXPECT_EQ(view.preHeight, 180);
    auto pre = ReadTexture(view.preTex, view.preWidth, view.preHeight);
    EXPECT_NEAR(Texel(pre, view.preWidth, 160, 90)[0], 0.1f, 1e-3);
    EXPECT_NEAR(Texel(pre, view.preWidth, 160, 90)[1], 320.0f, 0.5f) << "preTexel";
    EXPECT_EQ(view.stateWidth, 320);
    EXPECT_EQ(view.stateHeight, 180);
}

}  // namespace
