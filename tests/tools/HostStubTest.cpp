// The host's request wrappers against the stub effect, and the contract check
// wired into every call.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

#include "tools/host/HeadlessHost.h"
#include "tools/host/HostPlatform.h"
#include "tools/host/Performer.h"

using namespace vyrhost;

namespace {

// Puts one message on each line and gives "" for an empty list. Comparing the result with ""
// therefore prints the recorded violations when an expectation fails, where a check of empty()
// would only print false.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Each member needs the ones before it: the library and the framebuffer are made with a context in
// place, and the host is built from the library. Tests take a fresh set of all four, so recorded
// violations do not carry over.
class StubHost : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = std::make_unique<GlContext>();
        ASSERT_TRUE(context_->ok()) << context_->error();
        library_ = std::make_unique<PluginLibrary>(VYR_STUB_PLUGIN);
        ASSERT_TRUE(library_->ok()) << library_->error();
        host_ = std::make_unique<Host>(*library_);
        target_ = std::make_unique<HostFramebuffer>(160, 90);
        // The target is set before initialise so that the first checked call already has a
        // framebuffer to work with.
        host_->setTarget(*target_);
        ASSERT_EQ(host_->initialise(), FF_SUCCESS);
    }
    // gtest runs TearDown even when an ASSERT in SetUp returned early, so host_ may still be null
    // here. Deinitialising comes first, while library, context and framebuffer are alive. The
    // resets then go against the order of creation, with the context last because the framebuffer
    // is a GL object.
    void TearDown() override {
        if (host_) host_->deinitialise();
        target_.reset();
        host_.reset();
        library_.reset();
        context_.reset();
    }

    // Members are destroyed in reverse order of declaration, which gives the same order as the
    // resets in TearDown. Keep the context first.
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<PluginLibrary> library_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<HostFramebuffer> target_;
};

}  // namespace

TEST(PluginLibrary, ExplainsAMissingFile) {
    PluginLibrary lib("/nonexistent/dir/Nothing.so");
    EXPECT_FALSE(lib.ok());
    EXPECT_NE(lib.error().find("/nonexistent/dir/Nothing.so"), std::string::npos) << lib.error();
    EXPECT_EQ(lib.plugMain(), nullptr);
}

TEST(PluginLibrary, ExplainsALibraryThatIsNoPlugin) {
    // The C library loads by its bare name but has no plugMain, so this gets past loading and
    // fails at the symbol lookup.
    PluginLibrary lib("libc.so.6");
    EXPECT_FALSE(lib.ok());
    EXPECT_NE(lib.error().find("plugMain"), std::string::npos) << lib.error();
}

TEST(PluginLibrary, FindsBothEntryPoints) {
    PluginLibrary lib(VYR_STUB_PLUGIN);
    ASSERT_TRUE(lib.ok()) << lib.error();
    EXPECT_NE(lib.plugMain(), nullptr);
    EXPECT_NE(lib.setLogCallback(), nullptr);
}

TEST(PluginLibrary, DefaultPathFollowsTheEnvironment) {
    platform::SetEnvironment("VYR_PLUGIN", "/some/where/Plugin.so");
    EXPECT_EQ(DefaultPluginPath(), "/some/where/Plugin.so");
    // An empty value counts as unset and falls back to a default that is not empty. The changed
    // result also shows that the variable is read again on each call. The empty value stays in
    // place for tests that run later in this process.
    platform::SetEnvironment("VYR_PLUGIN", "");
    EXPECT_NE(DefaultPluginPath(), "/some/where/Plugin.so");
    EXPECT_FALSE(DefaultPluginPath().empty());
}

TEST(HostWithoutContext, ReportsCallsMadeWithoutAContext) {
    // The expectations below hold only if no context is current, so one left over by an earlier
    // test must stop this one here.
    ASSERT_FALSE(platform::HasCurrentGlContext());
    PluginLibrary lib(VYR_STUB_PLUGIN);
    ASSERT_TRUE(lib.ok()) << lib.error();
    Host host(lib);
    // The stub still answers with its count. A violation is recorded beside the result and does
    // not replace it.
    EXPECT_EQ(host.paramCount(), 5u);
    ASSERT_EQ(host.violations().size(), 1u);
    EXPECT_NE(host.violations()[0].find("code 4: no OpenGL context"), std::string::npos) << host.violations()[0];
    host.clearViolations();
    // The same kind of call without a context now leaves no message, because checking is off.
    host.setChecking(false);
    EXPECT_EQ(host.paramName(0), "Amount");
    EXPECT_TRUE(host.violations().empty());
}

TEST_F(StubHost, AnswersParameterQueries) {
    Host& h = *host_;
    EXPECT_EQ(h.paramCount(), 5u);
    EXPECT_EQ(h.paramName(0), "Amount");
    // Lookups that find nothing give an empty string for an index and -1 for a name, and neither
    // counts as a violation.
    EXPECT_EQ(h.paramName(99), "");
    EXPECT_EQ(h.paramIndex("Palette"), 1);
    EXPECT_EQ(h.paramIndex("Render_Scale"), 4);
    EXPECT_EQ(h.paramIndex("Nope"), -1);
    EXPECT_EQ(h.paramType(1), FF_TYPE_OPTION);
    EXPECT_FLOAT_EQ(h.paramDefault(0), 1.f);
    EXPECT_EQ(h.paramDisplayName(4), "Render Scale");
    EXPECT_EQ(h.elementCount(1), 3u);
    EXPECT_EQ(h.elementName(1, 2), "Gold");
    // Three entries have the indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(h.elementName(1, 3), "");
    EXPECT_FLOAT_EQ(h.elementValue(1, 2), 2.f);
    // The option's range covers its entry values: Blue 0, Red 1 and Gold 2 give 0 to 2.
    const RangeStruct r = h.paramRange(1);
    EXPECT_FLOAT_EQ(r.min, 0.f);
    EXPECT_FLOAT_EQ(r.max, 2.f);
    EXPECT_EQ(Joined(h.violations()), "");
}

TEST_F(StubHost, InstanceTakesParametersTimeAndBeat) {
    Host& h = *host_;
    void* inst = h.instantiate(160, 90);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(h.setParam(inst, 0, 0.25f), FF_SUCCESS);
    EXPECT_FLOAT_EQ(h.getParam(inst, 0), 0.25f);
    EXPECT_EQ(h.displayText(inst, 0), "0.25");
    // An option is set by its entry's value. The display text then shows the entry's name, while
    // parameter 0 above shows its number.
    EXPECT_EQ(h.setParam(inst, 1, 2.f), FF_SUCCESS);
    EXPECT_EQ(h.displayText(inst, 1), "Gold");
    EXPECT_EQ(h.setParamText(inst, 3, "hello"), FF_SUCCESS);
    EXPECT_EQ(h.displayText(inst, 3), "hello");
    EXPECT_EQ(h.setTime(inst, 1.5), FF_SUCCESS);
    EXPECT_EQ(h.setBeat(inst, 128.f, 0.5f), FF_SUCCESS);
    EXPECT_EQ(h.resize(inst, 160, 90), FF_SUCCESS);
    EXPECT_EQ(h.deinstantiate(inst), FF_SUCCESS);
    EXPECT_EQ(Joined(h.violations()), "");
}

TEST_F(StubHost, FailedInstantiationGivesNull) {
    // A refused size comes back as a null pointer, so callers test the pointer and get no status
    // code.
    EXPECT_EQ(host_->instantiate(0, 0), nullptr);
}

TEST_F(StubHost, ProcessDrawsIntoTheHostFramebuffer) {
    Host& h = *host_;
    void* inst = h.instantiate(160, 90);
    ASSERT_NE(inst, nullptr);
    const Image picture = RenderPerformer(160, 90, 0.4);
    // Allocated larger than the picture, as some hosts do.
    InputTexture input(160, 90, 256, 128);
    input.upload(picture);
    // Starting from transparent means that any colour found afterwards was drawn by process.
    target_->clear(0.f, 0.f, 0.f, 0.f);
    ASSERT_EQ(h.process(inst, input), FF_SUCCESS);
    // Byte equality needs the 160x90 picture to fill the target. Drawing the whole 256x128 texture
    // would shrink the picture and bring in the padding.
    EXPECT_EQ(target_->read().rgba, picture.rgba);
    const std::vector<float> f = target_->readFloat();
    ASSERT_EQ(f.size(), picture.rgba.size());
    // Floats follow the same layout as the image, four per pixel with rows in the same order: row
    // 45, column 80, alpha is index (45 * 160 + 80) * 4 + 3 = 29123. The tolerance is about a
    // quarter of one 8-bit step.
    EXPECT_NEAR(f[(45 * 160 + 80) * 4 + 3], picture.at(80, 45)[3] / 255.f, 1e-3);
    EXPECT_EQ(h.deinstantiate(inst), FF_SUCCESS);
    EXPECT_EQ(Joined(h.violations()), "");
}

TEST_F(StubHost, ContractViolationsAreCollectedPerCall) {
    Host& h = *host_;
    void* inst = h.instantiate(160, 90);
    ASSERT_NE(inst, nullptr);
    InputTexture input(160, 90);
    ASSERT_EQ(h.setParam(inst, 2, 1.f), FF_SUCCESS);  // "Leak": leaves blending on
    ASSERT_EQ(h.process(inst, input), FF_SUCCESS);
    // Both calls returned FF_SUCCESS, so the leak shows up in the violations alone. A count of one
    // also shows that setParam added none.
    ASSERT_EQ(h.violations().size(), 1u) << Joined(h.violations());
    EXPECT_EQ(h.violations()[0], "code 17: GL_BLEND left enabled");
    h.clearViolations();
    // The leaked blend state lives in the GL context and outlasts the call. It is switched off by
    // hand so that the next process call is judged on its own.
    glDisable(GL_BLEND);
    ASSERT_EQ(h.setParam(inst, 2, 0.f), FF_SUCCESS);
    ASSERT_EQ(h.process(inst, input), FF_SUCCESS);
    EXPECT_EQ(Joined(h.violations()), "");
    h.deinstantiate(inst);
}

TEST_F(StubHost, TheHostRebindsItsTargetBeforeEachCall) {
    Host& h = *host_;
    // Framebuffer and viewport are put wrong on purpose. A plain query, which draws nothing, must
    // be enough to bring the target back.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(1, 2, 3, 4);
    EXPECT_EQ(h.paramCount(), 5u);
    GLint fbo = 0, vp[4];
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(GLuint(fbo), target_->fbo());
    EXPECT_EQ(vp[2], 160);
    EXPECT_EQ(vp[3], 90);
    EXPECT_EQ(Joined(h.violations()), "");
}
