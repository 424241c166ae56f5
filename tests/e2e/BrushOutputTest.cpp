// The brush look as a host receives it: palettes, halftone, contour strokes,
// Mix, and valid premultiplied colour everywhere.
#include <set>
#include <tuple>

#include "support/Pictures.h"
#include "support/PluginFixture.h"

namespace {

using vyrtest::Disc;
using vyrtest::FirstInvalidPremultiplied;

class BrushOutput : public vyrtest::PluginTest {
protected:
    static constexpr int kW = 480, kH = 270;

    void SetUp() override {
        PluginTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        fb_ = std::make_unique<vyrhost::HostFramebuffer>(kW, kH);
        input_ = std::make_unique<vyrhost::InputTexture>(kW, kH);
        host().setTarget(*fb_);
        instance_ = host().instantiate(kW, kH);
        ASSERT_NE(instance_, nullptr);
    }
    void TearDown() override {
        if (instance_) {
            EXPECT_EQ(host().deinstantiate(instance_), FF_SUCCESS);
        }
        PluginTest::TearDown();
    }
    void Set(const char* name, float value) { ASSERT_EQ(host().setParam(instance_, name, value), FF_SUCCESS) << name; }
    // Renders a few frames of a still picture (so every temporal stage has
    // settled) and returns the last.
    vyrhost::Image Render(const vyrhost::Image& picture, int frames = 3) {
        input_->upload(picture);
        for (int i = 0; i < frames; ++i) {
            host().setTime(instance_, i / 60.0);
            fb_->clear(0, 0, 0, 0);
            EXPECT_EQ(host().process(instance_, *input_), FF_SUCCESS);
        }
        vyrhost::Image out = fb_->read();
        EXPECT_EQ(FirstInvalidPremultiplied(out), "") << "rgb above alpha";
        return out;
    }
    vyrhost::Image Person() const { return Disc(kW, kH, kW / 2.0f, kH / 2.0f, 70.0f); }

    std::unique_ptr<vyrhost::HostFramebuffer> fb_;
    std::unique_ptr<vyrhost::InputTexture> input_;
    void* instance_ = nullptr;
};

TEST_F(BrushOutput, FlatSettingsShowEachPalettesBaseColour) {
    const uint32_t base[5] = {0x7cc4f5, 0xff5a3a, 0xd0d0d0, 0xffc84a, 0xff8ad0};
    Set("Halftone", 0.0f);
    Set("Strokes", 0.0f);
    Set("Inner", 0.0f);
    for (int p = 0; p < 5; ++p) {
        Set("Palette", float(p));
        vyrhost::Image out = Render(Person());
        for (auto [x, y] : {std::pair{240, 135}, std::pair{200, 150}, std::pair{270, 110}}) {
            const uint8_t* px = out.at(x, y);
            EXPECT_EQ(px[0], (base[p] >> 16) & 255) << "palette " << p << " at " << x << "," << y;
            EXPECT_EQ(px[1], (base[p] >> 8) & 255) << "palette " << p;
            EXPECT_EQ(px[2], base[p] & 255) << "palette " << p;
            EXPECT_EQ(px[3], 255);
        }
        EXPECT_EQ(out.at(5, 5)[3], 0) << "outside the person stays transparent";
    }
}

std::set<std::tuple<int, int, int>> InteriorColours(const vyrhost::Image& img) {
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 110; y < 160; ++y)
        for (int x = 215; x < 265; ++x) colours.insert({img.at(x, y)[0], img.at(x, y)[1], img.at(x, y)[2]});
    return colours;
}

TEST_F(BrushOutput, HalftoneZeroRemovesTheDots) {
    Set("Strokes", 0.0f);
    Set("Inner", 0.0f);
    const auto dotted = InteriorColours(Render(Person()));
    EXPECT_EQ(dotted.count({0x2f, 0x78, 0xd0}), 1u) << "the dot colour shows at the default";
    EXPECT_EQ(dotted.count({0x7c, 0xc4, 0xf5}), 1u) << "and so does the base colour";
    Set("Halftone", 0.0f);
    const auto flat = InteriorColours(Render(Person()));
    EXPECT_EQ(flat, (std::set<std::tuple<int, int, int>>{{0x7c, 0xc4, 0xf5}}));
}

// Counts separate stroke bands along the row through the person's centre,
// from the centre out to the right edge. Strokes are white in the Blue
// palette; the base and dot colours are not.
int StrokeBands(const vyrhost::Image& img) {
    int bands = 0;
    bool in = false;
    for (int x = 240; x < img.width; ++x) {
        const uint8_t* p = img.at(x, 135);
        const bool white = p[3] > 64 && p[0] * 5 > p[3] * 4 && p[1] * 5 > p[3] * 4;
        if (white && !in) ++bands;
        in = white;
    }
    return bands;
}

TEST_F(BrushOutput, StrokesDrawThatManyContours) {
    Set("Halftone", 0.0f);
    Set("Inner", 0.0f);
    Set("Roughness", 0.0f);  // smooth, unbroken bands on exact level lines
    Set("Stroke_Width", 0.0f);
    Set("Spread", 0.75f);  // levels 0.12 apart, each band 0.04 wide: separate
    struct Case {
        float strokes;
        int bands;
    };
    for (Case c : {Case{1, 1}, Case{3, 3}, Case{5, 5}, Case{9, 5}, Case{0.4f, 0}}) {
        Set("Strokes", c.strokes);
        EXPECT_EQ(StrokeBands(Render(Person())), c.bands) << "Strokes " << c.strokes;
    }
}

TEST_F(BrushOutput, MixZeroReturnsTheInput) {
    Set("Mix", 0.0f);
    const vyrhost::Image picture = Person();
    const vyrhost::Image out = Render(picture);
    int worst = 0;
    for (size_t i = 0; i < out.rgba.size(); ++i) worst = std::max(worst, std::abs(out.rgba[i] - picture.rgba[i]));
    EXPECT_LE(worst, 1);
}

TEST_F(BrushOutput, TransparentInputGivesTransparentOutput) {
    // Contour strokes follow levels of the blurred mask. Wherever it is empty
    // no stroke may be drawn, even when a stroke's level wanders down to 0
    // (far strokes at a wide spread): a keyed effect must not cover the
    // layers under it. The defaults first, then settings that reach 0.
    struct Case {
        float strokes, spread, width;
    };
    const Case cases[] = {{3, 0.6f, 0.6f}, {5, 0.8f, 0.6f}, {5, 1.0f, 0.6f}, {4, 1.0f, 0.6f},
                          {5, 0.6f, 1.0f}, {5, 0.7f, 1.0f}, {5, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        Set("Strokes", c.strokes);
        Set("Spread", c.spread);
        Set("Stroke_Width", c.width);
        const vyrhost::Image out = Render(Disc(kW, kH, 0, 0, 0));
        int covered = 0;
        for (size_t i = 3; i < out.rgba.size(); i += 4) covered += out.rgba[i] != 0;
        EXPECT_EQ(covered, 0) << "Strokes " << c.strokes << ", Spread " << c.spread << ", Stroke_Width " << c.width
                              << ": pixels with coverage";
    }
}

TEST_F(BrushOutput, EveryParameterCornerGivesValidColour) {
    // Extremes of every brush parameter and the common looks, on a soft-edged person.
    const vyrhost::Image soft = Disc(kW, kH, 240, 135, 80, 6.0f);
    const char* names[] = {"Strokes", "Stroke_Width", "Roughness", "Halftone", "Spread", "Speed",
                           "Inner",   "Volume_3D",    "Mix",       "Studio_3D"};
    for (const char* name : names) {
        for (float v : {0.0f, 1.0f, 2.0f}) {
            Set(name, v);
            Render(soft, 1);
        }
        Set(name, 0.5f);
    }
}

}  // namespace
