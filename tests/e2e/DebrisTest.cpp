// Debris as a host sees it, through the built plugin: every material on a
// moving performer gives valid premultiplied colour and leaves the host's GL
// state as it was; "None" draws exactly what the effect draws without debris.
#include "support/Pictures.h"
#include "support/PluginFixture.h"

namespace {

using vyrtest::Disc;
using vyrtest::FirstInvalidPremultiplied;

class Debris : public vyrtest::PluginTest {
protected:
    static constexpr int kW = 320, kH = 180;

    void SetUp() override {
        PluginTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        fb_ = std::make_unique<vyrhost::HostFramebuffer>(kW, kH);
        input_ = std::make_unique<vyrhost::InputTexture>(kW, kH);
        host().setTarget(*fb_);
    }

    // Speed 0 stills the brush's own animation, which runs on the wall clock,
    // so two instances given the same pictures draw the same frames.
    void* Instance() {
        void* instance = host().instantiate(kW, kH);
        EXPECT_NE(instance, nullptr);
        if (instance) Set(instance, "Speed", 0.0f);
        return instance;
    }
    void Set(void* instance, const char* name, float value) {
        ASSERT_EQ(host().setParam(instance, name, value), FF_SUCCESS) << name;
    }
    // One frame of a performer sweeping across the frame.
    vyrhost::Image Frame(void* instance, int frame) {
        input_->upload(Disc(kW, kH, 80.0f + 9.0f * (frame % 18), 90.0f + 10.0f * (frame % 3), 45.0f, 2.0f));
        host().setTime(instance, frame / 60.0);
        fb_->clear(0, 0, 0, 0);
        EXPECT_EQ(host().process(instance, *input_), FF_SUCCESS);
        return fb_->read();
    }

    std::unique_ptr<vyrhost::HostFramebuffer> fb_;
    std::unique_ptr<vyrhost::InputTexture> input_;
};

TEST_F(Debris, EveryMaterialGivesValidColourAndKeepsTheHostState) {
    // One performer moving throughout; the material changes every few frames,
    // so each material both gives births and takes over live pieces.
    const char* names[] = {"", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous",
                           "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"};
    void* instance = Instance();
    ASSERT_NE(instance, nullptr);
    Set(instance, "Debris", 1.0f);
    int f = 0;
    for (int material = 1; material <= 11; ++material) {
        Set(instance, "Material", float(material));
        for (int i = 0; i < (material == 1 ? 8 : 6); ++i, ++f) {
            const vyrhost::Image out = Frame(instance, f);
            ASSERT_EQ(FirstInvalidPremultiplied(out), "") << names[material] << ", frame " << f;
            ASSERT_TRUE(host().violations().empty()) << names[material] << ": " << host().violations().front();
        }
    }
    EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
}

TEST_F(Debris, MaterialNoneDrawsWhatTheEffectDrawsWithoutDebris) {
    void* none = Instance();
    void* off = Instance();
    ASSERT_TRUE(none && off);
    Set(none, "Material", 0.0f);
    Set(none, "Debris", 1.0f);
    Set(off, "Material", 6.0f);  // a material, but no Debris amount
    Set(off, "Debris", 0.0f);
    for (int f = 0; f < 4; ++f) {
        const vyrhost::Image a = Frame(none, f);
        const vyrhost::Image b = Frame(off, f);
        ASSERT_EQ(a.rgba, b.rgba) << "frame " << f;
    }
    EXPECT_EQ(host().deinstantiate(none), FF_SUCCESS);
    EXPECT_EQ(host().deinstantiate(off), FF_SUCCESS);
}

}  // namespace
