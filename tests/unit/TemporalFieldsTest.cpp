// Stabilisation, motion reveal and inertia through the real frame pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "support/InProcessRig.h"
#include "support/Pictures.h"
#include "support/ScopedTestPlugin.h"
#include "tools/host/Performer.h"

namespace {

using vyrtest::InProcessRig;
using vyrtest::ReadTexture;
using vyrtest::Solid;
using vyrtest::Texel;

class TemporalFields : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
};

// Runs a sequence of solid inputs at 60 fps and returns the stabilised
// picture's centre texel (0..255) after each frame.
std::vector<std::array<float, 4>> Stabilised(InProcessRig& rig, const std::vector<std::array<uint8_t, 4>>& frames) {
    std::vector<std::array<float, 4>> out;
    vyrhost::InputTexture input(160, 90);
    double t = 0.0;
    for (const auto& c : frames) {
        input.upload(Solid(160, 90, c[0], c[1], c[2], c[3]));
        EXPECT_EQ(rig.Frame(input, t += 1.0 / 60.0), FF_SUCCESS);
        auto view = rig.fx().Inspect();
        EXPECT_TRUE(view.stabRan);
        auto px = ReadTexture(view.stabField, view.stabWidth, view.stabHeight);
        const float* p = Texel(px, view.stabWidth, 80, 45);
        out.push_back({p[0] * 255, p[1] * 255, p[2] * 255, p[3] * 255});
    }
    return out;
}

TEST_F(TemporalFields, StabilisationSteadiesSmallAlphaChangesOnly) {
    const std::array<uint8_t, 4> half{0, 0, 0, 128}, more{0, 0, 0, 140}, full{255, 255, 255, 255},
        none{0, 0, 0, 0}, red{26, 0, 0, 26};
    // Each sequence starts a new instance, at the default Edge_Smooth 0.8.
    auto run = [](const std::vector<std::array<uint8_t, 4>>& frames) {
        InProcessRig rig(160, 90);
        EXPECT_TRUE(rig.ok());
        return rig.ok() ? Stabilised(rig, frames) : std::vector<std::array<float, 4>>(frames.size());
    };

    // The first two frames pass alpha unchanged; the third blends.
    auto a = run({half, more, half});
    EXPECT_NEAR(a[0][3], 128, 0.5);
    EXPECT_NEAR(a[1][3], 140, 0.5);
    EXPECT_NEAR(a[2][3], 140 + 0.28f * (128 - 140), 1.0);

    // 0.50 to 0.55 at 60 fps: about 0.514.
    auto b = run({half, half, half, more});
    EXPECT_NEAR(b[3][3] / 255.0f, 0.514f, 0.005f);

    // A step of more than 0.45 is taken at once.
    auto c = run({full, full, full, none});
    EXPECT_EQ(c[3][3], 0.0f);

    // A fading red edge keeps its red: alpha 0.1 -> 0.0 leaves 0.072 of red.
    auto d = run({red, red, red, none});
    EXPECT_NEAR(d[3][3] / 255.0f, 0.072f, 0.006f);
    EXPECT_EQ(d[3][0], d[3][3]) << "still fully red, premultiplied";
    EXPECT_EQ(d[3][1], 0.0f);
}

TEST_F(TemporalFields, StabilisationRunsOnlyWhenSomethingNeedsIt) {
    struct Case {
        float scope, edgeSmooth, motionMode;
        bool runs;
    };
    const Case cases[] = {
        {1, 0.8f, 0, true},   // person, smoothing
        {1, 0.0f, 0, false},  // no smoothing
        {0, 0.8f, 1, true},   // full frame, but the motion reveal needs it
        {0, 0.8f, 0, false},  // full frame, no reveal
        {0, 0.0f, 1, true},
    };
    InProcessRig rig(160, 90);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(160, 90);
    for (const Case& c : cases) {
        rig.Set("Scope", c.scope);
        rig.Set("Edge_Smooth", c.edgeSmooth);
        rig.Set("Motion_Mode", c.motionMode);
        ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
        EXPECT_EQ(rig.fx().Inspect().stabRan, c.runs)
            << "scope " << c.scope << " smooth " << c.edgeSmooth << " motion " << c.motionMode;
    }
}

TEST_F(TemporalFields, StabilisationCoversTheAllocatedTextureCappedByTheRenderSize) {
    InProcessRig rig(1920, 1080);
    ASSERT_TRUE(rig.ok());
    rig.Set("Strokes", 0.0f);
    vyrhost::InputTexture input(1920, 1080, 1920, 1088);
    ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
    EXPECT_EQ(rig.fx().Inspect().stabWidth, 1920);
    EXPECT_EQ(rig.fx().Inspect().stabHeight, 1088);
    rig.Set("Render_Scale", 3.0f);  // "50%"
    ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
    EXPECT_EQ(rig.fx().Inspect().stabWidth, 960);
    EXPECT_EQ(rig.fx().Inspect().stabHeight, 540);
}

TEST_F(TemporalFields, PhysicsStartsAtRestAndStoresTheSignal) {
    InProcessRig rig(160, 90);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(160, 90);
    input.upload(vyrtest::Disc(160, 90, 80, 45, 25));
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(rig.Frame(input, frame / 60.0), FF_SUCCESS);
        auto view = rig.fx().Inspect();
        auto phys = ReadTexture(view.physField, 480, view.fieldHeight);
        auto spring = ReadTexture(view.springField, 480, view.fieldHeight);
        auto mask = ReadTexture(view.maskField, 480, view.fieldHeight);
        for (int x : {200, 240, 300}) {
            const float* p = Texel(phys, 480, x, 135);
            for (int c = 0; c < 4; ++c) EXPECT_EQ(p[c], 0.0f) << "frame " << frame;
            EXPECT_EQ(Texel(spring, 480, x, 135)[0], 0.0f);
            EXPECT_FLOAT_EQ(Texel(spring, 480, x, 135)[2], Texel(mask, 480, x, 135)[1]) << "the small blur, stored";
        }
    }
}

// Largest |velocity| and |displacement| over the physics field.
std::pair<float, float> PhysicsMax(FXBase& fx) {
    auto view = fx.Inspect();
    auto phys = ReadTexture(view.physField, 480, view.fieldHeight);
    float v = 0, d = 0;
    for (size_t i = 0; i < phys.size(); i += 4) {
        v = std::max({v, std::abs(phys[i]), std::abs(phys[i + 1])});
        d = std::max({d, std::abs(phys[i + 2]), std::abs(phys[i + 3])});
    }
    return {v, d};
}

TEST_F(TemporalFields, MotionDecaysToRestAndInertiaZeroLetsTheSpringSettle) {
    InProcessRig rig(160, 90);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(160, 90);
    double t = 0.0;
    // A disc swinging from side to side sets body and spring moving.
    for (int i = 0; i < 20; ++i) {
        input.upload(vyrtest::Disc(160, 90, 80 + 30 * std::sin(i * 0.6f), 45, 22));
        rig.Frame(input, t += 1.0 / 30.0);
    }
    auto moving = PhysicsMax(rig.fx());
    EXPECT_GT(moving.first, 0.1f);
    EXPECT_GT(moving.second, 1e-3f);
    EXPECT_LE(moving.second, 0.08f);

    // Held still with no inertia drive, everything comes to rest (3 s in the
    // longest steps the frame clock takes).
    rig.Set("Inertia", 0.0f);
    for (int i = 0; i < 45; ++i) rig.Frame(input, t += 1.0 / 15.0);
    auto still = PhysicsMax(rig.fx());
    EXPECT_LT(still.first, 0.01f);
    EXPECT_LT(still.second, 5e-4f);
}

// The displacement the main wrapper applies, per pixel, encoded around 0.5
// with 0.1 uv per unit of colour.
const char* const kDisplacementProbe = R"(
void main()
{
	vec2 d = ( fxUV0 - i_uv ) / maxUV;
	fragColor = vec4( clamp( d / 0.1 + 0.5, 0.0, 1.0 ), 0.0, 1.0 );
}
)";

TEST_F(TemporalFields, InertiaDisplacementTrailsTheBodyWithinItsCap) {
    vyrtest::ScopedTestPlugin plugin(kDisplacementProbe);
    for (float inertia : {1.0f, 2.0f}) {
        InProcessRig rig(160, 90);
        ASSERT_TRUE(rig.ok());
        rig.Set("Inertia", inertia);
        vyrhost::InputTexture input(160, 90);
        double t = 0.0;
        float largest = 0.0f;
        for (int i = 0; i < 20; ++i) {
            input.upload(vyrhost::RenderPerformer(160, 90, t));
            ASSERT_EQ(rig.Frame(input, t += 1.0 / 30.0), FF_SUCCESS);
            vyrhost::Image out = rig.output().read();
            for (int y = 0; y < 90; ++y)
                for (int x = 0; x < 160; ++x) {
                    const float dx = (out.at(x, y)[0] / 255.0f - 0.5f) * 0.1f;
                    const float dy = (out.at(x, y)[1] / 255.0f - 0.5f) * 0.1f;
                    largest = std::max(largest, std::hypot(dx, dy));
                }
        }
        EXPECT_GT(largest, 0.003f) << "a moving performer is trailed (Inertia " << inertia << ")";
        EXPECT_LE(largest, 0.02f * inertia + 0.0006f) << "never beyond 0.02 x Inertia";
    }
}

TEST_F(TemporalFields, MotionRevealShowsTheEffectOnlyWhereTheBodyMoves) {
    InProcessRig rig(160, 90);
    ASSERT_TRUE(rig.ok());
    rig.Set("Motion_Mode", 1.0f);
    rig.Set("Motion", 1.0f);
    vyrhost::InputTexture input(160, 90);
    auto differing = [&](const vyrhost::Image& in) {
        vyrhost::Image out = rig.output().read();
        int n = 0;
        for (size_t i = 0; i < out.rgba.size(); ++i) n += std::abs(out.rgba[i] - in.rgba[i]) > 24;
        return n;
    };
    double t = 0.0;
    const vyrhost::Image still = vyrtest::Disc(160, 90, 80, 45, 25);
    input.upload(still);
    for (int i = 0; i < 6; ++i) rig.Frame(input, t += 1.0 / 60.0);
    EXPECT_EQ(differing(still), 0) << "a still performer shows the plain input";

    vyrhost::Image moved;
    for (int i = 0; i < 6; ++i) {
        moved = vyrtest::Disc(160, 90, 80.0f + 4.0f * (i + 1), 45, 25);
        input.upload(moved);
        rig.Frame(input, t += 1.0 / 60.0);
    }
    EXPECT_GT(differing(moved), 100) << "where it moves, the effect shows";
    auto view = rig.fx().Inspect();
    EXPECT_TRUE(view.historyRan);
}

TEST_F(TemporalFields, RevealReportsNoMotionOnItsFirstFrame) {
    InProcessRig rig(160, 90);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(160, 90);
    double t = 0.0;
    for (int i = 0; i < 4; ++i) {
        input.upload(vyrtest::Disc(160, 90, 60.0f + 6.0f * i, 45, 25));
        rig.Frame(input, t += 1.0 / 60.0);
    }
    rig.Set("Motion_Mode", 1.0f);  // switched on while the body moves
    input.upload(vyrtest::Disc(160, 90, 90, 45, 25));
    rig.Frame(input, t += 1.0 / 60.0);
    auto view = rig.fx().Inspect();
    auto reveal = ReadTexture(view.revealField, view.stabWidth, view.stabHeight);
    float most = 0.0f;
    for (size_t i = 0; i < reveal.size(); i += 4) most = std::max(most, reveal[i + 1]);
    EXPECT_EQ(most, 0.0f);
}

}  // namespace

TEST_F(TemporalFields, NewStabilisationAndRevealTargetsStartTransparent) {
    // Drivers need not zero new targets. Whatever they hold must not reach the
    // picture: neither as a motion trail of a still performer (the history's
    // trail term is not gated by the warm-up) nor as the colour of a faint,
    // almost transparent edge in the first stabilised frame. Every new
    // target is filled with opaque red here, as another driver might leave it.
    struct Reset {
        ~Reset() { vyr::gl::RenderTarget::FillNewTargetsForTesting(nullptr); }
    } reset;
    const float red[4] = {1, 0, 0, 1};
    vyr::gl::RenderTarget::FillNewTargetsForTesting(red);
    InProcessRig rig(160, 90);
    ASSERT_TRUE(rig.ok());
    rig.Set("Motion_Mode", 1.0f);
    rig.Set("Motion", 1.0f);
    double t = 0.0;
    // A still, faint blue (alpha 3/255: its colour comes from the previous
    // frame); the second input has another allocated size, which recreates
    // both pairs.
    const std::pair<const char*, int> inputs[] = {{"first frame", 160}, {"after an input of another size", 192}};
    for (const auto& [when, allocatedWidth] : inputs) {
        vyrhost::InputTexture input(160, 90, allocatedWidth, 90);
        input.upload(Solid(160, 90, 0, 0, 3, 3));
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(rig.Frame(input, t += 1.0 / 60.0), FF_SUCCESS);
            auto view = rig.fx().Inspect();
            ASSERT_TRUE(view.historyRan);
            auto stab = ReadTexture(view.stabField, view.stabWidth, view.stabHeight);
            auto reveal = ReadTexture(view.revealField, view.stabWidth, view.stabHeight);
            float redInStab = 0.0f, trail = 0.0f;
            for (size_t k = 0; k < stab.size(); k += 4) redInStab = std::max(redInStab, stab[k]);
            for (size_t k = 0; k < reveal.size(); k += 4) trail = std::max(trail, reveal[k]);
            EXPECT_EQ(redInStab, 0.0f) << when << ", frame " << i;
            EXPECT_EQ(trail, 0.0f) << when << ", frame " << i << ": a still picture has no motion trail";
        }
    }
}
