// Instances coming and going the way hosts create and release them.
#include <set>

#include "support/PluginFixture.h"

namespace {

using vyrtest::PluginTest;

// Checks who owns the GL programs and the prototype by creating, rendering with and releasing
// instances in different orders. Program ownership is observed from outside: the set of live
// program names is taken before, between and after the steps, and the sets are compared. These
// snapshots need a current GL context, and the baseline must be taken before the first instance
// exists.
std::set<GLuint> LiveProgramNames() {
    std::set<GLuint> names;
    // GL has no call that lists programs, so names are probed one by one. A program named 4096 or
    // higher would go unnoticed.
    for (GLuint n = 1; n < 4096; ++n)
        if (glIsProgram(n)) names.insert(n);
    return names;
}

vyrhost::Image Gradient(int w, int h) {
    vyrhost::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            p[3] = 255;
            // Width and height must be at least 2, or these integer divisions divide by zero. At
            // width 64, x = 32 gives 32 * 255 / 63 = 129, and x = 63 gives 255.
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = 64;
        }
    return img;
}

TEST_F(PluginTest, TwoInstancesShareTheirProgramsAndOutliveEachOther) {
    vyrhost::HostFramebuffer fb(64, 36);
    host().setTarget(fb);
    vyrhost::InputTexture input(64, 36);
    input.upload(Gradient(64, 36));

    const std::set<GLuint> before = LiveProgramNames();
    void* first = host().instantiate(64, 36);
    ASSERT_NE(first, nullptr);
    const std::set<GLuint> withOne = LiveProgramNames();
    // Without this growth the later comparisons would hold trivially and prove nothing about
    // sharing.
    EXPECT_GT(withOne.size(), before.size());

    void* second = host().instantiate(64, 36);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LiveProgramNames(), withOne) << "the second instance compiles nothing new";

    EXPECT_EQ(host().process(first, input), FF_SUCCESS);
    EXPECT_EQ(host().deinstantiate(first), FF_SUCCESS);
    EXPECT_EQ(LiveProgramNames(), withOne) << "programs stay while the second instance uses them";

    // Wipes the first instance's frame, so the alpha read below can only come from the second.
    fb.clear(0, 0, 0, 0);
    EXPECT_EQ(host().process(second, input), FF_SUCCESS);
    vyrhost::Image out = fb.read();
    EXPECT_GT(out.at(32, 18)[3], 0) << "the second instance still renders";

    EXPECT_EQ(host().deinstantiate(second), FF_SUCCESS);
    EXPECT_EQ(LiveProgramNames(), before) << "the last release deletes the shared programs";
}

TEST_F(PluginTest, PrototypeGoesWithDeinitialiseWhileInstancesLiveOn) {
    vyrhost::HostFramebuffer fb(32, 18);
    host().setTarget(fb);
    vyrhost::InputTexture input(32, 18);
    input.upload(Gradient(32, 18));

    EXPECT_EQ(host().callU(FF_INITIALISE_V2, 0).UIntValue, FF_SUCCESS);
    void* instance = host().instantiate(32, 18);
    ASSERT_NE(instance, nullptr);
    // Sent while the instance is still alive; the frame after it must not depend on the prototype.
    EXPECT_EQ(host().callU(FF_DEINITIALISE, 0).UIntValue, FF_SUCCESS);

    EXPECT_EQ(host().process(instance, input), FF_SUCCESS);
    EXPECT_EQ(host().paramCount(), 25u) << "the next query builds a fresh prototype";
    EXPECT_EQ(host().paramName(24), "Render_Scale");
    EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
    // The parameter queries above built a prototype again, so it is released a second time.
    EXPECT_EQ(host().callU(FF_DEINITIALISE, 0).UIntValue, FF_SUCCESS);
}

TEST_F(PluginTest, ReinstantiatingManyTimesLeavesNoProgramsBehind) {
    vyrhost::HostFramebuffer fb(16, 16);
    host().setTarget(fb);
    vyrhost::InputTexture input(16, 16);
    const std::set<GLuint> before = LiveProgramNames();
    for (int i = 0; i < 5; ++i) {
        void* instance = host().instantiate(16, 16);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(host().process(instance, input), FF_SUCCESS);
        EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
    }
    // Compared after five rounds, so a program left behind in one of them still shows up as an
    // extra name.
    EXPECT_EQ(LiveProgramNames(), before);
}

}  // namespace
