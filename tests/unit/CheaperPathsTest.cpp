// The cheaper ways a frame can be drawn (the lean program, skipping the
// tiles where nothing can be drawn, the shader shortcuts, one debris program
// per piece shape with its own tile lists, a new stabilisation pair made over
// two frames) against
// an instance that does all the work as written: every output byte must be
// the same, frame after frame, across the looks that switch those paths on
// and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fx/EffectAssembly.h"
#include "fx/debris/Debris.h"
#include "plugin/FrameClock.h"
#include "support/InProcessRig.h"
#include "support/Pictures.h"

namespace {

using vyrtest::InProcessRig;

class CheaperPaths : public ::testing::Test {
protected:
    void SetUp() override {
        VYR_REQUIRE_GL();
        vyr::FrameClock::SetDemoClockForTesting(1);
    }
    void TearDown() override {
        vyr::ShortcutsForTesting(true);
        vyr::FrameClock::SetDemoClockForTesting(-1);
    }
};

// A performer's body as a wide upright band (columns x0..x1, soft-edged at
// the top and sides) with a luma gradient, over transparency.
vyrhost::Image Figure(int w, int h, int x0, int x1) {
    vyrhost::Image img = vyrtest::Disc(w, h, 0.0f, 0.0f, 0.0f);
    for (int y = 0; y < h - 10; ++y)
        for (int x = x0; x < x1; ++x) {
            const float a = std::min({1.0f, float(x - x0 + 1) / 4.0f, float(x1 - x) / 4.0f});
            const float t = float(x - x0) / float(x1 - x0);
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(std::lround(a * (40 + 180 * t)));
            p[1] = uint8_t(std::lround(a * (160 - 100 * t * t)));
            p[2] = uint8_t(std::lround(a * (90 + 60 * float(y % 24) / 24.0f)));
            p[3] = uint8_t(std::lround(a * 255));
        }
    return img;
}

// An instance that takes none of the cheaper paths.
std::unique_ptr<InProcessRig> FullWorkRig(int w, int h,
                                          vyrhost::HostFramebuffer::Storage storage = vyrhost::HostFramebuffer::kTexture) {
    vyr::ShortcutsForTesting(false);  // the programs are built at instantiation
    auto rig = std::make_unique<InProcessRig>(w, h, storage);
    vyr::ShortcutsForTesting(true);
    if (!rig->ok()) return rig;
    rig->fx().NeverLeanForTesting(true);
    rig->fx().NeverSkipTilesForTesting(true);
    rig->fx().DebrisForTesting().UseGenericRenderForTesting(true);
    rig->fx().DebrisForTesting().DisableTilesForTesting(true);
    rig->fx().WholePairsForTesting(true);
    return rig;
}

TEST_F(CheaperPaths, DrawTheSamePictureAsDoingAllTheWork) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;  // on top of the previous case's
        bool lean, tiles;                                      // the paths the cheap instance must take
        bool rimSplit = false;                                 // Studio 3D split at its rim tube's reach
    };
    const Case cases[] = {
        {"defaults", {}, true, true},
        // Without inertia nothing widens the tiles' reach: the skipped tiles
        // come closest to the contour strokes.
        {"no inertia", {{"Inertia", 0.0f}}, true, true},
        {"no inner stroke, one wide rough stroke",
         {{"Inner", 0.0f}, {"Strokes", 1.0f}, {"Stroke_Width", 1.0f}, {"Roughness", 1.0f}},
         true,
         true},
        {"five strokes spread wide", {{"Inner", 0.5f}, {"Strokes", 5.0f}, {"Spread", 1.0f}}, true, true},
        {"volume", {{"Volume_3D", 0.7f}}, false, true},
        {"Studio 3D", {{"Volume_3D", 0.0f}, {"Studio_3D", 0.6f}}, false, true, true},
        // The widest rim tube.
        {"Studio 3D and volume at full", {{"Volume_3D", 1.0f}, {"Studio_3D", 1.0f}}, false, true, true},
        {"motion reveal",
         {{"Volume_3D", 0.0f}, {"Studio_3D", 0.0f}, {"Motion_Mode", 1.0f}, {"Inertia", 1.0f}},
         true,
         true},
        {"motion reveal with Studio 3D", {{"Studio_3D", 0.4f}}, false, true, true},
        {"debris, sparks", {{"Studio_3D", 0.0f}, {"Motion_Mode", 0.0f}, {"Material", 9.0f}, {"Debris", 1.0f}}, true, true},
        {"debris, fragment at 50%", {{"Material", 2.0f}, {"Render_Scale", 3.0f}}, true, true},
        // Studio 3D split into the debris capture and into the reduced target.
        {"debris at 50% with Studio 3D", {{"Studio_3D", 1.0f}}, false, true, true},
        {"Studio 3D at 50%", {{"Material", 0.0f}}, false, true, true},
        {"full frame", {{"Studio_3D", 0.0f}, {"Render_Scale", 0.0f}, {"Scope", 0.0f}}, true, false},
    };
    const int w = 1920, h = 128;
    InProcessRig cheap(w, h);
    ASSERT_TRUE(cheap.ok());
    auto full = FullWorkRig(w, h);
    ASSERT_TRUE(full->ok());

    vyrhost::InputTexture input(w, h);
    for (const Case& c : cases) {
        for (const auto& [name, value] : c.settings) {
            cheap.Set(name, value);
            full->Set(name, value);
        }
        for (int frame = 0; frame < 4; ++frame) {
            // A performer crossing the frame, so fields, debris and tiles move.
            input.upload(Figure(w, h, 700 + 24 * frame, 1100 + 24 * frame));
            ASSERT_EQ(cheap.Frame(input), FF_SUCCESS) << c.name;
            ASSERT_EQ(full->Frame(input), FF_SUCCESS) << c.name;
            const auto a = cheap.output().read(), b = full->output().read();
            size_t differing = 0, firstAt = 0;
            for (size_t k = 0; k < a.rgba.size(); ++k)
                if (a.rgba[k] != b.rgba[k] && differing++ == 0) firstAt = k / 4;
            EXPECT_EQ(differing, 0u) << c.name << ", frame " << frame << ": first at " << firstAt % w << ","
                                     << firstAt / w;
            // The mask field itself: the same bits, the edges included.
            const auto fc = cheap.fx().Inspect(), ff = full->fx().Inspect();
            ASSERT_EQ(fc.fieldWidth, ff.fieldWidth);
            ASSERT_EQ(fc.fieldHeight, ff.fieldHeight);
            const auto fa = vyrtest::ReadTexture(fc.maskField, fc.fieldWidth, fc.fieldHeight);
            const auto fb = vyrtest::ReadTexture(ff.maskField, ff.fieldWidth, ff.fieldHeight);
            EXPECT_TRUE(fa == fb) << c.name << ", frame " << frame << ": the mask fields differ";
            // The body physics: the same bits, the sign of each zero included.
            for (const auto& [name, a, b] : {std::tuple{"body physics", fc.physField, ff.physField},
                                              std::tuple{"spring", fc.springField, ff.springField}}) {
                const auto pa = vyrtest::ReadTexture(a, fc.fieldWidth, fc.fieldHeight);
                const auto pb = vyrtest::ReadTexture(b, ff.fieldWidth, ff.fieldHeight);
                EXPECT_EQ(0, std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(float)))
                    << c.name << ", frame " << frame << ": the " << name << " fields differ";
            }
        }
        const auto view = cheap.fx().Inspect();
        EXPECT_EQ(view.lean, c.lean) << c.name;
        EXPECT_EQ(view.tiles, c.tiles) << c.name;
        EXPECT_EQ(view.rimSplit, c.rimSplit) << c.name;
        // A texture of the host's, which does not blend: every full-size
        // frame draws straight into it.
        EXPECT_EQ(view.borrowsHost, view.destination == vyr::MainDestination::kFullSize) << c.name;
        EXPECT_FALSE(full->fx().Inspect().lean) << c.name;
        EXPECT_FALSE(full->fx().Inspect().tiles) << c.name;
    }
}

// Where tiles are skipped, the main pass draws straight into the host's
// colour buffer when the driver takes it beside the plugin's depth buffer,
// and into a target of its own, copied, when not (a layer the attachment
// would make layered). A multisampled buffer is drawn into directly, without
// skipping tiles: a single-sampled target's copy would not give its values.
// Every kind of buffer a host draws into gets the picture of doing all the
// work into the same kind, also when the host swaps between two buffers from
// frame to frame.
TEST_F(CheaperPaths, EveryKindOfHostColourBufferGetsThePictureOfDoingAllTheWork) {
    using Storage = vyrhost::HostFramebuffer::Storage;
    struct Case {
        Storage storage;
        bool tiles;     // empty tiles skipped
        bool borrowed;  // and drawn straight into it
    };
    const Case cases[] = {
        {Storage::kTexture, true, true},        {Storage::kRenderbuffer, true, true},
        {Storage::kMipLevel, true, true},       {Storage::kMultisampled, false, false},
        {Storage::kArrayLayer, true, false},
    };
    const std::vector<std::vector<std::pair<const char*, float>>> looks = {
        {}, {{"Studio_3D", 1.0f}, {"Volume_3D", 1.0f}}};
    const int w = 160, h = 90;
    vyrhost::InputTexture input(w, h);
    for (const Case& c : cases) {
        const std::string name = vyrhost::StorageName(c.storage);
        InProcessRig cheap(w, h, c.storage);
        ASSERT_TRUE(cheap.ok()) << name;
        auto full = FullWorkRig(w, h, c.storage);
        ASSERT_TRUE(full->ok()) << name;
        // The second buffer of a host that swaps, for each instance.
        vyrhost::HostFramebuffer cheapOther(w, h, c.storage), fullOther(w, h, c.storage);
        int frame = 0;
        for (const auto& look : looks) {
            for (const auto& [param, value] : look) {
                cheap.Set(param, value);
                full->Set(param, value);
            }
            for (int i = 0; i < 4; ++i, ++frame) {
                input.upload(Figure(w, h, 50 + 3 * frame, 90 + 3 * frame));
                const bool swapped = frame % 2 == 1;
                vyrhost::HostFramebuffer& a = swapped ? cheapOther : cheap.output();
                vyrhost::HostFramebuffer& b = swapped ? fullOther : full->output();
                cheap.host().setTarget(a);
                full->host().setTarget(b);
                // What the host held before shows wherever a pass leaves a
                // pixel undrawn.
                a.clear(0.2f, 0.4f, 0.6f, 1.0f);
                b.clear(0.2f, 0.4f, 0.6f, 1.0f);
                ASSERT_EQ(cheap.Frame(input), FF_SUCCESS) << name;
                ASSERT_EQ(full->Frame(input), FF_SUCCESS) << name;
                const auto pa = a.read(), pb = b.read();
                size_t differing = 0, firstAt = 0;
                for (size_t k = 0; k < pa.rgba.size(); ++k)
                    if (pa.rgba[k] != pb.rgba[k] && differing++ == 0) firstAt = k / 4;
                EXPECT_EQ(differing, 0u) << name << ", frame " << frame << ": first at " << firstAt % w << ","
                                         << firstAt / w;
                const auto view = cheap.fx().Inspect();
                EXPECT_EQ(view.tiles, c.tiles) << name;
                EXPECT_EQ(view.destination,
                          c.tiles ? vyr::MainDestination::kFullSize : vyr::MainDestination::kHost) << name;
                EXPECT_EQ(view.borrowsHost, c.borrowed) << name << ", frame " << frame;
            }
        }
        cheap.host().setTarget(cheap.output());
        full->host().setTarget(full->output());
    }
}

// A new stabilisation pair is made over two frames (its first pass reads no
// history instead of a cleared target). Every way a new pair comes about (an
// input of another size, the stabilisation switched off and on, the reveal
// arriving with a new size or while the second target is still to be made),
// with and without tiles skipped, at a reduced render scale and from an
// input in another format, against making both at once: the same stabilised
// input and the same picture, frame after frame. The faint band beside the
// figure is where the pass takes its colour from the history.
TEST_F(CheaperPaths, ANewStabilisationPairMadeOverTwoFramesGivesTheSamePicture) {
    using Format = vyrhost::InputKind::Format;
    struct Step {
        const char* name;
        int inputW, inputH;                                     // a new size makes a new pair
        std::vector<std::pair<const char*, float>> settings;    // on top of the previous step's
        Format format = Format::kRgba8;
    };
    const Step steps[] = {
        {"first frames", 160, 90, {}},
        {"a larger input", 200, 120, {}},
        {"stabilisation off", 200, 120, {{"Edge_Smooth", 0.0f}}},
        {"stabilisation on again", 200, 120, {{"Edge_Smooth", 0.8f}}},
        {"the reveal with a new size", 176, 99, {{"Motion_Mode", 1.0f}}},
        {"the reveal off, the first size", 160, 90, {{"Motion_Mode", 0.0f}}},
        // Beyond Studio_3D 1 no tiles are skipped.
        {"no tiles skipped", 160, 90, {{"Studio_3D", 1.5f}}},
        {"tiles skipped again", 160, 90, {{"Studio_3D", 0.5f}}},
        {"a reduced render scale", 160, 90, {{"Render_Scale", 3.0f}}},
        {"the full render scale again", 160, 90, {{"Render_Scale", 0.0f}}},
        {"an RGBA16F input", 160, 90, {}, Format::kRgba16F},
        {"an RGBA8 input again", 160, 90, {{"Studio_3D", 0.0f}}},
        {"a smaller input", 120, 80, {}},
        {"the reveal in the pair's second frame", 120, 80, {{"Motion_Mode", 1.0f}}},
    };
    const int w = 160, h = 90;
    InProcessRig cheap(w, h);
    ASSERT_TRUE(cheap.ok());
    auto full = FullWorkRig(w, h);
    ASSERT_TRUE(full->ok());

    int frame = 0;
    for (const Step& step : steps) {
        for (const auto& [name, value] : step.settings) {
            cheap.Set(name, value);
            full->Set(name, value);
        }
        vyrhost::InputKind kind;
        kind.format = step.format;
        vyrhost::InputTexture input(step.inputW, step.inputH, 0, 0, kind);
        // The last step's settings arrive in the second frame of its new pair.
        const bool late = &step == &steps[std::size(steps) - 1];
        for (int i = 0; i < 3; ++i, ++frame) {
            if (late && i == 0) {
                cheap.Set("Motion_Mode", 0.0f);
                full->Set("Motion_Mode", 0.0f);
            } else if (late && i == 1) {
                cheap.Set("Motion_Mode", 1.0f);
                full->Set("Motion_Mode", 1.0f);
            }
            const int iw = step.inputW, ih = step.inputH;
            vyrhost::Image img = Figure(iw, ih, iw / 3 + 3 * frame, iw / 2 + 3 * frame);
            for (int y = 0; y < ih - 10; ++y)
                for (int x = iw / 2 + 3 * frame; x < std::min(iw, iw / 2 + 3 * frame + 8); ++x) {
                    uint8_t* px = img.at(x, y);
                    px[0] = px[1] = px[2] = px[3] = uint8_t(1 + (x + frame) % 4);  // alpha under 0.02
                }
            input.upload(img);
            ASSERT_EQ(cheap.Frame(input), FF_SUCCESS) << step.name;
            ASSERT_EQ(full->Frame(input), FF_SUCCESS) << step.name;
            const auto fc = cheap.fx().Inspect(), ff = full->fx().Inspect();
            ASSERT_EQ(fc.stabRan, ff.stabRan) << step.name;
            if (fc.stabRan) {
                ASSERT_EQ(fc.stabWidth, ff.stabWidth);
                ASSERT_EQ(fc.stabHeight, ff.stabHeight);
                const auto sa = vyrtest::ReadTexture(fc.stabField, fc.stabWidth, fc.stabHeight);
                const auto sb = vyrtest::ReadTexture(ff.stabField, ff.stabWidth, ff.stabHeight);
                EXPECT_TRUE(sa == sb) << step.name << ", frame " << i << ": the stabilised inputs differ";
            }
            EXPECT_TRUE(cheap.output().read().rgba == full->output().read().rgba)
                << step.name << ", frame " << i << ": the pictures differ";
        }
    }
}

}  // namespace
