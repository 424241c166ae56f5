// The debris simulation on crafted fields: where pieces are born, how live
// pieces move, and how they meet the body, the floor and the frame sides.
// Each test writes the piece state directly, runs one debris step and reads
// the new state back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "unit/DebrisTest.h"

namespace {

using vyrtest::DebrisBench;
using vyrtest::Drag;
using vyrtest::Piece;
using vyrtest::Rgba;
using vyrtest::Row;
using namespace vyrtest;  // material indices

constexpr float kDt = 1.0f / 60.0f;

class DebrisSimulation : public ::testing::Test {
protected:
    void SetUp() override {
        VYR_REQUIRE_GL();
        bench_ = std::make_unique<DebrisBench>();
        ASSERT_TRUE(bench_->Prepare());
        // Opaque picture everywhere unless a test says otherwise.
        bench_->SetCapture([](float, float) { return Rgba{0.5f, 0.3f, 0.2f, 1.0f}; });
    }
    void TearDown() override { bench_.reset(); }

    // One step from the given state; returns the new state.
    std::vector<Piece> StepFrom(const std::vector<Piece>& pieces, const vyr::DebrisFrame& frame) {
        bench_->WriteState(pieces);
        bench_->Step(frame);
        return bench_->ReadState();
    }
    std::vector<Piece> StepOne(const Piece& p, const vyr::DebrisFrame& frame) {
        std::vector<Piece> pieces = DebrisBench::AllDead();
        pieces[0] = p;
        return StepFrom(pieces, frame);
    }

    std::unique_ptr<DebrisBench> bench_;
};

// A body shaped as a disc of uv radius R around the centre: r and g are the
// sharp and small-blurred mask, b the wide blur falling from 1 inside to 0
// outside across the silhouette.
constexpr float kR = 0.25f;
Rgba DiscField(float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.5f);
    const float inside = d < kR ? 1.0f : 0.0f;
    const float b = std::min(1.0f, std::max(0.0f, 0.5f - (d - kR) / 0.1f));
    return Rgba{inside, inside, b, 0.0f};
}

// The edge test (edge >= 0.35) accepts |b - 0.5| <= 0.325, i.e. within
// 0.0325 of the silhouette; the field's texels add a little.
bool OnTheEdge(float u, float v) { return std::fabs(std::hypot(u - 0.5f, v - 0.5f) - kR) < 0.0325f + 0.012f; }

int Born(const std::vector<Piece>& pieces) {
    int n = 0;
    for (const Piece& p : pieces) n += p.spawned > 0.5f;
    return n;
}

TEST_F(DebrisSimulation, BirthsOnlyOnTheMovingEdgeWherePictureIs) {
    bench_->SetMask(DiscField);
    // Only the right half of the body moves.
    bench_->SetPhys([](float u, float) { return Rgba{u > 0.5f ? 0.5f : 0.0f, 0, 0, 0}; });
    // The effect drew less than 0.6 coverage below v = 0.4.
    bench_->SetCapture([](float, float v) { return v > 0.4f ? Rgba{0.4f, 0.2f, 0.1f, 1.0f} : Rgba{0.1f, 0, 0, 0.5f}; });

    int births = 0;
    for (int frame = 0; frame < 6; ++frame) {
        const auto out = StepFrom(DebrisBench::AllDead(), bench_->Frame(kSolid, 1.0f));
        for (int i = 0; i < vyr::Debris::kPieces; ++i) {
            const Piece& p = out[i];
            if (p.spawned < 0.5f) {
                EXPECT_EQ(p.life, 0.0f) << "piece " << i;
                continue;
            }
            ++births;
            EXPECT_TRUE(OnTheEdge(p.px, p.py)) << "piece " << i << " at " << p.px << "," << p.py;
            EXPECT_GT(p.px, 0.5f - 0.015f) << "born where the body is still";
            EXPECT_GT(p.py, 0.4f - 0.01f) << "born where the effect has no picture";
            EXPECT_EQ(p.life, 1.0f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_EQ(p.ang, 0.0f);
            EXPECT_EQ(p.tilt, 0.0f);
            EXPECT_GE(p.lifeS, 0.6f);
            EXPECT_LT(p.lifeS, 1.4f);
            EXPECT_GE(p.sd, 0.0f);
            EXPECT_LT(p.sd, 97.0f);
            const auto& m = Row(kSolid);
            EXPECT_GE(p.size, m.mSizeMin * 0.4f - 1e-7f);
            EXPECT_LE(p.size, m.mSizeMax * 2.0f + 1e-7f);
            EXPECT_GE(p.grav, m.mG * 0.8f - 1e-5f);
            EXPECT_LE(p.grav, m.mG * 1.2f + 1e-5f);
        }
    }
    EXPECT_GT(births, 20) << "the moving, drawn part of the edge does give births";
}

TEST_F(DebrisSimulation, WithTheMotionFieldBirthsNeedMotion) {
    bench_->SetMask(DiscField);
    bench_->SetPhys([](float, float) { return Rgba{0.5f, 0, 0, 0}; });
    bench_->SetMotion([](float, float v) { return Rgba{v > 0.5f ? 1.0f : 0.0f, 0, 0, 0}; });
    int births = 0;
    for (int frame = 0; frame < 4; ++frame) {
        const auto out = StepFrom(DebrisBench::AllDead(), bench_->Frame(kSolid, 1.0f, /*useMotion=*/true));
        for (const Piece& p : out) {
            if (p.spawned < 0.5f) continue;
            ++births;
            EXPECT_GT(p.py, 0.5f - 0.012f) << "no motion recorded there";
        }
    }
    EXPECT_GT(births, 10);
}

// Every candidate passes: all edge, all moving, all drawn. Only the birth
// probability min(Debris x 0.6 x mSpawn, 0.95) decides.
void EverywhereBirths(DebrisBench& b) {
    b.SetMask([](float, float) { return Rgba{0, 0, 0.5f, 0}; });
    b.SetPhys([](float, float) { return Rgba{1.0f, 0, 0, 0}; });
}

TEST_F(DebrisSimulation, BirthProbabilityIsCappedAt95Percent) {
    EverywhereBirths(*bench_);
    // Sand Dust has mSpawn 3: 1 x 0.6 x 3 = 1.8, capped at 0.95.
    int dead = 0, total = 0;
    for (int frame = 0; frame < 10; ++frame) {
        const auto out = StepFrom(DebrisBench::AllDead(), bench_->Frame(kSandDust, 1.0f));
        dead += vyr::Debris::kPieces - Born(out);
        total += vyr::Debris::kPieces;
    }
    EXPECT_GT(dead, 0) << "even at full Debris some dead pieces stay dead";
    EXPECT_NEAR(double(dead) / total, 0.05, 0.03);

    // 0.2778 x 0.6 x 3 = 0.5.
    int born = 0;
    total = 0;
    for (int frame = 0; frame < 10; ++frame) {
        born += Born(StepFrom(DebrisBench::AllDead(), bench_->Frame(kSandDust, 0.5f / 1.8f)));
        total += vyr::Debris::kPieces;
    }
    EXPECT_NEAR(double(born) / total, 0.5, 0.07);

    // Debris 0: nothing is ever born.
    EXPECT_EQ(Born(StepFrom(DebrisBench::AllDead(), bench_->Frame(kSandDust, 0.0f))), 0);
}

TEST_F(DebrisSimulation, NewbornPiecesCarryTheirSquareOfThePicture) {
    EverywhereBirths(*bench_);
    // A picture whose colour encodes the position.
    bench_->SetCapture([](float u, float v) { return Rgba{u, v, 0.25f, 1.0f}; });
    const auto out = StepFrom(DebrisBench::AllDead(), bench_->Frame(kSolid, 1.0f));
    int checked = 0;
    for (int i = 0; i < vyr::Debris::kPieces; ++i) {
        // Near the frame sides the square reaches past the picture.
        if (out[i].spawned < 0.5f || std::min({out[i].px, out[i].py, 1.0f - out[i].px, 1.0f - out[i].py}) < 0.05f)
            continue;
        const auto tile = bench_->ReadTile(i);
        // Texel (16, 16) sits half a texel past the tile centre; the tile
        // spans 2 x size frame heights.
        const float step = out[i].size / 32.0f * 2.0f;
        const float* c = &tile[(16 * 32 + 16) * 4];
        EXPECT_NEAR(c[0], out[i].px + step * 0.5f / bench_->Aspect(), 3.0f / 255.0f) << "piece " << i;
        EXPECT_NEAR(c[1], out[i].py + step * 0.5f, 3.0f / 255.0f) << "piece " << i;
        EXPECT_NEAR(c[3], 1.0f, 1e-6f);
        // Across the tile the picture spans the piece's size.
        const float* left = &tile[(16 * 32 + 0) * 4];
        const float* right = &tile[(16 * 32 + 31) * 4];
        EXPECT_NEAR(right[0] - left[0], 31.0f * step / bench_->Aspect(), 3.0f / 255.0f);
        ++checked;
    }
    EXPECT_GT(checked, 40);

    // The next step carries the tiles over unchanged for live pieces.
    const auto before = bench_->ReadTile(5);
    bench_->Step(bench_->Frame(kSolid, 0.0f));
    EXPECT_EQ(bench_->ReadTile(5), before);
}

TEST_F(DebrisSimulation, DripsOnlyFromTheStillUndersideOfWetMaterials) {
    bench_->SetMask(DiscField);  // still: no body velocity anywhere
    for (int material : {kWater, kViscous}) {
        int drips = 0;
        for (int frame = 0; frame < 4; ++frame) {
            const auto out = StepFrom(DebrisBench::AllDead(), bench_->Frame(material, 1.0f));
            for (const Piece& p : out) {
                if (p.spawned < 0.5f) continue;
                ++drips;
                EXPECT_EQ(p.vx, 0.0f);
                EXPECT_EQ(p.vy, -0.05f);
                EXPECT_EQ(p.vz, 0.0f);
                EXPECT_TRUE(OnTheEdge(p.px, p.py));
                // The outward normal points down by more than 0.55.
                EXPECT_LT(p.py - 0.5f, -0.1f) << "drips leave the underside";
            }
        }
        EXPECT_GT(drips, 5) << "material " << material;
        // With the motion field a still body shows no motion: nothing at all.
        int withMotion = 0;
        for (int frame = 0; frame < 4; ++frame)
            withMotion += Born(StepFrom(DebrisBench::AllDead(), bench_->Frame(material, 1.0f, true)));
        EXPECT_EQ(withMotion, 0) << "material " << material;
    }
    for (int material : {kFragment, kSolid, kLeafPaper, kGasFire, kSparks, kSandDust, kDigital}) {
        int births = 0;
        for (int frame = 0; frame < 3; ++frame)
            births += Born(StepFrom(DebrisBench::AllDead(), bench_->Frame(material, 1.0f)));
        EXPECT_EQ(births, 0) << "a still body sheds nothing but drips, material " << material;
    }
}

Piece Flying() {
    Piece p;
    p.px = 0.5f;
    p.py = 0.6f;
    p.vx = 0.2f;
    p.vy = 0.3f;
    p.life = 0.8f;
    p.grav = 4.9f;
    p.ang = 0.1f;
    p.spin = 2.0f;
    p.size = 0.021f;  // Solid's middle size: tau = mTau
    p.sd = 12.5f;
    p.lifeS = 1.2f;
    p.vz = 0.5f;
    p.tilt = 0.2f;
    p.tspd = 1.0f;
    return p;
}

TEST_F(DebrisSimulation, DragApproachesTerminalVelocityExactly) {
    const auto& m = Row(kSolid);
    for (float size : {0.021f, 0.1f, 0.001f}) {  // middle, clamped at 2.8, clamped at 0.35
        Piece p = Flying();
        p.size = size;
        const Piece q = StepOne(p, bench_->Frame(kSolid))[0];
        const Drag d(p, m, kDt);
        EXPECT_NEAR(q.vx, d.vx, 1e-5) << "size " << size;
        EXPECT_NEAR(q.vy, d.vy, 1e-5) << "size " << size;
        // 1 - k loses digits in single precision when tau is long.
        EXPECT_NEAR(q.px, d.px, 3e-5) << "size " << size;
        EXPECT_NEAR(q.py, d.py, 3e-5) << "size " << size;
        EXPECT_NEAR(q.z, p.vz * d.k * kDt, 1e-6);
        EXPECT_NEAR(q.vz, p.vz * d.k, 1e-6);
        EXPECT_NEAR(q.ang, p.ang + p.spin * kDt, 1e-6);
        EXPECT_NEAR(q.spin, p.spin * std::exp(-kDt / 1.5), 1e-5);
        EXPECT_NEAR(q.tilt, p.tilt + p.tspd * kDt, 1e-6);
        EXPECT_NEAR(q.tspd, p.tspd * std::exp(-kDt / 2.0), 1e-5);
        EXPECT_NEAR(q.life, p.life - kDt / (m.mLife * p.lifeS), 1e-6);
        EXPECT_EQ(q.grav, p.grav);
        EXPECT_EQ(q.size, p.size);
        EXPECT_EQ(q.sd, p.sd);
        EXPECT_EQ(q.spawned, 0.0f);
        EXPECT_EQ(q.lifeS, p.lifeS);
    }
    EXPECT_NEAR(Drag(Flying(), m, kDt).tau, 2.5, 1e-6);

    // A stored life scale of 0.1 or less counts as 1.
    Piece p = Flying();
    p.lifeS = 0.0f;
    const Piece q = StepOne(p, bench_->Frame(kSolid))[0];
    EXPECT_NEAR(q.life, p.life - kDt / m.mLife, 1e-6);
    EXPECT_EQ(q.lifeS, 1.0f);
}

TEST_F(DebrisSimulation, TurbulenceKicksTheVelocityButMovesThePieceOnlyNextFrame) {
    const auto& m = Row(kGasFire);
    Piece p = Flying();
    p.grav = -0.9f;
    p.size = 0.0325f;
    const Piece q = StepOne(p, bench_->Frame(kGasFire))[0];
    const Drag d(p, m, kDt);
    EXPECT_NEAR(q.px, d.px, 1e-6);
    EXPECT_NEAR(q.py, d.py, 1e-6);
    const double bound = 0.5 * m.mTurb * std::sqrt(kDt) * 4.0;
    EXPECT_LE(std::fabs(q.vx - d.vx), bound / bench_->Aspect() + 1e-6);
    EXPECT_LE(std::fabs(q.vy - d.vy), bound + 1e-6);
    EXPECT_GT(std::fabs(q.vx - d.vx) + std::fabs(q.vy - d.vy), 1e-5) << "the kick is there";
}

TEST_F(DebrisSimulation, PiecesLandOnTheFloorAndSettle) {
    const auto& m = Row(kSolid);
    Piece p = Flying();
    p.size = 0.02f;
    const float fy = 0.03f + p.size * 0.5f;
    p.py = fy + 0.001f;
    p.vx = 0.3f;
    p.vy = -1.0f;
    p.tilt = 2.9f;
    Piece q = StepOne(p, bench_->Frame(kSolid))[0];
    Drag d(p, m, kDt);
    ASSERT_LT(d.py, fy) << "the step crosses the floor";
    EXPECT_NEAR(q.py, fy, 1e-6) << "rest height 0.03 + size / 2";
    EXPECT_NEAR(q.vy, -d.vy * m.mRest, 1e-5) << "bounce";
    EXPECT_NEAR(q.vx, d.vx * (1.0 - m.mFric * 0.7) * std::exp(-kDt * 6.0 * m.mFric), 1e-5);
    EXPECT_NEAR(q.spin, p.spin * 0.4 * std::exp(-kDt / 1.5), 1e-5);
    const double lying = 2.9 + (3.14159 - 2.9) * 0.25;
    EXPECT_NEAR(q.tilt, lying + p.tspd * 0.3 * kDt, 1e-5) << "the piece lies down";

    // A slow landing settles: an upward speed below 0.06 becomes 0.
    p.vy = -0.02f;
    d = Drag(p, m, kDt);
    ASSERT_GT(-d.vy * m.mRest, 0.0);
    ASSERT_LT(-d.vy * m.mRest, 0.06);
    q = StepOne(p, bench_->Frame(kSolid))[0];
    EXPECT_NEAR(q.py, fy, 1e-6);
    EXPECT_EQ(q.vy, 0.0f);

    // A settled piece stays put.
    p.py = fy;
    p.vx = 0.0f;
    p.vy = 0.0f;
    q = StepOne(p, bench_->Frame(kSolid))[0];
    EXPECT_NEAR(q.py, fy, 1e-6);
    EXPECT_EQ(q.vy, 0.0f);

    // No floor at Ground 0.5 or below, nor at Collide 0, nor for light pieces.
    p.py = fy + 0.001f;
    p.vy = -1.0f;
    d = Drag(p, m, kDt);
    auto frame = bench_->Frame(kSolid);
    frame.ground = 0.5f;
    q = StepOne(p, frame)[0];
    EXPECT_NEAR(q.py, d.py, 1e-6);
    EXPECT_NEAR(q.vy, d.vy, 1e-5);
    frame = bench_->Frame(kSolid);
    frame.collide = 0.0f;
    q = StepOne(p, frame)[0];
    EXPECT_NEAR(q.py, d.py, 1e-6);
    p.grav = 0.05f;
    d = Drag(p, m, kDt);
    q = StepOne(p, bench_->Frame(kSolid))[0];
    EXPECT_NEAR(q.py, d.py, 1e-6) << "gravity 0.05 or less never lands";
}

TEST_F(DebrisSimulation, FrameSidesReflectWithRestitution) {
    const auto& m = Row(kSolid);
    Piece left = Flying();
    left.px = 0.002f;
    left.vx = -1.0f;
    Piece right = Flying();
    right.px = 0.998f;
    right.vx = 1.0f;
    std::vector<Piece> pieces = DebrisBench::AllDead();
    pieces[0] = left;
    pieces[1] = right;
    auto out = StepFrom(pieces, bench_->Frame(kSolid));
    EXPECT_EQ(out[0].px, 0.0f);
    EXPECT_NEAR(out[0].vx, -Drag(left, m, kDt).vx * m.mRest, 1e-5);
    EXPECT_EQ(out[1].px, 1.0f);
    EXPECT_NEAR(out[1].vx, -Drag(right, m, kDt).vx * m.mRest, 1e-5);

    // Walls stay at Ground 0 but go with Collide 0.
    auto frame = bench_->Frame(kSolid);
    frame.ground = 0.0f;
    out = StepFrom(pieces, frame);
    EXPECT_EQ(out[0].px, 0.0f);
    frame = bench_->Frame(kSolid);
    frame.collide = 0.0f;
    out = StepFrom(pieces, frame);
    EXPECT_NEAR(out[0].px, Drag(left, m, kDt).px, 1e-6);
    EXPECT_NEAR(out[1].px, Drag(right, m, kDt).px, 1e-6);
}

// The lower part of the frame is body, its surface facing up.
void FloorBody(DebrisBench& b) {
    b.SetMask([](float, float v) {
        return Rgba{v < 0.6f ? 1.0f : 0.0f, 0.6f, std::min(1.0f, std::max(0.0f, 0.5f + (0.5f - v) / 0.2f)), 0.0f};
    });
}

Piece IntoTheBody() {
    Piece p = Flying();
    p.px = 0.5f;
    p.py = 0.45f;
    p.vx = 0.0f;
    p.vy = -0.5f;
    p.life = 0.5f;
    return p;
}

TEST_F(DebrisSimulation, TheBodyBouncesAndPushesOutScaledByCollide) {
    FloorBody(*bench_);
    const auto& m = Row(kSolid);
    const Piece p = IntoTheBody();
    const Drag d(p, m, kDt);
    const double pen = (0.6 - 0.5) * 0.03 + 0.004;
    for (float collide : {1.0f, 0.5f}) {
        auto frame = bench_->Frame(kSolid);
        frame.collide = collide;
        const Piece q = StepOne(p, frame)[0];
        EXPECT_NEAR(q.vy, -m.mRest * collide * d.vy, 2e-4) << "Collide " << collide;
        EXPECT_NEAR(q.vx, 0.0, 2e-4);
        EXPECT_NEAR(q.py, d.py + pen * collide, 2e-5) << "pushed out along the normal";
        EXPECT_NEAR(q.px, d.px, 1e-5);
        EXPECT_NEAR(q.tspd, (p.tspd + std::fabs(d.vy) * 6.0 * m.mFric * collide) * std::exp(-kDt / 2.0), 2e-3);
    }
    // Collide 0: no body.
    auto frame = bench_->Frame(kSolid);
    frame.collide = 0.0f;
    Piece q = StepOne(p, frame)[0];
    EXPECT_NEAR(q.vy, d.vy, 1e-5);
    EXPECT_NEAR(q.py, d.py, 1e-6);

    // Pieces in their first 0.08 s, or away from the body's depth, pass.
    Piece young = p;
    young.life = 1.0f - 0.07f / m.mLife;
    q = StepOne(young, bench_->Frame(kSolid))[0];
    EXPECT_NEAR(q.py, Drag(young, m, kDt).py, 1e-6);
    Piece deep = p;
    deep.z = 0.3f;
    q = StepOne(deep, bench_->Frame(kSolid))[0];
    EXPECT_NEAR(q.py, Drag(deep, m, kDt).py, 1e-6);

    // Moving out of the surface: no bounce, only the push-out.
    Piece leaving = p;
    leaving.vy = 2.0f;
    q = StepOne(leaving, bench_->Frame(kSolid))[0];
    EXPECT_NEAR(q.vy, Drag(leaving, m, kDt).vy, 1e-4);
    EXPECT_NEAR(q.py, Drag(leaving, m, kDt).py + pen, 2e-5);
}

TEST_F(DebrisSimulation, LightCollidesWithNothing) {
    FloorBody(*bench_);
    const auto& m = Row(kLight);
    std::vector<Piece> pieces = DebrisBench::AllDead();
    pieces[0] = IntoTheBody();
    pieces[0].size = 0.011f;
    pieces[1] = pieces[0];
    pieces[1].px = 0.002f;  // at the left side, moving out
    pieces[1].py = 0.9f;
    pieces[1].vx = -1.0f;
    pieces[2] = pieces[0];
    pieces[2].py = 0.031f;  // at the floor, falling
    pieces[2].grav = 0.1f;
    pieces[2].px = 0.1f;
    const auto out = StepFrom(pieces, bench_->Frame(kLight));
    for (int i = 0; i < 3; ++i) {
        const Drag d(pieces[i], m, kDt);
        EXPECT_NEAR(out[i].px, d.px, 1e-6) << "piece " << i;
        EXPECT_NEAR(out[i].py, d.py, 1e-6) << "piece " << i;
    }
    EXPECT_LT(out[1].px, 0.0f);
    EXPECT_LT(out[2].py, 0.03f + 0.0055f);
}

TEST_F(DebrisSimulation, LeavingTheFrameMarginKills) {
    std::vector<Piece> pieces = DebrisBench::AllDead();
    const float where[4][2] = {{-0.25f, 0.5f}, {1.25f, 0.5f}, {0.5f, -0.25f}, {0.5f, 1.4f}};
    for (int i = 0; i < 4; ++i) {
        pieces[i] = Flying();
        pieces[i].px = where[i][0];
        pieces[i].py = where[i][1];
        pieces[i].vx = pieces[i].vy = 0.0f;
        pieces[i].grav = 0.0f;
    }
    pieces[4] = Flying();
    pieces[4].life = 0.001f;  // ages out this step
    auto frame = bench_->Frame(kSolid);
    frame.collide = 0.0f;
    const auto out = StepFrom(pieces, frame);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i].life, 0.0f) << "piece " << i;
}

TEST_F(DebrisSimulation, ClockCounterAndCopiesAdvanceOncePerStep) {
    const int copy = bench_->debris.CurrentCopy();
    const uint32_t counter = bench_->debris.FrameCounter();
    const float clock = bench_->debris.Clock();
    auto frame = bench_->Frame(kSolid);
    frame.dt = 0.05f;
    bench_->Step(frame);
    EXPECT_EQ(bench_->debris.CurrentCopy(), copy ^ 1);
    EXPECT_EQ(bench_->debris.FrameCounter(), counter + 1);
    EXPECT_FLOAT_EQ(bench_->debris.Clock(), std::fmod(clock + 0.05f, 4096.0f));
}

TEST_F(DebrisSimulation, StateStaysFiniteUnderEveryMaterial) {
    DebrisBench bench(80, 45);  // small: every step draws all pieces at every pixel
    ASSERT_TRUE(bench.Prepare());
    bench.SetCapture([](float u, float v) { return Rgba{u, v, 0.3f, 1.0f}; });
    bench.SetMask(DiscField);
    bench.SetPhys([](float u, float v) { return Rgba{(u - 0.5f) * 3.0f, (v - 0.5f) * 3.0f, 0, 0}; });
    for (int material = kAuto; material <= kDigital; ++material) {
        bench.WriteState(DebrisBench::AllDead());
        for (int frame = 0; frame < 15; ++frame) bench.Step(bench.Frame(material, 1.0f));
        int live = 0;
        for (const Piece& p : bench.ReadState()) {
            for (int k = 0; k < 16; ++k) ASSERT_TRUE(std::isfinite((&p.px)[k])) << "material " << material;
            EXPECT_GE(p.life, 0.0f);
            live += p.life > 0.0f;
        }
        EXPECT_GT(live, 0) << "material " << material;
        const auto out = bench.ReadHost();
        for (size_t i = 0; i < out.size(); i += 4) {
            ASSERT_TRUE(std::isfinite(out[i]) && std::isfinite(out[i + 3])) << "material " << material;
            ASSERT_LE(std::max({out[i], out[i + 1], out[i + 2]}), out[i + 3] + 1e-6f) << "material " << material;
        }
    }
}

}  // namespace
