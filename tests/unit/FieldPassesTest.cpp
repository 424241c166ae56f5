// The motion and body-physics passes on crafted fields, one pass at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "fx/SharedConstants.h"
#include "support/GlTestEnv.h"
#include "support/PassProbe.h"

namespace {

using vyrtest::Fill;
using vyrtest::PassProbe;
using Px = std::array<float, 4>;

constexpr int kW = 48, kH = 32;

class FieldPasses : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
};

const float* At(const std::vector<float>& v, int w, int x, int y) { return &v[(size_t(y) * w + x) * 4]; }

// The physics step as the pipeline runs it: the gradients pass over the
// field and the previous signal, then the physics program reading its result.
std::vector<float> RunPhysics(int w, int h, int stage, const std::vector<float>& field,
                              const std::vector<float>& prevPhys, const std::vector<float>& prevSpring,
                              float inertia, float warm, float dt) {
    PassProbe grad(vyr::ProgramId::kPhysicsGradients);
    EXPECT_TRUE(grad.ok());
    grad.Texture(0, "fieldTex", w, h, field);
    grad.Texture(2, "physVTex", w, h, prevSpring);
    grad.Uniform("fieldTexel", 1.0f / w, 1.0f / h);
    const std::vector<float> gradients = grad.Run(w, h);

    PassProbe probe(vyr::ProgramId::kPhysics);
    EXPECT_TRUE(probe.ok());
    probe.Texture(0, "fieldTex", w, h, field);
    probe.Texture(1, "physTex", w, h, prevPhys);
    probe.Texture(2, "physVTex", w, h, prevSpring);
    probe.Texture(3, "gradTex", w, h, gradients);
    probe.Uniform("fieldTexel", 1.0f / w, 1.0f / h);
    probe.Uniform("dt", dt);
    probe.Uniform("warm", warm);
    probe.Uniform("inertia", inertia);
    probe.Uniform("stage", float(stage));
    return probe.Run(w, h);
}

// One physics stage on a field whose small blur is a ramp k*u moving right at
// speed V (uv per second): the previous frame's signal, kept in the spring
// target, is the same ramp shifted.
std::vector<float> PhysicsStage(int stage, float k, float V, Px prevPhys, Px prevSpring, float inertia = 1.0f,
                                float warm = 1.0f, float bodyG = -1.0f) {
    const float dt = 1.0f / 60.0f;
    auto u = [](int x) { return (x + 0.5f) / kW; };
    return RunPhysics(kW, kH, stage, Fill(kW, kH, [&](int x, int) { return Px{1, bodyG >= 0 ? bodyG : k * u(x), 0, 0}; }),
                      Fill(kW, kH, [&](int, int) { return prevPhys; }), Fill(kW, kH, [&](int x, int) {
                          Px p = prevSpring;
                          if (bodyG < 0) p[2] = k * (u(x) + V * dt);  // where the ramp was a frame ago
                          return p;
                      }),
                      inertia, warm, dt);
}

// The flow measurement written out directly: at each of the 25 window
// positions, five bilinear reads of the signal and one of the previous
// signal, as the physics step defines it.
struct DirectFlow {
    int w, h;
    const std::vector<float>& field;
    const std::vector<float>& spring;

    // Bilinear read with clamp-to-edge of channel mix a*g + b*a (or b/a of the spring).
    float Read(const std::vector<float>& tex, float u, float v, int c0, int c1) const {
        const float x = u * w - 0.5f, y = v * h - 0.5f;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        auto at = [&](int xi, int yi) {
            xi = std::clamp(xi, 0, w - 1);
            yi = std::clamp(yi, 0, h - 1);
            const float* p = &tex[(size_t(yi) * w + xi) * 4];
            return 0.75f * p[c0] + 0.25f * p[c1];
        };
        return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
               fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
    }

    // The body velocity of stage 1 at texel (x, y) when the previous velocity
    // and displacement are zero: only the measured flow, weighted by confidence.
    std::array<float, 2> Velocity(int x, int y, float dt) const {
        const float ex = 1.0f / w, ey = 1.0f / h;
        const float u = (x + 0.5f) * ex, v = (y + 0.5f) * ey;
        double Sxx = 0, Sxy = 0, Syy = 0, Sxt = 0, Syt = 0;
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) {
                const float qu = u + i * ex * 1.5f, qv = v + j * ey * 1.5f;
                const double gx = (Read(field, qu + ex, qv, 1, 3) - Read(field, qu - ex, qv, 1, 3)) / (2 * ex);
                const double gy = (Read(field, qu, qv + ey, 1, 3) - Read(field, qu, qv - ey, 1, 3)) / (2 * ey);
                const double t = (Read(field, qu, qv, 1, 3) - Read(spring, qu, qv, 2, 3)) / dt;
                const double wt = std::exp(-(i * i + j * j) * 0.25);
                Sxx += gx * gx * wt;
                Sxy += gx * gy * wt;
                Syy += gy * gy * wt;
                Sxt += gx * t * wt;
                Syt += gy * t * wt;
            }
        const double tr = Sxx + Syy, lambda = tr * 0.02 + 1e-3;
        const double det = (Sxx + lambda) * (Syy + lambda) - Sxy * Sxy;
        double vx = -((Syy + lambda) * Sxt - Sxy * Syt) / std::max(det, 1e-6);
        double vy = -((Sxx + lambda) * Syt - Sxy * Sxt) / std::max(det, 1e-6);
        vx = std::clamp(vx, -4.0, 4.0);
        vy = std::clamp(vy, -4.0, 4.0);
        auto smooth = [](double a, double b, double t) {
            t = std::clamp((t - a) / (b - a), 0.0, 1.0);
            return t * t * (3 - 2 * t);
        };
        const double gate = smooth(0.03, 0.09, std::hypot(vx, vy));
        const double cw = smooth(20.0, 200.0, tr);
        // vel = mix(0 * keep, vn, cw * 0.6)
        return {float(vx * gate * cw * 0.6), float(vy * gate * cw * 0.6)};
    }
};

TEST_F(FieldPasses, FlowFromTheGradientsPassMatchesTheDirectWindow) {
    // Pictures drifting diagonally by a fraction of a texel: differentiating
    // once per texel and filtering must give the flow that five signal reads
    // per window position give, at every texel. A textured blob in the middle,
    // and a texture filling the field to its borders, where the window's reads
    // lean on the clamped edge.
    constexpr int w = 40, h = 30;
    const float dt = 1.0f / 60.0f;
    const float shift = 0.004f;
    auto blob = [&](float u, float v) {
        const float r2 = (u - 0.5f) * (u - 0.5f) * 9.0f + (v - 0.5f) * (v - 0.5f) * 16.0f;
        const float luma = 0.5f + 0.4f * std::sin(u * 23.0f) * std::cos(v * 17.0f);
        return Px{1, std::exp(-r2 * 2.0f), 0, luma};
    };
    auto wall = [&](float u, float v) {
        const float g = 0.5f + 0.3f * std::sin(u * 19.0f + 1.0f) * std::cos(v * 13.0f - 0.5f);
        return Px{1, g, 0, 0.5f + 0.3f * std::cos(u * 11.0f) * std::sin(v * 9.0f + 0.3f)};
    };
    struct Fixture {
        const char* name;
        std::function<Px(float, float)> picture;
        bool borderMoves;
    };
    const Fixture fixtures[] = {{"blob", blob, false}, {"texture to the borders", wall, true}};
    for (const Fixture& fx : fixtures) {
        auto at = [&](int x, int y, float s) { return fx.picture((x + 0.5f) / w - s, (y + 0.5f) / h - 0.6f * s); };
        const auto field = Fill(w, h, [&](int x, int y) { return at(x, y, shift); });
        const auto spring = Fill(w, h, [&](int x, int y) {
            const Px p = at(x, y, 0.0f);
            return Px{0, 0, p[1], p[3]};
        });
        const auto zero = Fill(w, h, [](int, int) { return Px{0, 0, 0, 0}; });
        const auto out = RunPhysics(w, h, 1, field, zero, spring, 1.0f, 1.0f, dt);
        // The neighbour term is zero (previous velocity 0), so stage 1's
        // velocity is the measured flow alone.
        const DirectFlow direct{w, h, field, spring};
        int moving = 0, borderMoving = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto want = direct.Velocity(x, y, dt);
                const float* got = At(out, w, x, y);
                const float tol = 1e-3f + 1e-3f * std::hypot(want[0], want[1]);
                EXPECT_NEAR(got[0], want[0], tol) << fx.name << " " << x << "," << y;
                EXPECT_NEAR(got[1], want[1], tol) << fx.name << " " << x << "," << y;
                const bool border = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
                if (std::hypot(want[0], want[1]) > 0.05f) ++(border ? borderMoving : moving);
            }
        EXPECT_GT(moving, 10) << fx.name << ": the fixture must actually move";
        if (fx.borderMoves) {
            EXPECT_GT(borderMoving, 20) << fx.name << ": and move at the border";
        }
    }
}

TEST_F(FieldPasses, MeasuredFlowIsGatedBelowNoiseLevel) {
    // A steep ramp (structure to track: full confidence) moving at V. The
    // regularised solution measures V / 1.02, and the body velocity takes 60 %.
    struct Case {
        float V;
        float expect;
    };
    const Case cases[] = {
        {0.02f, 0.0f},                     // below 0.03: noise
        {0.06f * 1.02f, 0.6f * 0.06f * 0.5f},  // half-way through the gate
        {0.5f, 0.6f * 0.5f / 1.02f},       // fully counted
        {10.0f, 0.6f * 4.0f},              // clamped to 4 uv per second
    };
    for (const Case& c : cases) {
        auto out = PhysicsStage(1, 8.0f, c.V, Px{0, 0, 0, 0}, Px{0, 0, 0, 0});
        EXPECT_NEAR(At(out, kW, 24, 16)[0], c.expect, 2e-3) << "V " << c.V;
        EXPECT_NEAR(At(out, kW, 24, 16)[1], 0.0f, 1e-4);
    }
}

TEST_F(FieldPasses, SpringIsDrivenAgainstTheClampedAcceleration) {
    // A sudden jump: body velocity 2.4 from rest would be an acceleration of
    // 144; it is clamped to 6, and the spring is pushed the other way.
    auto spring = PhysicsStage(0, 8.0f, 10.0f, Px{0, 0, 0, 0}, Px{0, 0, 0, 0});
    EXPECT_NEAR(At(spring, kW, 24, 16)[0], -6.0f * 3.0f / 60.0f, 1e-4);
    EXPECT_NEAR(At(spring, kW, 24, 16)[1], 0.0f, 1e-5);
    auto phys = PhysicsStage(1, 8.0f, 10.0f, Px{0, 0, 0, 0}, Px{0, 0, 0, 0});
    EXPECT_NEAR(At(phys, kW, 24, 16)[2], -6.0f * 3.0f / 3600.0f, 1e-5);

    // The displacement never leaves +-0.08, however fast the spring moves.
    auto big = PhysicsStage(1, 0.0f, 0.0f, Px{0, 0, 0.079f, -0.079f}, Px{5, -5, 0, 0}, 0.0f, 1.0f, 0.5f);
    EXPECT_NEAR(At(big, kW, 24, 16)[2], 0.08f, 1e-6);
    EXPECT_NEAR(At(big, kW, 24, 16)[3], -0.08f, 1e-6);
}

TEST_F(FieldPasses, VelocityPersistsLongerInsideTheBody) {
    // A flat field carries no structure: the velocity only propagates and decays.
    for (float g : {0.0f, 1.0f}) {
        auto out = PhysicsStage(1, 0.0f, 0.0f, Px{1, 0, 0, 0}, Px{0, 0, 0, 0}, 1.0f, 1.0f, g);
        const float keep = std::exp(-(1.0f / 60.0f) * (g > 0.5f ? 1.5f : 4.0f));
        EXPECT_NEAR(At(out, kW, 24, 16)[0], keep, 1e-4) << "inside " << g;
    }
    EXPECT_NEAR(std::exp(-4.0f / 60.0f), 0.936f, 1e-3);
    EXPECT_NEAR(std::exp(-1.5f / 60.0f), 0.975f, 1e-3);
}

TEST_F(FieldPasses, WarmUpOutputsZerosButStoresTheSignal) {
    auto spring = PhysicsStage(0, 0.0f, 0.0f, Px{1, 1, 0.05f, 0.05f}, Px{2, 2, 0, 0}, 1.0f, 0.0f, 0.7f);
    const float* s = At(spring, kW, 24, 16);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_NEAR(s[2], 0.7f, 1e-6) << "this frame's small blur, for the next frame's derivative";
    auto phys = PhysicsStage(1, 0.0f, 0.0f, Px{1, 1, 0.05f, 0.05f}, Px{2, 2, 0, 0}, 1.0f, 0.0f, 0.7f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(At(phys, kW, 24, 16)[c], 0.0f) << c;
}

// The motion field (the second output of the mask pass built with it) on a
// uniform grey that changed by diff since the reference.
float MotionRaw(float sens, float diff) {
    PassProbe probe(vyr::ProgramId::kMaskMotion);
    const float L = 0.5f;
    probe.Texture(0, "inputTexture", 4, 4, Fill(4, 4, [&](int, int) { return Px{L, L, L, 1}; }));
    probe.Texture(1, "prevTex", 4, 4, Fill(4, 4, [&](int, int) { return Px{0, 0, L - diff, 1}; }));
    probe.Uniform("maxUV", 1, 1);
    probe.Uniform("fieldTexel", 0.25f, 0.25f);
    probe.Uniform("sens", sens);
    probe.Uniform("decay", 0.9f);
    probe.Uniform("warm", 1.0f);
    auto out = probe.Run(4, 4, 1);
    EXPECT_NEAR(At(out, 4, 2, 2)[2], L, 1e-6) << "luma kept as the next reference";
    return At(out, 4, 2, 2)[1];
}

TEST_F(FieldPasses, MotionThresholdFollowsSensitivity) {
    // Threshold mix(0.14, 0.012, sens): 0.0632 at 0.6, 0.012 at 1.0.
    EXPECT_EQ(MotionRaw(0.6f, 0.06f), 0.0f);
    EXPECT_GT(MotionRaw(0.6f, 0.07f), 0.0f);
    EXPECT_EQ(MotionRaw(1.0f, 0.011f), 0.0f);
    EXPECT_GT(MotionRaw(1.0f, 0.02f), 0.0f);
    EXPECT_NEAR(MotionRaw(1.0f, 1.0f), 1.0f, 1e-6);
}

TEST_F(FieldPasses, StillMotionTrailFadesAndSpreads) {
    PassProbe probe(vyr::ProgramId::kMaskMotion);
    probe.Texture(0, "inputTexture", 8, 8, Fill(8, 8, [](int, int) { return Px{0.3f, 0.3f, 0.3f, 1}; }));
    // A trail of 0.8 at one texel; the neighbours' mean feeds half of it.
    probe.Texture(1, "prevTex", 8, 8, Fill(8, 8, [](int x, int y) {
                      return Px{x == 4 && y == 4 ? 0.8f : 0.0f, 0, 0.3f, 1};
                  }));
    probe.Uniform("maxUV", 1, 1);
    probe.Uniform("fieldTexel", 1.0f / 8, 1.0f / 8);
    probe.Uniform("sens", 0.6f);
    probe.Uniform("decay", 0.92f);
    probe.Uniform("warm", 1.0f);
    auto out = probe.Run(8, 8, 1);
    EXPECT_NEAR(At(out, 8, 4, 4)[0], 0.5f * 0.8f * 0.92f, 1e-5);
    EXPECT_NEAR(At(out, 8, 5, 4)[0], 0.5f * (0.8f / 4) * 0.92f, 1e-5);
    EXPECT_EQ(At(out, 8, 4, 4)[1], 0.0f);
}

// The history pass over a 16 x 16 picture where the texels in `changed`
// differ from the previous frame.
std::vector<float> History(float thr, bool (*changed)(int, int), Px now, Px before) {
    PassProbe probe(vyr::ProgramId::kHistory);
    probe.Texture(0, "curTex", 16, 16, Fill(16, 16, [&](int x, int y) { return changed(x, y) ? now : before; }));
    probe.Texture(1, "prevTex", 16, 16, Fill(16, 16, [&](int, int) { return before; }));
    probe.Texture(2, "histTex", 16, 16, Fill(16, 16, [](int, int) { return Px{0, 0, 0, 1}; }));
    probe.Uniform("stageSize", 16, 16);
    probe.Uniform("thr", thr);
    probe.Uniform("decay", 0.92f);
    probe.Uniform("warm", 1.0f);
    return probe.Run(16, 16);
}

TEST_F(FieldPasses, HistoryCountsBlocksNotSingleTexels) {
    const Px grey{0.5f, 0.5f, 0.5f, 1}, black{0, 0, 0, 1};
    auto single = History(0.074f, [](int x, int y) { return x == 8 && y == 8; }, grey, black);
    EXPECT_EQ(At(single, 16, 8, 8)[1], 0.0f);
    auto block = History(0.074f, [](int x, int y) { return std::abs(x - 8) <= 1 && std::abs(y - 8) <= 1; }, grey,
                         black);
    EXPECT_NEAR(At(block, 16, 8, 8)[1], 1.0f, 1e-6);
    EXPECT_NEAR(At(block, 16, 8, 8)[0], 1.0f, 1e-6);
    EXPECT_NEAR(At(block, 16, 7, 8)[1], 1.0f, 1e-6) << "six of nine at the block's edge";
    EXPECT_NEAR(At(block, 16, 7, 7)[1], 0.648f, 1e-5) << "four of nine at its corner";

    // A black texel whose alpha changes by 0.1 counts while thr <= 0.08.
    const Px faint{0, 0, 0, 0.6f}, less{0, 0, 0, 0.5f};
    auto wide = [](int x, int y) { return std::abs(x - 8) <= 2 && std::abs(y - 8) <= 2; };
    EXPECT_NEAR(At(History(0.08f, wide, faint, less), 16, 8, 8)[1], 1.0f, 1e-6);
    EXPECT_EQ(At(History(0.0801f, wide, faint, less), 16, 8, 8)[1], 0.0f);
}

}  // namespace

// The passes that mark which blocks of a texture hold anything read it four
// texels at a time. A single value at any texel, the last row and column of
// odd sizes included, must mark its own block and no other. Sizes below, at
// and just above the block sizes of 8 and 4 texels.
TEST_F(FieldPasses, BlockPassesFindASingleValueAtEveryTexelAndNowhereElse) {
    struct Pass {
        const char* name;
        vyr::ProgramId program;
        int block;                 // texels per block side
        std::vector<int> channels; // of the texture that count
        float value;               // what one texel holds
        bool maxOut;               // the block's largest value (else 1 where found)
    };
    const std::vector<Pass> passes = {
        {"tile cells", vyr::ProgramId::kTileCells, vyr::kCellSize, {3}, 1.0f / 255.0f, false},
        {"tile field blocks", vyr::ProgramId::kTileFieldMax, vyr::kFieldBlockSize, {2}, 0.25f, true},
    };
    const std::pair<int, int> sizes[] = {{1, 1}, {8, 4}, {13, 11}, {17, 9}};
    for (const Pass& pass : passes) {
        PassProbe probe(pass.program);
        ASSERT_TRUE(probe.ok()) << pass.name;
        const char* sampler = pass.name == std::string("tile cells") ? "inputTexture" : "fieldTex";
        for (auto [w, h] : sizes) {
            const int bw = (w + pass.block - 1) / pass.block, bh = (h + pass.block - 1) / pass.block;
            const std::vector<float> empty(size_t(w) * h * 4, 0.0f);
            for (int channel : pass.channels)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        std::vector<float> t = empty;
                        t[(size_t(y) * w + x) * 4 + size_t(channel)] = pass.value;
                        probe.Texture(0, sampler, w, h, t);
                        const auto out = probe.Run(bw, bh);
                        for (int by = 0; by < bh; ++by)
                            for (int bx = 0; bx < bw; ++bx) {
                                const bool own = bx == x / pass.block && by == y / pass.block;
                                const float expected = own ? (pass.maxOut ? pass.value : 1.0f) : 0.0f;
                                ASSERT_EQ(At(out, bw, bx, by)[0], expected)
                                    << pass.name << ", " << w << " x " << h << ", channel " << channel << " at " << x
                                    << "," << y << ": block " << bx << "," << by;
                            }
                    }
        }
    }
}

