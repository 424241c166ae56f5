// Debris inside the real frame: the brush effect driven in-process with a
// moving performer, so the pieces come from the framework's own fields and
// main pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "support/InProcessRig.h"
#include "support/Pictures.h"
#include "unit/DebrisTest.h"

namespace {

using vyrtest::DebrisBench;
using vyrtest::Disc;
using vyrtest::InProcessRig;
using vyrtest::Piece;
using namespace vyrtest;  // material indices

// The rigs, inputs and discs here share this one size, so the capture size can be checked against
// it and two rigs can land on the same capture target.
constexpr int kW = 160, kH = 90;

// The helpers go straight to the GL textures behind the debris object's current copy, so they
// belong between frames: what is written there is what the next step starts from. A piece is one
// texel in each of four RGBA textures, 16 floats in all, and there are 96 pieces.
class DebrisInProcess : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }

    // A performer sweeping across the frame, one position per frame.
    static vyrhost::Image Moving(int frame) { return Disc(kW, kH, 40.0f + 6.0f * (frame % 14), 45.0f, 22.0f); }

    // All of one state copy, as raw floats.
    static std::vector<float> Snapshot(vyr::Debris& d) {
        // The four textures follow one another, 384 floats each: component k of piece i in texture
        // s is at s * 384 + i * 4 + k.
        std::vector<float> all;
        for (int s = 0; s < 4; ++s) {
            std::vector<float> t(96 * 4);
            glBindTexture(GL_TEXTURE_2D, d.StateTexture(d.CurrentCopy(), s));
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, t.data());
            all.insert(all.end(), t.begin(), t.end());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return all;
    }
    static void WritePiece(vyr::Debris& d, int i, const Piece& p) {
        for (int s = 0; s < 4; ++s) {
            glBindTexture(GL_TEXTURE_2D, d.StateTexture(d.CurrentCopy(), s));
            glTexSubImage2D(GL_TEXTURE_2D, 0, i, 0, 1, 1, GL_RGBA, GL_FLOAT, p.Stage(s));
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // glGetTexImage returns a whole level, so all 96 texels are fetched per texture and the four
    // floats from i * 4 are picked out.
    static Piece ReadPiece(vyr::Debris& d, int i) {
        Piece p;
        std::vector<float> t(96 * 4);
        for (int s = 0; s < 4; ++s) {
            glBindTexture(GL_TEXTURE_2D, d.StateTexture(d.CurrentCopy(), s));
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, t.data());
            for (int k = 0; k < 4; ++k) p.Stage(s)[k] = t[i * 4 + k];
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return p;
    }
};

// Over the eight frames the disc's centre goes from x = 40 to x = 82, 6 pixels a frame, so its
// edge keeps moving.
TEST_F(DebrisInProcess, AMovingPerformerShedsPiecesFromItsEdge) {
    InProcessRig rig(kW, kH);
    ASSERT_TRUE(rig.ok());
    rig.Set("Material", float(kSolid));
    rig.Set("Debris", 1.0f);
    vyrhost::InputTexture input(kW, kH);
    int live = 0;
    for (int f = 0; f < 8; ++f) {
        input.upload(Moving(f));
        ASSERT_EQ(rig.Frame(input, f / 60.0), FF_SUCCESS);
    }
    vyr::Debris& d = rig.fx().DebrisForTesting();
    EXPECT_EQ(d.FrameCounter(), 8u);
    EXPECT_EQ(d.CaptureWidth(), kW);
    EXPECT_EQ(d.CaptureHeight(), kH);
    const auto state = Snapshot(d);
    for (int i = 0; i < 96; ++i) {
        // Life is the first component of the second texture, hence the skip of 96 * 4; piece 2 is
        // read at 384 + 8 = 392.
        const float life = state[96 * 4 + i * 4];
        // A NaN compares false with zero and would pass for a dead piece below, so it has to be
        // caught here.
        ASSERT_TRUE(std::isfinite(life));
        live += life > 0.0f;
    }
    EXPECT_GT(live, 0) << "pieces break away from the moving disc";
}

TEST_F(DebrisInProcess, PiecesFreezeWhileDebrisIsOffAndResumeAfterwards) {
    InProcessRig rig(kW, kH);
    ASSERT_TRUE(rig.ok());
    rig.Set("Material", float(kSolid));
    rig.Set("Debris", 1.0f);
    vyrhost::InputTexture input(kW, kH);
    // The picture and the host time both run on while debris is off, so the frozen frames really
    // do leave a gap in time.
    int f = 0;
    double t = 0.0;
    auto frame = [&]() {
        input.upload(Moving(f++));
        return rig.Frame(input, t += 1.0 / 60.0);
    };
    // The state textures must exist before a piece can be written into them, so some ordinary
    // frames come first.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(frame(), FF_SUCCESS);

    vyr::Debris& d = rig.fx().DebrisForTesting();
    // A piece of our own, high above the performer and off its depth.
    Piece p;
    p.px = 0.5f;
    p.py = 0.9f;
    p.vx = 0.3f;
    p.life = 0.9f;
    p.size = 0.021f;
    p.lifeS = 1.0f;
    p.z = 0.5f;
    WritePiece(d, 0, p);
    // Taken after the write, so the comparison below covers the planted piece as well.
    const auto frozen = Snapshot(d);
    const uint32_t counter = d.FrameCounter();
    const int copy = d.CurrentCopy();
    const float clock = d.Clock();

    // Material None, then Debris at 0.001: no debris step at all.
    rig.Set("Material", float(kNone));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), FF_SUCCESS);
    rig.Set("Material", float(kSolid));
    rig.Set("Debris", 0.001f);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), FF_SUCCESS);
    EXPECT_EQ(d.FrameCounter(), counter);
    EXPECT_EQ(d.CurrentCopy(), copy);
    EXPECT_EQ(d.Clock(), clock);
    EXPECT_EQ(Snapshot(d), frozen) << "neither advanced nor reborn";

    // Back on: it carries on from where it was, one step on.
    rig.Set("Debris", 1.0f);
    ASSERT_EQ(frame(), FF_SUCCESS);
    EXPECT_EQ(d.FrameCounter(), counter + 1);
    const Piece q = ReadPiece(d, 0);
    // Seven frames have passed since the piece was written, but the prediction covers one step of
    // 1/60 s: the six frames spent off must not be caught up.
    const vyrtest::Drag drag(p, vyrtest::Row(kSolid), 1.0 / 60.0);
    EXPECT_NEAR(q.px, drag.px, 1e-5);
    EXPECT_NEAR(q.py, drag.py, 1e-5);
    EXPECT_NEAR(q.life, p.life - (1.0 / 60.0) / vyrtest::Row(kSolid).mLife, 1e-5);
}

TEST_F(DebrisInProcess, TwoInstancesOfOneSizeShareTheCaptureTarget) {
    InProcessRig a(kW, kH), b(kW, kH);
    ASSERT_TRUE(a.ok() && b.ok());
    vyrhost::InputTexture input(kW, kH);
    input.upload(Moving(0));
    for (InProcessRig* r : {&a, &b}) {
        r->Set("Material", float(kWater));
        r->Set("Debris", 0.5f);
        ASSERT_EQ(r->Frame(input), FF_SUCCESS);
    }
    // Checked for zero first, as two missing captures would also compare equal.
    const GLuint capture = a.fx().DebrisForTesting().CaptureTexture();
    ASSERT_NE(capture, 0u);
    EXPECT_EQ(b.fx().DebrisForTesting().CaptureTexture(), capture);
}

TEST_F(DebrisInProcess, AutoIsViscousForTheBrush) {
    InProcessRig rig(kW, kH);
    ASSERT_TRUE(rig.ok());
    EXPECT_EQ(rig.fx().DefaultMaterial(), 4);

    // "Auto" with the default row 4 steps and draws exactly like "Viscous".
    DebrisBench a, b;
    // Both benches get the same mask, motion and capture, which leaves the material index as the
    // one difference between them.
    for (DebrisBench* bench : {&a, &b}) {
        ASSERT_TRUE(bench->Prepare());
        // The third channel is a ramp across the disc's edge: 1 at distance 0.2, 0.5 on the edge
        // at 0.25 and 0 from 0.3 outwards.
        bench->SetMask([](float u, float v) {
            const float d = std::hypot(u - 0.5f, v - 0.5f);
            return vyrtest::Rgba{d < 0.25f ? 1.0f : 0.0f, 0.5f, std::min(1.0f, std::max(0.0f, 0.5f - (d - 0.25f) / 0.1f)), 0};
        });
        bench->SetPhys([](float u, float v) { return vyrtest::Rgba{(u - 0.5f) * 2.0f, (v - 0.5f) * 2.0f, 0, 0}; });
        bench->SetCapture([](float u, float v) { return vyrtest::Rgba{u * 0.5f, v * 0.5f, 0.2f, 0.8f}; });
    }
    for (int f = 0; f < 6; ++f) {
        a.Step(a.Frame(kAuto, 1.0f));
        b.Step(b.Frame(kViscous, 1.0f));
    }
    const auto sa = a.ReadState();
    const auto sb = b.ReadState();
    int live = 0;
    for (int i = 0; i < 96; ++i) {
        // Walks the piece as 16 floats starting at px, so px has to stay the first member with the
        // others directly behind it.
        for (int k = 0; k < 16; ++k) ASSERT_EQ((&sa[i].px)[k], (&sb[i].px)[k]) << "piece " << i;
        live += sa[i].life > 0.0f;
    }
    // Without a live piece the equality above would only compare two dead sets.
    EXPECT_GT(live, 0);
    EXPECT_EQ(a.ReadHost(), b.ReadHost());
}

}  // namespace
