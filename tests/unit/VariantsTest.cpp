// The driver compiles a program's code for the state it is drawn under, and
// the sizes of the textures it samples are part of that state: a side of a
// power of two texels is a class of its own to llvmpipe. A host that resizes
// its output must not make the plugin's programs compile again in the show,
// so no texture the plugin sizes after the host's may change class with the
// size: the tile grids, the cells, the analysis fields, the stage input, the
// reduced-size target and debris's capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/InProcessRig.h"
#include "support/Pictures.h"
#include "tools/host/HostPlatform.h"

namespace {

using vyrtest::InProcessRig;

struct Setting {
    const char* name;
    float on, off;
};
struct Look {
    const char* name;
    std::vector<Setting> settings;
};

// Viewports of no power-of-two side whose tile grid, cells or fields would
// have one: 1023 x 575 (64 tile columns, 128 cells), 500 x 270 (32 tile
// columns), 250 x 118 (16 x 8 tiles, 32 cell columns), 900 x 479 (a field of
// 256 rows), 760 x 254 (16 tile rows, 32 cell rows); at Render_Scale 50% a
// reduced target of 512 x 288 (1023 x 575) or 150 x 128 (300 x 255).
struct Size {
    int w, h;
};
constexpr Size kFirst{300, 170};
const Size kSizes[] = {{1023, 575}, {500, 270}, {250, 118}, {900, 479}, {760, 254}, {300, 255}, {300, 170}};

// One instance through every size, each look a few frames at each, with
// the host's framebuffer and input of the viewport's size.
void Play(InProcessRig& rig, const std::vector<Look>& looks, Size size, double& t) {
    vyrhost::HostFramebuffer output(size.w, size.h);
    rig.host().setTarget(output);
    ASSERT_EQ(rig.host().resize(rig.instance(), size.w, size.h), FF_SUCCESS);
    std::vector<std::unique_ptr<vyrhost::InputTexture>> poses;
    for (int k = 0; k < 3; ++k) {
        poses.push_back(std::make_unique<vyrhost::InputTexture>(size.w, size.h));
        poses.back()->upload(vyrtest::Disc(size.w, size.h, size.w * (0.4f + 0.05f * k), size.h * 0.5f, size.h * 0.3f));
    }
    for (const Look& look : looks) {
        for (const Setting& s : look.settings) rig.Set(s.name, s.on);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(rig.Frame(*poses[size_t(i)], t += 1.0 / 60.0), FF_SUCCESS) << look.name;
        for (const Setting& s : look.settings) rig.Set(s.name, s.off);
    }
    rig.host().setTarget(rig.output());
}

TEST(Variants, NoViewportSizeMakesTheProgramsCompileAgain) {
    VYR_REQUIRE_GL();
    if (vyrhost::platform::GeneratedCode() < 0) GTEST_SKIP() << "the platform does not tell the generated code";
    const std::vector<Look> looks = {
        {"defaults", {}},
        {"Studio_3D 1", {{"Studio_3D", 1.0f, 0.0f}}},
        {"Debris 1, Material \"Solid\"", {{"Debris", 1.0f, 0.0f}, {"Material", 3.0f, 0.0f}}},
        {"Motion_Mode \"Motion\"", {{"Motion_Mode", 1.0f, 0.0f}}},
        {"Scope \"Full Frame\"", {{"Scope", 0.0f, 1.0f}}},
        {"Render_Scale 50%", {{"Render_Scale", 3.0f, 0.0f}}},
        {"Debris at Render_Scale 50%", {{"Render_Scale", 3.0f, 0.0f}, {"Debris", 1.0f, 0.0f}, {"Material", 3.0f, 0.0f}}},
    };
    InProcessRig rig(kFirst.w, kFirst.h);
    ASSERT_TRUE(rig.ok());
    double t = 0.0;
    // Twice at the first size: every state a look meets there is compiled.
    Play(rig, looks, kFirst, t);
    Play(rig, looks, kFirst, t);
    const long long before = vyrhost::platform::GeneratedCode();
    for (Size size : kSizes) {
        Play(rig, looks, size, t);
        const long long now = vyrhost::platform::GeneratedCode();
        EXPECT_LE(now, before) << size.w << " x " << size.h << ": " << (now - before)
                               << " bytes of new machine code after the first size";
    }
}

}  // namespace
