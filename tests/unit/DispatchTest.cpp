// Host requests answered in-process, with effects built for the test.
#include <gtest/gtest.h>

#include "fx/FXBase.h"
#include "platform/ffgl/Dispatch.h"
#include "platform/ffgl/PluginInfo.h"
#include "plugin/FrameClock.h"
#include "support/FloatTarget.h"
#include "support/GlTestEnv.h"
#include "support/ScopedTestPlugin.h"

namespace {

using vyrtest::ScopedTestPlugin;

const char* const kPassThrough = "\nvoid main()\n{\n\tfragColor = texture( inputTexture, i_uv );\n}\n";

FFMixed U(uint32_t u) {
    FFMixed m{};
    m.UIntValue = u;
    return m;
}

// Asks for no GL context, since the construction counter alone shows when the prototype is built.
// Setting up the plugin leaves it at 0, three different queries share one construction,
// deinitialising adds none, and the next query brings it to 2.
TEST(Prototype, IsBuiltOnceOnTheFirstQueryAndAgainAfterDeinitialise) {
    ScopedTestPlugin plugin(kPassThrough);
    EXPECT_EQ(ScopedTestPlugin::Constructed(), 0);
    EXPECT_EQ(DispatchHostRequest(FF_GET_NUM_PARAMETERS, U(0), nullptr).UIntValue, 15u);
    EXPECT_EQ(DispatchHostRequest(FF_GET_PARAMETER_TYPE, U(3), nullptr).UIntValue, 10u);
    DispatchHostRequest(FF_GET_PARAMETER_DEFAULT, U(0), nullptr);
    EXPECT_EQ(ScopedTestPlugin::Constructed(), 1);

    EXPECT_EQ(DispatchHostRequest(FF_DEINITIALISE, U(0), nullptr).UIntValue, FF_SUCCESS);
    EXPECT_EQ(ScopedTestPlugin::Constructed(), 1);
    DispatchHostRequest(FF_GET_PARAMETER_NAME, U(0), nullptr);
    EXPECT_EQ(ScopedTestPlugin::Constructed(), 2);
}

// A global, because the callback is a plain function with no context argument that could carry a
// counter.
int g_logCalls = 0;
void CountingLog(const char*) { ++g_logCalls; }

TEST(Instantiate, ABrokenEffectReportsItsShaderErrorOnStdoutAndFails) {
    VYR_REQUIRE_GL();
    ScopedTestPlugin plugin("\nvoid main()\n{\n\tfragColor = vec4( undefinedThing );\n}\n");
    g_logCalls = 0;
    StoreHostLogCallback(&CountingLog);

    vyrhost::Host host(&DispatchHostRequest);
    FFGLViewportStruct viewport{0, 0, 16, 16};
    // The capture spans just the call under test and ends before the checks, so a failing check
    // still prints to the real stdout.
    testing::internal::CaptureStdout();
    FFMixed result = host.callP(FF_INSTANTIATE_GL, &viewport);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result.UIntValue, FF_FAIL);
    // The result is a union, so the answer is also read at pointer width: on a 64-bit build the
    // upper half must be zero, or a caller comparing the pointer would miss the failure.
    EXPECT_EQ(result.PointerValue, reinterpret_cast<void*>(uintptr_t(FF_FAIL)));
    // rfind with position 0 can match only at the very start, so nothing may be printed ahead of
    // the prefix. The search from 1 further down skips this match and would find a second message.
    EXPECT_EQ(out.rfind("Fragment Shader error: ", 0), 0u) << out;
    EXPECT_NE(out.find("undefinedThing"), std::string::npos) << out;
    EXPECT_EQ(out.find("Fragment Shader error: ", 1), std::string::npos) << "one message only";
    EXPECT_EQ(g_logCalls, 0);
    StoreHostLogCallback(nullptr);
    vyrtest::ExpectCleanContract(host);
}

// Writes the standard uniforms, scaled into 0..1 (the host receives valid
// premultiplied colour), into three opaque pixels: (time, deltaTime,
// frame / 10), (resolution / 1000, phase) and (bpm / 1000).
const char* const kUniformProbe = R"(
void main()
{
	if ( gl_FragCoord.x < 1.0 )
		fragColor = vec4( time, deltaTime, float( frame ) / 10.0, 1.0 );
	else if ( gl_FragCoord.x < 2.0 )
		fragColor = vec4( resolution / 1000.0, phase, 1.0 );
	else
		fragColor = vec4( bpm / 1000.0, 0.0, 0.0, 1.0 );
}
)";

TEST(StandardUniforms, FollowHostTimeBeatAndViewportStoredBetweenFrames) {
    VYR_REQUIRE_GL();
    vyr::FrameClock::SetDemoClockForTesting(1);
    ScopedTestPlugin plugin(kUniformProbe);
    // Pixel centres lie at x = 0.5, 1.5 and 2.5, so each branch of the probe fills one pixel. At
    // four floats per pixel, index 4 starts the resolution pixel and index 8 the tempo pixel.
    vyrtest::FloatTarget target(3, 1);
    vyrhost::Host host(&DispatchHostRequest);
    host.setTarget(target.Fbo(), 0, 0, 3, 1);

    // Differs from the 3 x 1 target viewport: resolution must come from this size, giving 320 /
    // 1000 = 0.32 and 180 / 1000 = 0.18.
    void* instance = host.instantiate(320, 180);
    ASSERT_NE(instance, nullptr);
    vyrhost::InputTexture input(4, 4);

    host.process(instance, input);
    auto px = target.Read();
    EXPECT_FLOAT_EQ(px[0], 0.0f);  // time
    EXPECT_FLOAT_EQ(px[1], 0.0f);  // deltaTime
    EXPECT_FLOAT_EQ(px[2], 0.1f);  // frame 1
    EXPECT_FLOAT_EQ(px[4], 0.32f);
    EXPECT_FLOAT_EQ(px[5], 0.18f);
    EXPECT_FLOAT_EQ(px[6], 0.0f);
    EXPECT_FLOAT_EQ(px[8], 0.12f);  // bpm 120

    // Requests between frames only store values; the next frame reads them.
    EXPECT_EQ(host.setTime(instance, 0.1), FF_SUCCESS);
    EXPECT_EQ(host.setBeat(instance, 128.0f, 0.25f), FF_SUCCESS);
    EXPECT_EQ(host.resize(instance, 640, 360), FF_SUCCESS);
    EXPECT_FLOAT_EQ(target.Read()[0], 0.0f) << "nothing drawn by the requests";

    host.process(instance, input);
    px = target.Read();
    // Time moved from 0 to 0.1 between the two frames, so time and deltaTime agree here.
    EXPECT_NEAR(px[0], 0.1f, 1e-6);
    EXPECT_NEAR(px[1], 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(px[2], 0.2f);
    EXPECT_FLOAT_EQ(px[4], 0.64f);
    EXPECT_FLOAT_EQ(px[5], 0.36f);
    EXPECT_FLOAT_EQ(px[6], 0.25f);
    EXPECT_FLOAT_EQ(px[8], 0.128f);

    EXPECT_EQ(host.deinstantiate(instance), FF_SUCCESS);
    vyr::FrameClock::SetDemoClockForTesting(-1);
    vyrtest::ExpectCleanContract(host);
}

}  // namespace
