// Hosts at the edges: odd textures and viewports, missing records, contexts
// that come and go, and long runs of instances that must leave nothing behind.
#include <array>
#include <set>

#include "support/Pictures.h"
#include "support/PluginFixture.h"

namespace {

using vyrtest::PluginTest;

// Every live GL object name of the kinds the plugin creates, per kind.
std::array<std::set<GLuint>, 5> LiveNames() {
    std::array<std::set<GLuint>, 5> live;
    for (GLuint n = 1; n < 4096; ++n) {
        if (glIsProgram(n)) live[0].insert(n);
        if (glIsTexture(n)) live[1].insert(n);
        if (glIsFramebuffer(n)) live[2].insert(n);
        if (glIsBuffer(n)) live[3].insert(n);
        if (glIsVertexArray(n)) live[4].insert(n);
    }
    return live;
}

TEST_F(PluginTest, OddTexturesAndViewportsNeverCrash) {
    vyrhost::HostFramebuffer fb(64, 36);
    host().setTarget(fb);
    void* instance = host().instantiate(64, 36);
    ASSERT_NE(instance, nullptr);

    struct Tex {
        uint32_t w, h, hw, hh;
    };
    // Zero-sized, 1 x 1, allocated smaller than visible, and a handle of 0.
    vyrhost::InputTexture one(1, 1);
    one.upload(vyrtest::Disc(1, 1, 0.5f, 0.5f, 1));
    for (Tex t : {Tex{0, 0, 0, 0}, Tex{1, 1, 1, 1}, Tex{64, 36, 32, 18}, Tex{64, 36, 0, 0}}) {
        FFGLTextureStruct record{t.w, t.h, t.hw, t.hh, one.glName()};
        EXPECT_EQ(host().process(instance, {&record}), FF_SUCCESS) << t.w << "x" << t.h << " in " << t.hw << "x" << t.hh;
        FFGLTextureStruct none{t.w, t.h, t.hw, t.hh, 0};
        EXPECT_EQ(host().process(instance, {&none}), FF_SUCCESS);
    }
    // The first entry of the inputs array missing.
    EXPECT_EQ(host().process(instance, std::vector<FFGLTextureStruct*>{nullptr}), FF_FAIL);

    // A 1 x 1 viewport, and a resize to 0 x 0.
    vyrhost::HostFramebuffer tiny(1, 1);
    host().setTarget(tiny);
    EXPECT_EQ(host().resize(instance, 1, 1), FF_SUCCESS);
    EXPECT_EQ(host().process(instance, one), FF_SUCCESS);
    EXPECT_EQ(host().resize(instance, 0, 0), FF_SUCCESS);
    EXPECT_EQ(host().process(instance, one), FF_SUCCESS);
    EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
}

TEST_F(PluginTest, AHostReadingFromAnotherFramebufferGetsBothBindingsBack) {
    // Hosts may keep a read framebuffer of their own bound while the plugin
    // draws into their draw framebuffer; every path of a frame (straight into
    // the host's framebuffer, through a reduced-size target, through debris)
    // and the creation of targets must hand both bindings back as found.
    vyrhost::HostFramebuffer fb(64, 36), readFrom(8, 8);
    host().setTarget(fb);
    host().setReadTarget(readFrom.fbo());
    void* instance = host().instantiate(64, 36);
    ASSERT_NE(instance, nullptr);
    vyrhost::InputTexture input(64, 36);
    input.upload(vyrtest::Disc(64, 36, 32, 18, 10));
    struct Setting {
        const char* name;
        float value;
    };
    for (Setting s : {Setting{"Render_Scale", 3}, Setting{"Motion_Mode", 1}, Setting{"Material", 1},
                      Setting{"Debris", 1}}) {
        EXPECT_EQ(host().setParam(instance, s.name, s.value), FF_SUCCESS) << s.name;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(host().process(instance, input), FF_SUCCESS) << s.name;
    }
    EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
}

TEST_F(PluginTest, ViewportsBeyondTheGlLimitsFailFramesCleanly) {
    vyrhost::HostFramebuffer fb(32, 32);
    host().setTarget(fb);
    vyrhost::InputTexture input(16, 16);
    // So tall that the 480-wide fields cannot be made: every frame fails,
    // draws nothing and leaves the host's state alone.
    void* tall = host().instantiate(1, 100000);
    ASSERT_NE(tall, nullptr);
    fb.clear(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(host().process(tall, input), FF_FAIL);
    EXPECT_EQ(fb.read().at(16, 16)[0], 64) << "nothing drawn";
    EXPECT_EQ(host().resize(tall, 32, 32), FF_SUCCESS);
    EXPECT_EQ(host().process(tall, input), FF_SUCCESS) << "a sane size renders again";
    EXPECT_EQ(host().deinstantiate(tall), FF_SUCCESS);

    // The widest viewport GL takes; the plugin renders at the Auto scale.
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    void* wide = host().instantiate(100000, 10);
    ASSERT_NE(wide, nullptr);
    host().setTarget(fb.fbo(), 0, 0, dims[0], 10);
    EXPECT_EQ(host().process(wide, input), FF_SUCCESS);
    host().setTarget(fb);
    EXPECT_EQ(host().deinstantiate(wide), FF_SUCCESS);
}

TEST_F(PluginTest, InstancesOnTwoContextsUsedAlternately) {
    vyrhost::GlContext* first = vyrtest::SharedContext();
    vyrhost::GlContext second;
    ASSERT_TRUE(second.ok()) << second.error();

    // Each context starts with its default framebuffer as the host's target.
    auto make = [&](vyrhost::GlContext* ctx) {
        ctx->makeCurrent();
        return host().instantiate(64, 36);
    };
    host().setTarget(0, 0, 0, 64, 36);
    void* a = make(first);
    vyrhost::HostFramebuffer fbA(64, 36);
    vyrhost::InputTexture inA(64, 36);
    inA.upload(vyrtest::Disc(64, 36, 32, 18, 12));
    host().setTarget(0, 0, 0, 64, 36);
    void* b = make(&second);
    vyrhost::HostFramebuffer fbB(64, 36);
    vyrhost::InputTexture inB(64, 36);
    inB.upload(vyrtest::Disc(64, 36, 32, 18, 12));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 4; ++i) {
        first->makeCurrent();
        host().setTarget(fbA);
        host().setParam(a, 24, 3.0f);  // reduced size: each context needs its own scratch target
        EXPECT_EQ(host().process(a, inA), FF_SUCCESS);
        EXPECT_GT(fbA.read().at(32, 18)[3], 0);
        second.makeCurrent();
        host().setTarget(fbB);
        host().setParam(b, 24, 3.0f);
        EXPECT_EQ(host().process(b, inB), FF_SUCCESS);
        EXPECT_GT(fbB.read().at(32, 18)[3], 0);
    }
    // Released on its own context; a new instance made on the other one.
    EXPECT_EQ(host().deinstantiate(b), FF_SUCCESS);
    first->makeCurrent();
    host().setTarget(fbA);
    EXPECT_EQ(host().deinstantiate(a), FF_SUCCESS);
    host().setTarget(fbB);  // the host binds its framebuffer of that context
    void* c = make(&second);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(host().process(c, inB), FF_SUCCESS);
    EXPECT_EQ(host().deinstantiate(c), FF_SUCCESS);
    first->makeCurrent();
}

TEST_F(PluginTest, ThousandCreateRenderReleaseCyclesLeaveNoGlObjects) {
    // A wide, flat viewport keeps the fields at their smallest (480 x 16) so a
    // thousand frames stay cheap on a software renderer.
    vyrhost::HostFramebuffer fb(160, 10);
    host().setTarget(fb);
    vyrhost::InputTexture input(16, 16);
    input.upload(vyrtest::Disc(16, 16, 8, 8, 5));
    // One instance stays throughout, as in a show where another clip keeps the
    // effect loaded: the cycles then share its programs instead of compiling.
    void* keeper = host().instantiate(160, 10);
    ASSERT_NE(keeper, nullptr);
    const auto before = LiveNames();
    for (int i = 0; i < 1000; ++i) {
        void* instance = host().instantiate(160, 10);
        ASSERT_NE(instance, nullptr) << "cycle " << i;
        host().setParam(instance, 24, float(i % 4));  // every render scale in turn
        ASSERT_EQ(host().process(instance, input), FF_SUCCESS) << "cycle " << i;
        ASSERT_EQ(host().deinstantiate(instance), FF_SUCCESS) << "cycle " << i;
    }
    const auto after = LiveNames();
    const char* kinds[] = {"programs", "textures", "framebuffers", "buffers", "vertex arrays"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(after[k], before[k]) << kinds[k];
    EXPECT_EQ(host().deinstantiate(keeper), FF_SUCCESS);
}

}  // namespace
