// The look, pinned to reference pictures. Each setting of the table below is
// rendered through the built plugin by the headless host, on a fresh
// instance, over the built-in dancer at fixed host times (the process runs
// with FX_DEMO_CLOCK set, so the effect's clock follows them), and the last
// frame is compared with its picture in tests/reference/images. A real change
// of the look fails; rounding does not: a test fails when more than 0.2 % of
// the pixels differ by more than 3/255 in any channel. On failure the render
// and a difference picture are written next to the build (the message says
// where).
//
// After an intended change of the look, re-record with
//     scripts/record-references.sh
// (it runs this program with VYR_RECORD_REFERENCES set, which writes the
// pictures and their index instead of comparing) and commit the pictures on
// their own, saying why the look changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ImageCompare.h"
#include "support/PluginFixture.h"
#include "tools/host/Performer.h"
#include "tools/host/Png.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480, kHeight = 270;
constexpr double kFrameStep = 1.0 / 30.0;
constexpr int kThreshold = 3;          // channel difference that counts, out of 255
constexpr double kMostDiffering = 0.002;  // share of pixels allowed beyond it

struct Setting {
    const char* name;
    float value;  // option parameters: the entry's index
};

struct Look {
    const char* name;  // file stem and test name
    const char* what;  // for the index
    std::vector<Setting> settings;
    int frames;  // debris needs about 24 to have pieces in flight; the fields settle in fewer
};

const int kFrames = 16;
const int kDebrisFrames = 24;

Look DebrisLook(const char* name, const char* entry, float index) {
    return {name, entry, {{"Material", index}, {"Debris", 1.0f}}, kDebrisFrames};
}

const std::vector<Look>& Looks() {
    static const std::vector<Look> looks = {
        {"defaults", "every parameter at its default", {}, kFrames},
        {"palette_red", "Palette Red", {{"Palette", 1}}, kFrames},
        {"palette_mono", "Palette Mono", {{"Palette", 2}}, kFrames},
        {"palette_gold", "Palette Gold", {{"Palette", 3}}, kFrames},
        {"palette_pink", "Palette Pink", {{"Palette", 4}}, kFrames},
        {"strokes_1", "Strokes 1", {{"Strokes", 1}}, kFrames},
        {"strokes_5", "Strokes 5", {{"Strokes", 5}}, kFrames},
        {"halftone_0", "Halftone 0", {{"Halftone", 0}}, kFrames},
        {"halftone_1", "Halftone 1", {{"Halftone", 1}}, kFrames},
        {"roughness_0", "Roughness 0", {{"Roughness", 0}}, kFrames},
        {"spread_0_2", "Spread 0.2", {{"Spread", 0.2f}}, kFrames},
        {"stroke_width_1", "Stroke_Width 1", {{"Stroke_Width", 1}}, kFrames},
        {"speed_2", "Speed 2", {{"Speed", 2}}, kFrames},
        {"inner_0", "Inner 0", {{"Inner", 0}}, kFrames},
        {"inner_1", "Inner 1", {{"Inner", 1}}, kFrames},
        {"volume_3d_1", "Volume_3D 1", {{"Volume_3D", 1}}, kFrames},
        {"studio_3d_0_5", "Studio_3D 0.5", {{"Studio_3D", 0.5f}}, kFrames},
        {"studio_3d_1", "Studio_3D 1", {{"Studio_3D", 1}}, kFrames},
        {"studio_3d_1_volume_3d_1", "Studio_3D 1 with Volume_3D 1", {{"Studio_3D", 1}, {"Volume_3D", 1}}, kFrames},
        {"mix_0_5", "Mix 0.5", {{"Mix", 0.5f}}, kFrames},
        {"motion_reveal", "Motion_Mode Motion (the reveal)", {{"Motion_Mode", 1}}, kFrames},
        {"motion_reveal_half", "Motion_Mode Motion with Motion 0.5", {{"Motion_Mode", 1}, {"Motion", 0.5f}}, kFrames},
        {"inertia_0", "Inertia 0", {{"Inertia", 0}}, kFrames},
        {"inertia_2", "Inertia 2", {{"Inertia", 2}}, kFrames},
        {"edge_smooth_0", "Edge_Smooth 0", {{"Edge_Smooth", 0}}, kFrames},
        {"scope_full_frame", "Scope Full Frame", {{"Scope", 0}}, kFrames},
        {"mask_source_luma_key", "Mask_Source Luma Key", {{"Mask_Source", 1}}, kFrames},
        {"render_scale_75", "Render_Scale 75%", {{"Render_Scale", 2}}, kFrames},
        {"render_scale_50", "Render_Scale 50%", {{"Render_Scale", 3}}, kFrames},
        DebrisLook("debris_auto", "Material Auto, Debris 1", 1),
        DebrisLook("debris_fragment", "Material Fragment, Debris 1", 2),
        DebrisLook("debris_solid", "Material Solid, Debris 1", 3),
        DebrisLook("debris_leaf_paper", "Material Leaf Paper, Debris 1", 4),
        DebrisLook("debris_water", "Material Water, Debris 1", 5),
        DebrisLook("debris_viscous", "Material Viscous, Debris 1", 6),
        DebrisLook("debris_gas_fire", "Material Gas Fire, Debris 1", 7),
        DebrisLook("debris_light", "Material Light, Debris 1", 8),
        DebrisLook("debris_sparks", "Material Sparks, Debris 1", 9),
        DebrisLook("debris_sand_dust", "Material Sand Dust, Debris 1", 10),
        DebrisLook("debris_digital", "Material Digital, Debris 1", 11),
    };
    return looks;
}

bool Recording() { return std::getenv("VYR_RECORD_REFERENCES") != nullptr; }

fs::path ReferencePath(const Look& look) { return fs::path(VYR_REFERENCE_DIR) / (std::string(look.name) + ".png"); }

// The index of the folder, generated from the table so that the two never
// disagree.
std::string IndexText() {
    std::ostringstream out;
    out << "# Reference pictures\n\n"
           "The look of the effect, pinned: each picture is the last frame of the built-in dancer rendered at "
        << kWidth << " x " << kHeight << " through the built plugin, on a fresh instance, at host times 0, 1/30, "
           "2/30 ... s with the demo clock, with every parameter at its default except those named. "
           "`tests/reference/ReferenceImagesTest.cpp` compares renders with them; "
           "`scripts/record-references.sh` records them again (this file too).\n\n"
           "| picture | settings | frames |\n|---|---|--:|\n";
    for (const Look& look : Looks())
        out << "| " << look.name << ".png | " << look.what << " | " << look.frames << " |\n";
    return out.str();
}

class ReferenceImages : public vyrtest::PluginTest, public ::testing::WithParamInterface<size_t> {
protected:
    vyrhost::Image Render(const Look& look) {
        vyrhost::HostFramebuffer fb(kWidth, kHeight);
        host().setTarget(fb);
        vyrhost::InputTexture input(kWidth, kHeight);
        void* instance = host().instantiate(kWidth, kHeight);
        EXPECT_NE(instance, nullptr);
        if (!instance) return {};
        for (const Setting& s : look.settings)
            EXPECT_EQ(host().setParam(instance, s.name, s.value), FF_SUCCESS) << s.name;
        for (int k = 0; k < look.frames; ++k) {
            const double t = k * kFrameStep;
            input.upload(vyrhost::RenderPerformer(kWidth, kHeight, t));
            host().setTime(instance, t);
            fb.clear(0, 0, 0, 0);
            EXPECT_EQ(host().process(instance, input), FF_SUCCESS) << "frame " << k;
        }
        vyrhost::Image out = fb.read();
        EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
        return out;
    }
};

TEST_P(ReferenceImages, RenderMatchesItsPicture) {
    const Look& look = Looks()[GetParam()];
    const vyrhost::Image render = Render(look);
    ASSERT_FALSE(render.rgba.empty());
    std::string error;
    if (Recording()) {
        ASSERT_TRUE(vyrhost::WritePng(ReferencePath(look).string(), render, error)) << error;
        return;
    }
    vyrhost::Image reference;
    ASSERT_TRUE(vyrhost::ReadPng(ReferencePath(look).string(), reference, error))
        << error << " (scripts/record-references.sh records the pictures)";
    const vyrtest::ImageDifference d = vyrtest::CompareImages(render, reference, kThreshold);
    const bool same = d.sameSize && d.Fraction() <= kMostDiffering;
    if (!same) {
        // Where the change can be looked at: next to the build.
        const fs::path dir = fs::path(VYR_REFERENCE_FAILURES);
        std::error_code ec;
        fs::create_directories(dir, ec);
        const fs::path renderPath = dir / (std::string(look.name) + ".png");
        const fs::path diffPath = dir / (std::string(look.name) + ".diff.png");
        vyrhost::WritePng(renderPath.string(), render, error);
        vyrhost::WritePng(diffPath.string(), vyrtest::DifferencePicture(render, reference, kThreshold), error);
        ADD_FAILURE() << look.what << ": " << d.overThreshold << " of " << d.pixels << " pixels ("
                      << 100.0 * d.Fraction() << " %) differ from " << ReferencePath(look).string() << " by more than "
                      << kThreshold << "/255 (worst " << d.worst << "/255; at most " << 100.0 * kMostDiffering
                      << " % may). The render is " << renderPath.string() << ", the difference (red) "
                      << diffPath.string() << ".";
    }
}

std::string LookName(const ::testing::TestParamInfo<size_t>& info) { return Looks()[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Look, ReferenceImages, ::testing::Range(size_t(0), Looks().size()), LookName);

TEST(ReferenceIndex, ListsEveryPictureAndNothingElse) {
    const fs::path index = fs::path(VYR_REFERENCE_DIR) / "INDEX.md";
    if (Recording()) {
        std::ofstream(index, std::ios::binary) << IndexText();
        return;
    }
    std::ifstream in(index, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), IndexText()) << index.string() << " is out of date: scripts/record-references.sh";
    // No picture that no setting renders any more.
    for (const auto& entry : fs::directory_iterator(VYR_REFERENCE_DIR)) {
        if (entry.path().extension() != ".png") continue;
        bool listed = false;
        for (const Look& look : Looks()) listed = listed || entry.path().stem() == look.name;
        EXPECT_TRUE(listed) << entry.path().string() << " belongs to no setting";
    }
}

}  // namespace
