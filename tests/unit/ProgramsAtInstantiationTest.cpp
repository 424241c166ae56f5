// Every program is started when an instance is made, so no show frame waits
// for the driver. Where the driver builds in the background (played here by
// the hold seam) a feature whose program is not ready sits the frame out,
// exactly as if it were off, and appears once the program is; where the
// driver builds everything before answering, the instance rehearses each
// look at instantiation and forgets it again, so the frames it then draws
// are exactly those of an instance that never rehearsed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fx/debris/Debris.h"
#include "fx/pipeline/Programs.h"
#include "platform/gl/ProgramRegistry.h"
#include "plugin/FrameClock.h"
#include "support/InProcessRig.h"
#include "support/Pictures.h"
#include "vyr_glsl/debris_atlas.h"
#include "vyr_glsl/debris_copy.h"
#include "vyr_glsl/debris_sim.h"
#include "vyr_glsl/debris_tiles.h"

namespace {

using vyrtest::InProcessRig;

class ProgramsAtInstantiation : public ::testing::Test {
protected:
    void SetUp() override {
        VYR_REQUIRE_GL();
        vyr::FrameClock::SetDemoClockForTesting(1);
    }
    void TearDown() override {
        vyr::gl::HoldProgramsForTesting(0);
        vyr::gl::IgnoreParallelCompileForTesting(false);
        FXBase::RehearseForTesting(-1);
        vyr::FrameClock::SetDemoClockForTesting(-1);
    }
};

// A performer-like figure that moves a little every frame, so that the
// fields, debris and the reveal all have something to do.
vyrhost::Image Moving(int w, int h, int frame) {
    return vyrtest::Disc(w, h, 0.45f * w + 2.0f * frame, 0.5f * h, 0.3f * h, 2.0f);
}

// Index of the first differing byte's pixel, or -1.
long FirstDifference(const vyrhost::Image& a, const vyrhost::Image& b) {
    for (size_t k = 0; k < a.rgba.size() && k < b.rgba.size(); ++k)
        if (a.rgba[k] != b.rgba[k]) return long(k / 4);
    return a.rgba.size() == b.rgba.size() ? -1 : 0;
}

TEST_F(ProgramsAtInstantiation, AFeatureWhoseProgramIsNotReadySitsOutAndAppearsOnceReady) {
    if (!vyr::gl::ParallelCompileInUse()) GTEST_SKIP() << "the driver offers no background compilation";
    const int w = 160, h = 90;
    // Every program started by this instance answers "building" to its first
    // fourteen polls: one at its start, one at instantiation, then one or two a frame.
    vyr::gl::HoldProgramsForTesting(14);
    InProcessRig held(w, h);
    vyr::gl::HoldProgramsForTesting(0);
    ASSERT_TRUE(held.ok());
    EXPECT_TRUE(held.fx().ProgramsBuilding());
    EXPECT_FALSE(held.fx().Rehearsed()) << "the driver builds in the background: nothing to rehearse";
    // Debris, the reveal and the reduced size, all at once.
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, float>>{{"Material", 1.0f}, {"Debris", 1.0f}, {"Motion_Mode", 1.0f}, {"Render_Scale", 3.0f}})
        held.Set(name, value);

    // Each feature appears when its own programs are ready; the frames
    // before any has are kept, to compare with the features switched off.
    vyrhost::InputTexture input(w, h);
    std::vector<vyrhost::Image> waiting;
    bool anyOn = false;
    int frame = 0;
    for (; frame < 24 && held.fx().ProgramsBuilding(); ++frame) {
        input.upload(Moving(w, h, frame));
        ASSERT_EQ(held.Frame(input, frame / 60.0), FF_SUCCESS);
        const auto view = held.fx().Inspect();
        const bool scaled = view.renderScale < 1.0, reveal = view.historyRan,
                   debris = held.fx().DebrisForTesting().CaptureTexture() != 0;
        EXPECT_FALSE(anyOn && !(scaled || reveal || debris)) << "frame " << frame << ": a feature went off again";
        anyOn = anyOn || scaled || reveal || debris;
        if (!anyOn) waiting.push_back(held.output().read());
    }
    ASSERT_GE(waiting.size(), 4u) << "the programs were held for several frames, and no frame waited for them";
    ASSERT_FALSE(held.fx().ProgramsBuilding());

    // Once ready, every feature is on.
    for (int more = 0; more < 3; ++more, ++frame) {
        input.upload(Moving(w, h, frame));
        ASSERT_EQ(held.Frame(input, frame / 60.0), FF_SUCCESS);
    }
    const auto view = held.fx().Inspect();
    EXPECT_EQ(view.renderWidth, w / 2) << "the reduced size (drawn into the debris capture)";
    EXPECT_TRUE(view.historyRan) << "the reveal";
    EXPECT_NE(held.fx().DebrisForTesting().CaptureTexture(), 0u) << "debris";

    // While they waited, the frames were those of the features switched off.
    InProcessRig off(w, h);
    ASSERT_TRUE(off.ok());
    for (size_t k = 0; k < waiting.size(); ++k) {
        input.upload(Moving(w, h, int(k)));
        ASSERT_EQ(off.Frame(input, double(k) / 60.0), FF_SUCCESS);
        const long at = FirstDifference(waiting[k], off.output().read());
        EXPECT_EQ(at, -1) << "frame " << k << ": first difference at " << at % w << "," << at / w;
    }
}

// Whether a fragment text was built from a debris .glsl text: what follows
// its #version line ends the built text (BuildPassText puts the shared
// numbers and pieces in between).
bool BuiltFrom(const std::string& fragment, const char* glsl) {
    const std::string text = glsl;
    const std::string rest = text.substr(text.find('\n') + 1);
    return fragment.size() >= rest.size() && fragment.compare(fragment.size() - rest.size(), rest.size(), rest) == 0;
}

// What a program is for, told by its texts.
enum class Kind { kOther, kLean, kTiles, kHistory, kBlit, kDebris };
Kind KindOf(const vyr::gl::ProgramSources& s) {
    using vyr::PassFragmentText;
    using vyr::ProgramId;
    const std::string& f = s.fragment;
    if (f.find("#define FX_LEAN 1") != std::string::npos) return Kind::kLean;
    if (f == PassFragmentText(ProgramId::kTileCells) || f == PassFragmentText(ProgramId::kTileReach) ||
        f == PassFragmentText(ProgramId::kSpanDepth) || f == PassFragmentText(ProgramId::kCopyToHost))
        return Kind::kTiles;
    if (f == PassFragmentText(ProgramId::kHistory)) return Kind::kHistory;
    if (f == PassFragmentText(ProgramId::kUpscale)) return Kind::kBlit;
    if (f.find("DEBRIS_SHAPE") != std::string::npos || BuiltFrom(f, kGlsl_debris_sim) ||
        BuiltFrom(f, kGlsl_debris_atlas) || BuiltFrom(f, kGlsl_debris_copy) || BuiltFrom(f, kGlsl_debris_tiles))
        return Kind::kDebris;
    return Kind::kOther;
}

TEST_F(ProgramsAtInstantiation, ProgramsFinishedInAnyOrderSwitchOnlyTheirOwnFeatureFromTheFrameTheyServe) {
    if (!vyr::gl::ParallelCompileInUse()) GTEST_SKIP() << "the driver offers no background compilation";
    // A driver building in the background finishes each program in its own
    // time. However they arrive, every frame must be the picture of an
    // instance whose programs were all ready and whose VJ switched each
    // feature on in the frame its program arrived: never the raw input,
    // never a frame drawn with a program that missed the frame's uniforms.
    // Counts are polls: two at instantiation, then one a frame.
    struct Order {
        const char* name;
        std::map<Kind, int> polls;
    };
    const Order orders[] = {
        {"lean, tiles, reveal, upscale, debris", {{Kind::kLean, 3}, {Kind::kTiles, 5}, {Kind::kHistory, 7}, {Kind::kBlit, 9}, {Kind::kDebris, 11}}},
        {"debris, upscale, reveal, tiles, lean", {{Kind::kDebris, 3}, {Kind::kBlit, 5}, {Kind::kHistory, 7}, {Kind::kTiles, 9}, {Kind::kLean, 11}}},
        {"reveal, upscale and tiles, debris, lean", {{Kind::kHistory, 2}, {Kind::kBlit, 6}, {Kind::kTiles, 6}, {Kind::kDebris, 8}, {Kind::kLean, 10}}},
        {"all in one frame", {{Kind::kLean, 6}, {Kind::kTiles, 6}, {Kind::kHistory, 6}, {Kind::kBlit, 6}, {Kind::kDebris, 6}}},
    };
    const int w = 160, h = 90;
    vyrhost::InputTexture input(w, h);
    for (const Order& order : orders) {
        vyr::gl::HoldProgramsForTesting([&](const vyr::gl::ProgramSources& s) {
            auto it = order.polls.find(KindOf(s));
            return it == order.polls.end() ? 0 : it->second;
        });
        InProcessRig held(w, h);
        vyr::gl::HoldProgramsForTesting(0);
        InProcessRig reference(w, h);
        ASSERT_TRUE(held.ok());
        ASSERT_TRUE(reference.ok());
        // The VJ asks for debris, the reveal and the reduced size at once.
        for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{
                 {"Material", 2.0f}, {"Debris", 1.0f}, {"Motion_Mode", 1.0f}, {"Render_Scale", 3.0f}})
            held.Set(name, value);

        bool debrisOn = false, revealOn = false, scaledOn = false;
        for (int frame = 0; frame < 14; ++frame) {
            input.upload(Moving(w, h, frame));
            ASSERT_EQ(held.Frame(input, frame / 60.0), FF_SUCCESS);
            // What the held instance's plan let in this frame; a feature
            // that came in stays.
            const auto view = held.fx().Inspect();
            const bool debris = view.destination == vyr::MainDestination::kDebris;
            const bool reveal = !view.revealSitsOut;
            const bool scaled = view.renderScale < 1.0;
            EXPECT_FALSE((debrisOn && !debris) || (revealOn && !reveal) || (scaledOn && !scaled))
                << order.name << ", frame " << frame << ": a feature went off again";
            if (debris && !debrisOn) {
                reference.Set("Material", 2.0f);
                reference.Set("Debris", 1.0f);
            }
            if (reveal && !revealOn) reference.Set("Motion_Mode", 1.0f);
            if (scaled && !scaledOn) reference.Set("Render_Scale", 3.0f);
            debrisOn = debris;
            revealOn = reveal;
            scaledOn = scaled;
            ASSERT_EQ(reference.Frame(input, frame / 60.0), FF_SUCCESS);
            const long at = FirstDifference(held.output().read(), reference.output().read());
            EXPECT_EQ(at, -1) << order.name << ", frame " << frame << ": first difference at " << at % w << ","
                              << at / w;
        }
        EXPECT_TRUE(debrisOn && revealOn && scaledOn) << order.name << ": every feature in by the last frame";
        EXPECT_FALSE(held.fx().ProgramsBuilding()) << order.name;
    }
}

TEST_F(ProgramsAtInstantiation, TheRehearsalLeavesNoTraceInTheFramesThatFollow) {
    const int w = 160, h = 90;
    // The rehearsing instance is built as on a driver without background
    // compilation; the other shares its programs and skips the rehearsal.
    vyr::gl::IgnoreParallelCompileForTesting(true);
    FXBase::RehearseForTesting(1);
    InProcessRig rehearsed(w, h);
    vyr::gl::IgnoreParallelCompileForTesting(false);
    FXBase::RehearseForTesting(0);
    InProcessRig plain(w, h);
    ASSERT_TRUE(rehearsed.ok());
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(rehearsed.fx().Rehearsed());
    EXPECT_FALSE(rehearsed.fx().ProgramsBuilding());
    EXPECT_FALSE(plain.fx().Rehearsed());

    // The targets of features that may never be switched on are given back.
    const auto made = rehearsed.fx().Inspect();
    EXPECT_EQ(made.revealField, 0u);
    EXPECT_EQ(made.lowRes, 0u);
    EXPECT_EQ(made.stageCopy, 0u);
    EXPECT_FALSE(rehearsed.fx().DebrisForTesting().TargetsReady());
    EXPECT_EQ(rehearsed.fx().DebrisForTesting().Clock(), 0.0f);

    struct Look {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;  // on top of the previous look's
        int frames;
    };
    const Look looks[] = {
        {"defaults", {}, 4},
        {"debris", {{"Material", 1.0f}, {"Debris", 1.0f}}, 8},
        {"motion reveal", {{"Material", 0.0f}, {"Motion_Mode", 1.0f}}, 4},
        {"Studio 3D", {{"Motion_Mode", 0.0f}, {"Studio_3D", 1.0f}}, 3},
        {"50%", {{"Studio_3D", 0.0f}, {"Render_Scale", 3.0f}}, 3},
        {"no stabilisation", {{"Render_Scale", 0.0f}, {"Edge_Smooth", 0.0f}}, 3},
    };
    vyrhost::InputTexture input(w, h);
    int frame = 0;
    for (const Look& look : looks) {
        for (const auto& [name, value] : look.settings) {
            rehearsed.Set(name, value);
            plain.Set(name, value);
        }
        for (int k = 0; k < look.frames; ++k, ++frame) {
            input.upload(Moving(w, h, frame));
            ASSERT_EQ(rehearsed.Frame(input, frame / 60.0), FF_SUCCESS);
            ASSERT_EQ(plain.Frame(input, frame / 60.0), FF_SUCCESS);
            const long at = FirstDifference(rehearsed.output().read(), plain.output().read());
            EXPECT_EQ(at, -1) << look.name << ", frame " << k << ": first difference at " << at % w << "," << at / w;
        }
    }
}

TEST_F(ProgramsAtInstantiation, TheRehearsalCopesWithEveryViewportAHostMayGive) {
    FXBase::RehearseForTesting(1);
    vyr::gl::IgnoreParallelCompileForTesting(true);
    // Odd, tiny and one-pixel sizes: the rehearsal runs at the viewport's size.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {9, 64}, {97, 33}}) {
        InProcessRig rig(w, h);
        ASSERT_TRUE(rig.ok()) << w << "x" << h;
        EXPECT_TRUE(rig.fx().Rehearsed()) << w << "x" << h;
        vyrhost::InputTexture input(w, h);
        input.upload(vyrtest::Disc(w, h, 0.5f * w, 0.5f * h, 0.3f * std::min(w, h) + 1.0f));
        EXPECT_EQ(rig.Frame(input, 0.0), FF_SUCCESS) << w << "x" << h;
    }
}

}  // namespace
