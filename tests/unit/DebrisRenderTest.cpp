// Drawing the pieces: the effect output where there are none, layering by
// depth, the digital shape's blinking and grid snapping, upscaling of a small
// capture, and the host state a debris step leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "fx/pipeline/HostGlState.h"
#include "tools/host/HeadlessHost.h"
#include "unit/DebrisTest.h"

namespace {

using vyrtest::DebrisBench;
using vyrtest::Piece;
using vyrtest::Rgba;
using namespace vyrtest;  // material indices

class DebrisRender : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
};

// A piece standing still: no velocity, no gravity, mid-life.
Piece Resting(float u, float v, float size) {
    Piece p;
    p.px = u;
    p.py = v;
    p.life = 0.9f;
    p.size = size;
    p.sd = 3.3f;
    p.lifeS = 1.0f;
    return p;
}

// Pixel of the host framebuffer showing uv-space point (u, v) of a piece at
// depth z, seen in perspective towards the frame centre.
std::pair<int, int> Projected(const DebrisBench& b, float u, float v, float z) {
    const float persp = 2.0f / std::max(2.0f + z, 0.35f);
    const float a = b.Aspect();
    const float x = (a * 0.5f + (u * a - a * 0.5f) * persp) / a;
    const float y = 0.5f + (v - 0.5f) * persp;
    return {int(x * b.Width()), int(y * b.Height())};
}

TEST_F(DebrisRender, WithoutPiecesTheEffectOutputComesThroughClamped) {
    DebrisBench bench;
    ASSERT_TRUE(bench.Prepare());
    // Colour above alpha on the right: the output clamps it to valid colour.
    auto picture = [](float u, float v) { return Rgba{u, v * 0.5f, 0.3f, 0.6f}; };
    bench.SetCapture(picture);
    bench.WriteState(DebrisBench::AllDead());
    bench.Step(bench.Frame(kSolid));
    const auto out = bench.ReadHost();
    for (int y = 0; y < bench.Height(); ++y)
        for (int x = 0; x < bench.Width(); ++x) {
            const Rgba c = picture((x + 0.5f) / bench.Width(), (y + 0.5f) / bench.Height());
            float e[4];
            for (int k = 0; k < 4; ++k) e[k] = std::lround(c[k] * 255.0f) / 255.0f;
            const float* o = bench.At(out, x, y);
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(o[k], std::min(e[k], e[3]), 1e-6) << x << "," << y;
            ASSERT_NEAR(o[3], e[3], 1e-6) << x << "," << y;
        }
}

TEST_F(DebrisRender, APieceAtTheBodysDepthIsHiddenAndOneFlyingAtTheCameraIsNot) {
    DebrisBench bench;
    ASSERT_TRUE(bench.Prepare());
    // The performer: opaque red on the right half; nothing on the left.
    bench.SetCapture([](float u, float) { return u > 0.5f ? Rgba{1, 0, 0, 1} : Rgba{0, 0, 0, 0}; });
    bench.SetTile(0, {0, 1, 0, 1});
    bench.SetTile(1, {0, 1, 0, 1});
    for (float z : {0.0f, -0.04f, -0.3f}) {
        std::vector<Piece> pieces = DebrisBench::AllDead();
        pieces[0] = Resting(0.75f, 0.5f, 0.05f);
        pieces[0].z = z;
        pieces[1] = Resting(0.25f, 0.5f, 0.05f);
        pieces[1].z = z;
        bench.WriteState(pieces);
        bench.Step(bench.Frame(kSandDust));
        const auto out = bench.ReadHost();
        const auto [x0, y0] = Projected(bench, 0.75f, 0.5f, z);
        const float* over = bench.At(out, x0, y0);
        if (z < -0.05f) {
            EXPECT_GT(over[3], 0.95f);
            EXPECT_GT(over[1], 0.1f) << "drawn over the performer";
            EXPECT_LT(over[0], 0.1f);
        } else {
            EXPECT_NEAR(over[0], 1.0f, 1e-6) << "hidden by the opaque performer, z " << z;
            EXPECT_NEAR(over[1], 0.0f, 1e-6);
            EXPECT_NEAR(over[3], 1.0f, 1e-6);
        }
        // Where the effect drew nothing the piece shows at any depth.
        const auto [x1, y1] = Projected(bench, 0.25f, 0.5f, z);
        const float* free = bench.At(out, x1, y1);
        EXPECT_GT(free[3], 0.9f) << "z " << z;
        EXPECT_GT(free[1], 0.1f) << "z " << z;
        EXPECT_EQ(free[0], 0.0f);
    }
}

// Snapped centre of a digital piece at rest at depth 0 (q = its size).
std::pair<float, float> Snapped(const DebrisBench& b, float u, float v, float size) {
    const float a = b.Aspect();
    const float cx = (std::floor(u * a / size) + 0.5f) * size / a;
    const float cy = (std::floor(v / size) + 0.5f) * size;
    return {cx * b.Width(), cy * b.Height()};
}

TEST_F(DebrisRender, DigitalPiecesBlinkOffForAbout18PercentOfTheirSteps) {
    DebrisBench bench(96, 54);
    ASSERT_TRUE(bench.Prepare());
    bench.SetCapture([](float, float) { return Rgba{0, 0, 0, 0}; });
    const float spots[4][2] = {{0.2f, 0.3f}, {0.4f, 0.7f}, {0.6f, 0.3f}, {0.8f, 0.7f}};
    std::vector<Piece> pieces = DebrisBench::AllDead();
    for (int i = 0; i < 4; ++i) {
        pieces[i] = Resting(spots[i][0], spots[i][1], 0.05f);
        bench.SetTile(i, {1, 1, 1, 1});
    }
    auto frame = bench.Frame(kDigital);
    frame.dt = 0.07f;  // a new 1/15 s step every frame
    int off = 0, samples = 0;
    std::set<std::vector<bool>> patterns;
    std::vector<std::vector<bool>> history(4);
    for (int step = 0; step < 125; ++step) {
        bench.WriteState(pieces);  // keep them young and in place
        bench.Step(frame);
        const auto out = bench.ReadHost();
        for (int i = 0; i < 4; ++i) {
            const auto [x, y] = Snapped(bench, spots[i][0], spots[i][1], 0.05f);
            const bool shown = bench.At(out, int(x), int(y))[3] > 0.5f;
            history[i].push_back(shown);
            off += !shown;
            ++samples;
        }
    }
    EXPECT_NEAR(double(off) / samples, 0.18, 0.06);
    for (const auto& h : history) patterns.insert(h);
    EXPECT_EQ(patterns.size(), 4u) << "each piece blinks on its own";
}

TEST_F(DebrisRender, QuantisedPiecesSnapToAGridOfTheirOwnSize) {
    DebrisBench bench(320, 180);
    ASSERT_TRUE(bench.Prepare());
    bench.SetCapture([](float, float) { return Rgba{0, 0, 0, 0}; });
    bench.SetTile(0, {0.2f, 0.6f, 0.9f, 1.0f});
    std::vector<Piece> pieces = DebrisBench::AllDead();
    pieces[0] = Resting(0.5f, 0.52f, 0.1f);
    auto frame = bench.Frame(kDigital);
    frame.dt = 0.07f;
    double sx = 0, sy = 0;
    int n = 0;
    for (int attempt = 0; attempt < 20 && n == 0; ++attempt) {  // until it is not blinked off
        bench.WriteState(pieces);
        bench.Step(frame);
        const auto out = bench.ReadHost();
        for (int y = 0; y < bench.Height(); ++y)
            for (int x = 0; x < bench.Width(); ++x)
                if (bench.At(out, x, y)[3] > 0.5f) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
    }
    ASSERT_GT(n, 0);
    const auto [ex, ey] = Snapped(bench, 0.5f, 0.52f, 0.1f);
    EXPECT_NEAR(sx / n, ex, 0.75);
    EXPECT_NEAR(sy / n, ey, 0.75);
    // The smooth position is clearly elsewhere.
    EXPECT_GT(std::hypot(sx / n - 0.5 * bench.Width(), sy / n - 0.52 * bench.Height()), 4.0);
    // A square of 2 x 0.7 of the cell.
    EXPECT_NEAR(std::sqrt(double(n)), 1.4 * 0.1 * bench.Height(), 2.0);
}

TEST_F(DebrisRender, ASmallerCaptureIsScaledUpToTheViewport) {
    DebrisBench bench(160, 90);
    ASSERT_TRUE(bench.Prepare(80, 45));
    bench.SetCapture([](float, float) { return Rgba{0.2f, 0.4f, 0.1f, 0.6f}; });
    bench.WriteState(DebrisBench::AllDead());
    bench.Step(bench.Frame(kSolid));
    const auto out = bench.ReadHost();
    for (size_t i = 0; i < out.size(); i += 4) {
        ASSERT_NEAR(out[i + 1], 102.0f / 255.0f, 1e-6);
        ASSERT_NEAR(out[i + 3], 153.0f / 255.0f, 1e-6);
    }
}

TEST_F(DebrisRender, AStepLeavesTheHostStateAsItFoundIt) {
    DebrisBench bench(160, 90);
    const GLint viewport[4] = {0, 0, 160, 90};
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    ASSERT_TRUE(bench.Prepare());  // makes and clears the targets
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(clearColour[0], 0.1f);
    EXPECT_FLOAT_EQ(clearColour[3], 0.4f);
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    EXPECT_EQ(GLuint(fbo), bench.HostFbo());
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 160);
    EXPECT_EQ(vp[3], 90);

    for (const std::string& v : vyrhost::CheckDefaultState(bench.HostFbo(), viewport)) ADD_FAILURE() << v;
    bench.SetCapture([](float, float) { return Rgba{0.5f, 0.5f, 0.5f, 1.0f}; });
    bench.Step(bench.Frame(kSparks, 1.0f));
    for (const std::string& v : vyrhost::CheckDefaultState(bench.HostFbo(), viewport)) ADD_FAILURE() << v;

    // Steady-state steps look up no uniform locations. Each shape draws with
    // its own program, so both materials are drawn once before counting.
    bench.Step(bench.Frame(kDigital, 1.0f));
    const unsigned lookups = bench.debris.UniformLookups();
    bench.Step(bench.Frame(kSparks, 1.0f));
    bench.Step(bench.Frame(kDigital, 1.0f));
    EXPECT_EQ(bench.debris.UniformLookups(), lookups);

    // The render pass leaves the host's blending as it is.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bench.Step(bench.Frame(kSparks, 1.0f));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    for (const std::string& v : vyrhost::CheckDefaultState(bench.HostFbo(), viewport)) ADD_FAILURE() << v;

    // A host viewport with an offset is honoured and restored.
    auto frame = bench.Frame(kSolid);
    frame.hostViewport[0] = 10;
    frame.hostViewport[1] = 5;
    frame.hostViewport[2] = 100;
    frame.hostViewport[3] = 60;
    bench.Step(frame);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 10);
    EXPECT_EQ(vp[1], 5);
    EXPECT_EQ(vp[2], 100);
    EXPECT_EQ(vp[3], 60);
    glViewport(0, 0, 160, 90);
}

TEST_F(DebrisRender, OnlyTheFinalDrawUsesTheHostsBlending) {
    DebrisBench bench(64, 36);
    ASSERT_TRUE(bench.Prepare());
    bench.SetCapture([](float, float) { return Rgba{0.0f, 0.5f, 0.0f, 0.5f}; });
    std::vector<Piece> pieces = DebrisBench::AllDead();
    pieces[3] = Resting(0.1f, 0.9f, 0.01f);
    pieces[3].vx = 0.2f;
    bench.WriteState(pieces);
    // Stale numbers in the copy the simulation writes next.
    bench.Step(bench.Frame(kSolid));
    bench.WriteState(pieces);

    const GLfloat under[4] = {0.25f, 0.0f, 0.0f, 0.25f};
    glBindFramebuffer(GL_FRAMEBUFFER, bench.HostFbo());
    glClearBufferfv(GL_COLOR, 0, under);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    vyr::HostGlState host;
    host.Capture();
    host.UseOwnState();
    auto frame = bench.Frame(kSolid);
    frame.hostState = &host;
    bench.Step(frame);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "handed back for the final draw";
    host.Restore();
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);

    const Piece q = bench.ReadState()[3];
    EXPECT_NEAR(q.px, vyrtest::Drag(pieces[3], vyrtest::Row(kSolid), 1.0 / 60.0).px, 1e-6)
        << "the simulation wrote its numbers unblended";
    const auto out = bench.ReadHost();
    const float* px = bench.At(out, 40, 10);
    EXPECT_NEAR(px[0], 0.25f, 1e-6);
    EXPECT_NEAR(px[1], 128.0f / 255.0f, 1e-6);
    EXPECT_NEAR(px[3], 0.25f + 128.0f / 255.0f, 1e-6) << "the effect landed under the host's blending";
}

}  // namespace

namespace {

// Many pieces everywhere, of every size and depth, some dead: a crowd that
// crosses tile borders, the frame's edges and the floor strip.
std::vector<Piece> Crowd(uint32_t seed) {
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    std::vector<Piece> pieces = DebrisBench::AllDead();
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        p.px = next() * 1.2f - 0.1f;
        p.py = next() * 1.1f - 0.05f;
        p.vx = next() * 2.0f - 1.0f;
        p.vy = next() * 2.0f - 1.0f;
        p.life = i % 7 == 3 ? 0.0f : 0.05f + next() * 0.95f;
        p.ang = next() * 6.28f;
        p.size = 0.01f + next() * 0.07f;
        p.sd = next() * 10.0f;
        p.lifeS = 1.0f;
        p.z = next() * 1.2f - 0.6f;
        p.tilt = next() * 6.28f;
    }
    return pieces;
}

}  // namespace

TEST_F(DebrisRender, TileCullingDrawsExactlyWhatTestingEveryPieceDraws) {
    // Two debris systems with the same pieces, picture and atlas; one tests
    // every piece at every pixel. 200 x 90 leaves part tiles on two sides.
    for (int material = kFragment; material <= kDigital; ++material) {
        std::vector<float> out[2];
        for (int tiled = 0; tiled < 2; ++tiled) {
            DebrisBench bench(200, 90);
            bench.debris.DisableTilesForTesting(tiled == 0);
            ASSERT_TRUE(bench.Prepare());
            bench.SetCapture([](float u, float v) {
                const float a = (u > 0.35f && u < 0.65f) ? 1.0f : 0.0f;
                return Rgba{0.8f * a, 0.3f * a * v, 0.2f * a, a};
            });
            for (int i = 0; i < vyr::Debris::kPieces; ++i)
                bench.SetTile(i, {0.1f + 0.008f * i, 0.9f - 0.008f * i, 0.5f, 1.0f});
            bench.WriteState(Crowd(7u + uint32_t(material)));
            bench.Step(bench.Frame(material));
            EXPECT_EQ(bench.debris.TilesUsed(), tiled == 1);
            out[tiled] = bench.ReadHost();
        }
        size_t differing = 0, painted = 0;
        for (size_t k = 0; k < out[0].size(); k += 4) {
            if (out[0][k + 3] > 0.0f && (k / 4 % 200 < 60 || k / 4 % 200 > 140)) ++painted;
            for (int c = 0; c < 4; ++c)
                if (out[0][k + c] != out[1][k + c]) ++differing;
        }
        EXPECT_EQ(differing, 0u) << "material " << material;
        EXPECT_GT(painted, 500u) << "material " << material << ": the crowd must show beside the performer";
    }
}
