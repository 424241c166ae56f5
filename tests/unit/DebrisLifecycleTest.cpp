// Debris resources over their life: programs built once (and a failure kept),
// the ten targets made once per context and cleared, a part-way failure, the
// capture target shared through the scratch pool and re-acquired on resize,
// teardown, and the material table.
#include <gtest/gtest.h>

#include <memory>

#include "fx/pipeline/ScratchPool.h"
#include "platform/gl/ProgramRegistry.h"
#include "unit/DebrisTest.h"

namespace {

using vyrtest::DebrisBench;
using vyrtest::Piece;
using vyrtest::Rgba;
using namespace vyrtest;  // material indices

// The ten targets are two copies of four 96 x 1 state textures and one 384 x 256 atlas each. The
// capture is not among them: it comes from the scratch pool, which counts its references. The
// tests drive one debris object through Prepare, Step and Clean and look at the texture names, the
// pool entries and the number of registered programs after each.
class DebrisLifecycle : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
};

// Null means that no pool entry holds the texture, which is how the tests see that a capture was
// released. Look the entry up again after a Prepare or Clean rather than keeping the pointer,
// since either can change the pool.
const vyr::ScratchTarget* EntryOf(GLuint texture) {
    for (const vyr::ScratchTarget* e : vyr::ScratchPoolEntries())
        if (e->target.Texture() == texture) return e;
    return nullptr;
}

// GL converts to float on the way out, so this serves the byte atlas (as 0 to 1) and the float
// state alike. The size must be the texture's real one: glGetTexImage writes the whole level into
// the buffer, whatever its length.
std::vector<float> ReadFloats(GLuint texture, int w, int h) {
    std::vector<float> out(size_t(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// A NaN differs from zero and so fails the check; an empty vector passes it.
bool AllZero(const std::vector<float>& v) {
    for (float x : v)
        if (x != 0.0f) return false;
    return true;
}

TEST_F(DebrisLifecycle, PrepareMakesTenClearedTargetsAndRejectsEmptySizes) {
    DebrisBench bench;
    // The refused sizes come first and on the same bench, to show that they are not remembered as
    // a failure: the valid Prepare after them has to succeed.
    EXPECT_FALSE(bench.Prepare(0, 90));
    EXPECT_FALSE(bench.Prepare(160, -1));
    ASSERT_TRUE(bench.Prepare());
    EXPECT_TRUE(bench.debris.TargetsReady());
    EXPECT_FALSE(bench.debris.ProgramsFailed());
    EXPECT_EQ(bench.debris.CaptureWidth(), 160);
    EXPECT_EQ(bench.debris.CaptureHeight(), 90);
    ASSERT_NE(bench.debris.CaptureTexture(), 0u);
    for (int copy = 0; copy < 2; ++copy) {
        for (int s = 0; s < 4; ++s) {
            ASSERT_NE(bench.debris.StateTexture(copy, s), 0u);
            EXPECT_TRUE(AllZero(ReadFloats(bench.debris.StateTexture(copy, s), 96, 1))) << "all pieces start dead";
        }
        EXPECT_TRUE(AllZero(ReadFloats(bench.debris.AtlasTexture(copy), 384, 256))) << "the atlas starts transparent";
    }
    // Formats: state in 32-bit floats, atlas in bytes.
    GLint format = 0;
    // State needs a float format, because velocities can be negative and a byte texture would
    // clamp and round them.
    glBindTexture(GL_TEXTURE_2D, bench.debris.StateTexture(1, 3));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA32F);
    glBindTexture(GL_TEXTURE_2D, bench.debris.AtlasTexture(1));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA8);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(DebrisLifecycle, AProgramFailureKeepsDebrisOffUntilClean) {
    DebrisBench bench;
    // The registry may already hold programs of other owners, so the test compares with this count
    // instead of zero.
    const size_t programs = vyr::gl::RegisteredProgramCount();
    bench.debris.BreakProgramsForTesting(true);
    EXPECT_FALSE(bench.Prepare());
    EXPECT_TRUE(bench.debris.ProgramsFailed());
    EXPECT_EQ(bench.debris.CaptureTexture(), 0u);
    EXPECT_EQ(vyr::gl::RegisteredProgramCount(), programs) << "nothing half-built is kept";

    bench.debris.BreakProgramsForTesting(false);
    EXPECT_FALSE(bench.Prepare()) << "no retry before the GL resources are freed";

    // Clean is what drops the remembered failure; mending the programs alone did not, as the
    // Prepare before it shows.
    bench.debris.Clean();
    EXPECT_FALSE(bench.debris.ProgramsFailed());
    EXPECT_TRUE(bench.Prepare());
}

TEST_F(DebrisLifecycle, APartWayTargetFailureNeverLeavesDebrisActiveOnAnIncompleteSet) {
    // Each round takes a fresh bench and fails another of the ten creations. The failure strikes
    // once: the second Prepare succeeds without its being switched off.
    for (int failing = 0; failing < 10; ++failing) {
        DebrisBench bench;
        bench.debris.FailTargetCreationForTesting(failing);
        EXPECT_FALSE(bench.Prepare()) << "target " << failing;
        EXPECT_FALSE(bench.debris.TargetsReady());
        // The targets made before the failure stay.
        if (failing > 0) {
            // The first state texture of copy 0 is the first target made, so it exists whenever a
            // later one fails. In round 0 it is the failing one, which is why its name is tested
            // before use below.
            EXPECT_NE(bench.debris.StateTexture(0, 0), 0u);
        }
        GLuint made = bench.debris.StateTexture(0, 0);
        if (made) {
            // Junk in a kept target: it must not survive into the first active frame.
            const std::vector<float> junk(96 * 4, 7.0f);
            glBindTexture(GL_TEXTURE_2D, made);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 96, 1, GL_RGBA, GL_FLOAT, junk.data());
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // The next frame completes the set and clears all of it.
        ASSERT_TRUE(bench.Prepare()) << "target " << failing;
        EXPECT_TRUE(bench.debris.TargetsReady());
        if (made) {
            EXPECT_EQ(bench.debris.StateTexture(0, 0), made) << "kept, not remade";
        }
        for (int copy = 0; copy < 2; ++copy)
            for (int s = 0; s < 4; ++s)
                EXPECT_TRUE(AllZero(ReadFloats(bench.debris.StateTexture(copy, s), 96, 1))) << "target " << failing;
    }
}

TEST_F(DebrisLifecycle, AResizeKeepsThePiecesAndTakesAnotherCapture) {
    DebrisBench bench;
    ASSERT_TRUE(bench.Prepare(160, 90));
    std::vector<Piece> pieces = DebrisBench::AllDead();
    pieces[7].px = 0.3f;
    pieces[7].py = 0.7f;
    pieces[7].life = 0.5f;
    pieces[7].size = 0.02f;
    bench.WriteState(pieces);
    // The name is kept to prove that the resize leaves the very same texture in place, not a new
    // one with the pieces copied over.
    const GLuint state = bench.debris.StateTexture(bench.debris.CurrentCopy(), 0);
    const GLuint first = bench.debris.CaptureTexture();

    ASSERT_TRUE(bench.Prepare(200, 100));
    // GL can hand out a freed name again, so the names are sure to differ only when the new
    // capture is acquired before the old one is given back.
    EXPECT_NE(bench.debris.CaptureTexture(), first);
    EXPECT_EQ(bench.debris.CaptureWidth(), 200);
    EXPECT_EQ(bench.debris.CaptureHeight(), 100);
    EXPECT_EQ(bench.debris.StateTexture(bench.debris.CurrentCopy(), 0), state);
    const auto after = bench.ReadState();
    // Exact comparison works because 32-bit float textures return the written values unrounded.
    EXPECT_EQ(after[7].px, 0.3f);
    EXPECT_EQ(after[7].py, 0.7f);
    EXPECT_EQ(after[7].life, 0.5f);
    EXPECT_EQ(EntryOf(first), nullptr) << "the old capture went with its last reference";
}

TEST_F(DebrisLifecycle, InstancesOfOneSizeShareOneCaptureTarget) {
    DebrisBench a, b;
    ASSERT_TRUE(a.Prepare(160, 90));
    ASSERT_TRUE(b.Prepare(160, 90));
    const GLuint shared = a.debris.CaptureTexture();
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(b.debris.CaptureTexture(), shared);
    ASSERT_NE(EntryOf(shared), nullptr);
    // One reference for each debris object, however many textures either of them owns itself.
    EXPECT_EQ(EntryOf(shared)->references, 2);
    EXPECT_NE(a.debris.StateTexture(0, 0), b.debris.StateTexture(0, 0)) << "the pieces are each instance's own";
    a.debris.Clean();
    // The first object's Clean gives back its own reference only; the texture must live on for the
    // second, which still draws from it.
    ASSERT_NE(EntryOf(shared), nullptr);
    EXPECT_EQ(EntryOf(shared)->references, 1);
}

TEST_F(DebrisLifecycle, CleanFreesEverythingButKeepsTheClockCounterAndCopy) {
    DebrisBench bench;
    ASSERT_TRUE(bench.Prepare());
    bench.SetCapture([](float, float) { return Rgba{0, 0, 0, 0}; });
    auto frame = bench.Frame(kSolid);
    frame.dt = 0.04f;
    // Three steps take the frame counter from 0 to 3, so a Clean that reset it would show.
    for (int i = 0; i < 3; ++i) bench.Step(frame);
    const int copy = bench.debris.CurrentCopy();
    const float clock = bench.debris.Clock();
    const uint32_t counter = bench.debris.FrameCounter();
    // Saved now, because the accessor returns 0 after Clean and the pool could no longer be
    // searched for the old name.
    const GLuint capture = bench.debris.CaptureTexture();
    const size_t programs = vyr::gl::RegisteredProgramCount();

    bench.debris.Clean();
    EXPECT_EQ(bench.debris.CaptureTexture(), 0u);
    EXPECT_EQ(EntryOf(capture), nullptr);
    EXPECT_FALSE(bench.debris.TargetsReady());
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(bench.debris.AtlasTexture(c), 0u);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(bench.debris.StateTexture(c, s), 0u);
    }
    EXPECT_EQ(bench.debris.CaptureWidth(), 0);
    // The count covers the whole registry, so the test asks for a drop and not for a fixed number.
    EXPECT_LT(vyr::gl::RegisteredProgramCount(), programs);
    EXPECT_EQ(bench.debris.CurrentCopy(), copy);
    EXPECT_EQ(bench.debris.Clock(), clock);
    EXPECT_EQ(bench.debris.FrameCounter(), counter);

    // Everything comes back, with every piece dead.
    ASSERT_TRUE(bench.Prepare());
    EXPECT_TRUE(bench.debris.TargetsReady());
    for (const Piece& p : bench.ReadState()) EXPECT_EQ(p.life, 0.0f);
}

// The row lookup and the table are plain data, so this test needs neither the fixture nor a GL
// context.
TEST(DebrisMaterials, RowsFollowTheMaterialOption) {
    // None never runs; Auto takes the effect's default; the rest in order; clamped.
    EXPECT_EQ(vyr::DebrisMaterialRow(kAuto, 4), 4);
    // For Auto the second argument decides: 4 gives row 4, 0 gives row 0, and 42 is clamped to the
    // last row, 9. For a named material it plays no part, so Fragment stays at row 0 with a
    // default of 4.
    EXPECT_EQ(vyr::DebrisMaterialRow(kAuto, 0), 0);
    EXPECT_EQ(vyr::DebrisMaterialRow(kAuto, 42), 9);
    EXPECT_EQ(vyr::DebrisMaterialRow(kFragment, 4), 0);
    EXPECT_EQ(vyr::DebrisMaterialRow(kDigital, 4), 9);
    // An option past the end of the list is clamped too, to row 9, so it cannot index outside the
    // table.
    EXPECT_EQ(vyr::DebrisMaterialRow(15, 4), 9);

    const vyr::DebrisMaterial* t = vyr::kDebrisMaterials;
    // Shapes in table order.
    for (int row = 0; row < vyr::kDebrisMaterialCount; ++row) EXPECT_EQ(t[row].mShape, row < 4 ? row : row - 1);
    // Row 4 shares shape 3 with row 3, which puts every later row one shape lower: row 5 has shape
    // 4 and row 9 has shape 8.
    EXPECT_EQ(t[4].mShape, 3);
    // Only Light passes through everything; only Water and Viscous drip; only Digital snaps.
    for (int row = 0; row < vyr::kDebrisMaterialCount; ++row) {
        EXPECT_EQ(t[row].collide, row == 6 ? 0.0f : 1.0f) << row;
        EXPECT_EQ(t[row].mDrip > 0.0f, row == 3 || row == 4) << row;
        // The table stores this switch as a float, so it is read against a threshold of 0.5 rather
        // than compared with 1.
        EXPECT_EQ(t[row].mQuant > 0.5f, row == 9) << row;
    }
    // Spot values of the table.
    EXPECT_FLOAT_EQ(t[0].mG, 0.03f);
    // These values repeat the table by hand, so a deliberate retuning of a material has to be made
    // here as well.
    EXPECT_FLOAT_EQ(t[0].mInherit, 2.0f);
    EXPECT_FLOAT_EQ(t[1].mTau, 2.5f);
    EXPECT_FLOAT_EQ(t[2].mFlutA, 0.28f);
    EXPECT_FLOAT_EQ(t[2].mFlutW, 5.0f);
    EXPECT_FLOAT_EQ(t[3].mSizeBy, -1.0f);
    EXPECT_FLOAT_EQ(t[3].mSpawn, 2.2f);
    EXPECT_FLOAT_EQ(t[4].mFric, 0.9f);
    EXPECT_FLOAT_EQ(t[4].mRest, 0.0f);
    EXPECT_FLOAT_EQ(t[5].mG, -0.9f);
    EXPECT_FLOAT_EQ(t[5].mExpand, 2.2f);
    EXPECT_FLOAT_EQ(t[5].mAdditive, 0.5f);
    EXPECT_FLOAT_EQ(t[5].mTurb, 0.25f);
    EXPECT_FLOAT_EQ(t[6].mTwinkle, 1.0f);
    EXPECT_FLOAT_EQ(t[7].mStretch, 0.35f);
    EXPECT_FLOAT_EQ(t[7].mLife, 0.9f);
    EXPECT_FLOAT_EQ(t[8].mSizeMin, 0.003f);
    EXPECT_FLOAT_EQ(t[8].mSpawn, 3.0f);
    EXPECT_FLOAT_EQ(t[9].mG, 3.0f);
    EXPECT_FLOAT_EQ(t[9].mSizeMax, 0.02f);
}

}  // namespace
