// The frame pipeline run in-process: field numbers read back from the
// framework's own targets, sizes, the render scale, the bar clock, the shared
// scratch targets and re-initialisation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fx/pipeline/ScratchPool.h"
#include "plugin/FrameClock.h"
#include "support/InProcessRig.h"

namespace {

using vyrtest::InProcessRig;
using vyrtest::ReadTexture;
using vyrtest::Solid;
using vyrtest::Texel;

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
};

float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

TEST_F(Pipeline, MaskFieldChannelsInEachMode) {
    struct Case {
        const char* name;
        float scope, source, key;
        vyrhost::Image input;
        float r, g, b, a;
    };
    const float grey = 31.0f / 255.0f;
    const Case cases[] = {
        {"transparent, alpha", 1, 0, 0.12f, Solid(480, 270, 0, 0, 0, 0), 0, 0, 0, 0},
        {"transparent, luma key", 1, 1, 0.12f, Solid(480, 270, 0, 0, 0, 0), 0, 0, 0, 0},
        {"transparent, full frame", 0, 0, 0.12f, Solid(480, 270, 0, 0, 0, 0), 1, 1, 1, 0},
        {"luma exactly at the key", 1, 1, grey, Solid(480, 270, 31, 31, 31, 255), 0.5f, 0.5f, 0.5f, grey},
        {"opaque, alpha", 1, 0, 0.12f, Solid(480, 270, 200, 100, 50, 255), 1, 1, 1,
         Luma(200 / 255.f, 100 / 255.f, 50 / 255.f)},
    };
    for (const Case& c : cases) {
        InProcessRig rig(480, 270);
        ASSERT_TRUE(rig.ok());
        rig.Set("Scope", c.scope);
        rig.Set("Mask_Source", c.source);
        rig.Set("Luma_Key", c.key);
        rig.Set("Edge_Smooth", 0.0f);
        vyrhost::InputTexture input(480, 270);
        input.upload(c.input);
        ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
        auto view = rig.fx().Inspect();
        ASSERT_EQ(view.fieldWidth, 480);
        ASSERT_EQ(view.fieldHeight, 270);
        auto field = ReadTexture(view.maskField, 480, 270);
        const float* t = Texel(field, 480, 240, 135);
        EXPECT_NEAR(t[0], c.r, 2e-3) << c.name;
        EXPECT_NEAR(t[1], c.g, 2e-3) << c.name;
        EXPECT_NEAR(t[2], c.b, 2e-3) << c.name;
        EXPECT_NEAR(t[3], c.a, 2e-3) << c.name;
    }
}

TEST_F(Pipeline, OneTexelSpotBlursToTheKernelCentreWeight) {
    InProcessRig rig(480, 270);
    ASSERT_TRUE(rig.ok());
    rig.Set("Edge_Smooth", 0.0f);
    // A 2 x 2 block of the 960 x 540 input fills exactly field texel (240, 135).
    vyrhost::Image img = Solid(960, 540, 0, 0, 0, 0);
    for (int y = 270; y < 272; ++y)
        for (int x = 480; x < 482; ++x)
            for (int c = 0; c < 4; ++c) img.at(x, y)[c] = 255;
    vyrhost::InputTexture input(960, 540);
    input.upload(img);
    ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
    auto field = ReadTexture(rig.fx().Inspect().maskField, 480, 270);
    double sum = 0;
    for (int i = -4; i <= 4; ++i) sum += std::exp(-i * i / 8.0);
    const double peak = 1.0 / (sum * sum);  // about 0.2 per axis
    // Bilinear taps at exact texel centres still carry the filter's sub-texel rounding.
    EXPECT_NEAR(Texel(field, 480, 240, 135)[0], 1.0f, 5e-3);
    EXPECT_NEAR(Texel(field, 480, 241, 135)[0], 0.0f, 5e-3);
    EXPECT_NEAR(Texel(field, 480, 240, 135)[1], peak, 1e-3);
    EXPECT_NEAR(peak, 0.0417, 1e-3);
}

TEST_F(Pipeline, SmoothingFollowsAtZeroAndTakesLargeStepsAtOnce) {
    InProcessRig rig(480, 270);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture low(480, 270), high(480, 270), mid(480, 270);
    low.upload(Solid(480, 270, 51, 51, 51, 51));       // alpha 0.2
    high.upload(Solid(480, 270, 153, 153, 153, 153));  // alpha 0.6
    mid.upload(Solid(480, 270, 0, 0, 0, 140));         // alpha 0.55
    auto r = [&]() { return Texel(ReadTexture(rig.fx().Inspect().maskField, 480, 270), 480, 240, 135)[0]; };

    rig.Set("Edge_Smooth", 0.0f);
    double t = 0.0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(rig.Frame(i % 2 ? high : low, t += 1.0 / 60.0), FF_SUCCESS);
        EXPECT_NEAR(r(), i % 2 ? 0.6f : 0.2f, 2e-3) << "frame " << i;
    }

    rig.Set("Edge_Smooth", 0.8f);
    for (int i = 0; i < 4; ++i) rig.Frame(low, t += 1.0 / 60.0);
    EXPECT_NEAR(r(), 0.2f, 2e-3);
    rig.Frame(high, t += 1.0 / 60.0);
    EXPECT_NEAR(r(), 0.6f, 4e-3) << "a 0.4 step is taken in full";
    rig.Frame(mid, t += 1.0 / 60.0);
    const float blended = r();
    EXPECT_GT(blended, 0.56f) << "a small step moves only part of the way";
    EXPECT_LT(blended, 0.6f);
}

TEST_F(Pipeline, FieldSizeRenderScaleAndBlit) {
    InProcessRig rig(1920, 1080);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(64, 36);
    input.upload(Solid(64, 36, 128, 128, 128, 255));
    rig.Set("Render_Scale", 3.0f);  // "50%"
    ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
    auto view = rig.fx().Inspect();
    EXPECT_EQ(view.fieldWidth, 480);
    EXPECT_EQ(view.fieldHeight, 270);
    EXPECT_DOUBLE_EQ(view.renderScale, 0.5);
    EXPECT_EQ(view.renderWidth, 960);
    EXPECT_EQ(view.renderHeight, 540);
    EXPECT_EQ(view.lowResWidth, 960);
    EXPECT_EQ(view.lowResHeight, 540);
    EXPECT_NE(view.lowRes, 0u);
    EXPECT_FALSE(view.bigOutput);
    vyrhost::Image out = rig.output().read();
    EXPECT_GT(out.at(960, 540)[3], 200) << "the upscaled picture reached the host framebuffer";

    rig.Set("Render_Scale", 1.0f);  // "Full": drawn straight into the host framebuffer
    ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
    view = rig.fx().Inspect();
    EXPECT_EQ(view.lowResWidth, 0);
    EXPECT_NE(view.lowRes, 0u) << "the slot keeps its reference until another size or Clean";

    rig.host().resize(rig.instance(), 1080, 1920);
    ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
    EXPECT_EQ(rig.fx().Inspect().fieldHeight, 853);
}

TEST_F(Pipeline, BigOutputsLowPassTheInertiaOncePerFrame) {
    struct Case {
        int w, h;
        bool big;
    };
    for (Case c : {Case{2000, 2000, false}, Case{2001, 2000, true}}) {
        InProcessRig rig(c.w, c.h);
        ASSERT_TRUE(rig.ok());
        rig.Set("Render_Scale", 1.0f);
        rig.Set("Strokes", 0.0f);
        vyrhost::InputTexture input(64, 64);
        input.upload(Solid(64, 64, 0, 0, 0, 0));
        ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
        auto view = rig.fx().Inspect();
        EXPECT_EQ(view.bigOutput, c.big) << c.w << "x" << c.h;
        if (c.big) {
            // A still picture has no displacement; the pass wrote (0, 0, 0, 1) everywhere.
            auto field = ReadTexture(view.inertiaField, 480, view.fieldHeight);
            for (size_t i = 0; i < field.size(); i += 4) {
                ASSERT_EQ(field[i], 0.0f);
                ASSERT_EQ(field[i + 3], 1.0f);
            }
        }
    }
}

// The field's slopes (for the volume looks) are written in one pass to both
// of their targets, or one pass each where a driver will not take both on one
// framebuffer: the same slopes and the same picture either way.
TEST_F(Pipeline, FieldSlopesWrittenOneTargetAtATimeAreTheSame) {
    // Both instances' clocks follow the frames, so their noise agrees.
    struct DemoClock {
        DemoClock() { vyr::FrameClock::SetDemoClockForTesting(1); }
        ~DemoClock() { vyr::FrameClock::SetDemoClockForTesting(-1); }
    } demoClock;
    const int w = 160, h = 90;
    InProcessRig both(w, h), one(w, h);
    ASSERT_TRUE(both.ok() && one.ok());
    one.fx().SlopesOneAtATimeForTesting(true);
    vyrhost::InputTexture input(w, h);
    vyrhost::Image figure = Solid(w, h, 0, 0, 0, 0);
    for (int y = 10; y < 80; ++y)
        for (int x = 50 + y / 4; x < 110; ++x) {
            uint8_t* p = figure.at(x, y);
            p[0] = uint8_t(60 + x);
            p[1] = uint8_t(200 - y);
            p[2] = 90;
            p[3] = 255;
        }
    input.upload(figure);
    for (InProcessRig* rig : {&both, &one}) {
        rig->Set("Studio_3D", 1.0f);
        rig->Set("Volume_3D", 1.0f);
    }
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(both.Frame(input), FF_SUCCESS);
        ASSERT_EQ(one.Frame(input), FF_SUCCESS);
        const auto a = both.fx().Inspect(), b = one.fx().Inspect();
        ASSERT_NE(a.fieldSlopes, 0u);
        for (const auto& [ta, tb] : {std::pair{a.fieldSlopes, b.fieldSlopes}, std::pair{a.fieldMaskSlopes, b.fieldMaskSlopes}})
            EXPECT_TRUE(ReadTexture(ta, a.fieldWidth + 2, a.fieldHeight + 2) ==
                        ReadTexture(tb, b.fieldWidth + 2, b.fieldHeight + 2))
                << "frame " << frame;
        EXPECT_TRUE(both.output().read().rgba == one.output().read().rgba) << "frame " << frame;
    }
    // The slopes are not all zero: the figure's edges slope.
    const auto s = ReadTexture(both.fx().Inspect().fieldMaskSlopes, both.fx().Inspect().fieldWidth + 2,
                               both.fx().Inspect().fieldHeight + 2);
    float most = 0.0f;
    for (float v : s) most = std::max(most, std::fabs(v));
    EXPECT_GT(most, 0.1f);
}

TEST_F(Pipeline, BeatClockCountsBarsWhenThePhaseWraps) {
    InProcessRig rig(160, 10);  // a flat viewport keeps the analysis fields small
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(16, 16);
    struct Step {
        float phase, clock;
    };
    const Step steps[] = {{0.2f, 0.2f}, {0.6f, 0.6f}, {0.95f, 0.95f}, {0.1f, 1.1f}, {0.5f, 1.5f},
                          {0.3f, 1.3f},  // a drop of less than 0.5 is not a new bar
                          {0.9f, 1.9f},  {0.05f, 2.05f}, {0.8f, 2.8f},
                          // A NaN phase reads 0, as the phase uniform has it: a wrap from 0.8.
                          {std::numeric_limits<float>::quiet_NaN(), 3.0f}, {0.4f, 3.4f}};
    for (const Step& s : steps) {
        rig.host().setBeat(rig.instance(), 120.0f, s.phase);
        ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
        EXPECT_NEAR(rig.fx().Inspect().beatClock, s.clock, 1e-6) << "phase " << s.phase;
    }
}

const vyr::ScratchTarget* EntryOf(GLuint texture) {
    for (const vyr::ScratchTarget* e : vyr::ScratchPoolEntries())
        if (e->target.Texture() == texture) return e;
    return nullptr;
}

TEST_F(Pipeline, InstancesOfOneSizeShareOneScratchTarget) {
    const size_t before = vyr::ScratchPoolEntries().size();
    vyrhost::InputTexture input(32, 18);
    input.upload(Solid(32, 18, 255, 255, 255, 255));
    // Flat viewports keep the analysis fields (and the test) small.
    auto first = std::make_unique<InProcessRig>(320, 20);
    InProcessRig second(320, 20);
    ASSERT_TRUE(first->ok() && second.ok());
    first->Set("Render_Scale", 3.0f);
    second.Set("Render_Scale", 3.0f);
    first->Frame(input);
    second.Frame(input);
    const GLuint shared = first->fx().Inspect().lowRes;
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(second.fx().Inspect().lowRes, shared);
    ASSERT_NE(EntryOf(shared), nullptr);
    EXPECT_EQ(EntryOf(shared)->references, 2);
    EXPECT_EQ(vyr::ScratchPoolEntries().size(), before + 1);

    first.reset();  // releasing one leaves the other's target intact
    ASSERT_NE(EntryOf(shared), nullptr);
    EXPECT_EQ(EntryOf(shared)->references, 1);
    second.output().clear(0, 0, 0, 0);
    ASSERT_EQ(second.Frame(input), FF_SUCCESS);
    EXPECT_GT(second.output().read().at(160, 10)[3], 0);

    // A new render size takes a new entry; the old one goes with its last reference.
    second.Set("Render_Scale", 2.0f);
    ASSERT_EQ(second.Frame(input), FF_SUCCESS);
    EXPECT_EQ(EntryOf(shared), nullptr);
    EXPECT_EQ(vyr::ScratchPoolEntries().size(), before + 1);
    EXPECT_EQ(second.fx().Inspect().lowResWidth, 240);
}

TEST_F(Pipeline, CleanAndInitStartEveryStageAfresh) {
    InProcessRig rig(480, 270);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture half(480, 270), more(480, 270);
    half.upload(Solid(480, 270, 0, 0, 0, 128));  // alpha 0.502
    more.upload(Solid(480, 270, 0, 0, 0, 140));  // alpha 0.549
    double t = 0.0;
    for (int i = 0; i < 4; ++i) rig.Frame(half, t += 1.0 / 60.0);

    FXBase& fx = rig.fx();
    fx.DeInitGL();
    EXPECT_EQ(fx.Inspect().fieldWidth, 0);
    EXPECT_EQ(fx.Inspect().stabWidth, 0);
    FFGLViewportStruct viewport{0, 0, 480, 270};
    ASSERT_EQ(fx.InitGL(&viewport), FF_SUCCESS);

    ASSERT_EQ(rig.Frame(more, t += 1.0 / 60.0), FF_SUCCESS);
    auto view = fx.Inspect();
    EXPECT_EQ(view.fieldWidth, 480);
    EXPECT_TRUE(view.stabRan);
    // Without the restart the small step would be blended towards the old frames.
    EXPECT_NEAR(Texel(ReadTexture(view.maskField, 480, 270), 480, 240, 135)[0], 140.0f / 255.0f, 2e-3);
}

}  // namespace

TEST_F(Pipeline, FieldTargetsFailingAtANewAspectAreAllMadeAgainAtTheOldOne) {
    // The mask targets of a new aspect fail part-way (the first smoothing
    // target here). When the host then returns to the old aspect, the targets
    // that already took the new height, and the one that failed, must be made
    // again: every field target has the old size and the mask field is whole.
    InProcessRig rig(160, 90);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(160, 90);
    input.upload(Solid(160, 90, 200, 200, 200, 255));
    double t = 0.0;
    ASSERT_EQ(rig.Frame(input, t += 1.0 / 60.0), FF_SUCCESS);
    ASSERT_EQ(rig.fx().Inspect().fieldHeight, 270);

    rig.host().resize(rig.instance(), 90, 160);
    vyr::gl::RenderTarget::FailCreationForTesting(2);  // fieldRaw, fieldBlur, then the first of fieldPair
    EXPECT_EQ(rig.Frame(input, t += 1.0 / 60.0), FF_FAIL);
    vyr::gl::RenderTarget::FailCreationForTesting(-1);

    rig.host().resize(rig.instance(), 160, 90);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(rig.Frame(input, t += 1.0 / 60.0), FF_SUCCESS);
    auto view = rig.fx().Inspect();
    EXPECT_EQ(view.fieldHeight, 270);
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, view.maskField);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(height, 270);
    const auto mask = ReadTexture(view.maskField, 480, 270);
    for (int y : {0, 135, 269}) EXPECT_NEAR(Texel(mask, 480, 240, y)[0], 1.0f, 1e-3) << "row " << y;
}
