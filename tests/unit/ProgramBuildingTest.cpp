// Programs built in two steps: started without waiting, polled without
// blocking while the driver builds them in the background, waited for only
// where the caller chooses to. The driver here finishes every build before
// answering, so the background is played by the hold seam: a held program
// answers "building" to a number of polls, as a driver still compiling would.
#include <gtest/gtest.h>

#include <string>

#include "platform/gl/ProgramRegistry.h"
#include "platform/gl/Shader.h"
#include "support/GlTestEnv.h"
#include "vyr_glsl/pass_vertex.h"

namespace {

const char* kRed =
    "#version 410 core\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vec4( 1.0, 0.0, 0.0, 1.0 ); }\n";
const char* kBroken =
    "#version 410 core\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = undeclared; }\n";

class ProgramBuilding : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
    void TearDown() override {
        vyr::gl::HoldProgramsForTesting(0);
        vyr::gl::IgnoreParallelCompileForTesting(false);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // A text of its own per case, so that no case shares another's program.
    static std::string Unique(const char* text, const char* tag) { return std::string(text) + "// " + tag + "\n"; }
};

TEST_F(ProgramBuilding, AHeldProgramIsBuildingUntilItsPollsAreUsedAndWaitingEndsItAtOnce) {
    if (!vyr::gl::ParallelCompileInUse()) GTEST_SKIP() << "the driver offers no background compilation";
    const size_t before = vyr::gl::RegisteredProgramCount();
    vyr::gl::HoldProgramsForTesting(3);
    vyr::gl::Shader polled, waited, shared;
    ASSERT_TRUE(polled.Start(kGlsl_pass_vertex, Unique(kRed, "polled")));
    ASSERT_TRUE(waited.Start(kGlsl_pass_vertex, Unique(kRed, "waited")));
    vyr::gl::HoldProgramsForTesting(0);

    // Start used one poll of three.
    EXPECT_TRUE(polled.IsBuilding());
    EXPECT_FALSE(polled.IsReady());
    EXPECT_FALSE(polled.Poll());
    EXPECT_FALSE(polled.Poll());
    EXPECT_TRUE(polled.IsBuilding());
    // A second user of the same texts shares the program and where it stands.
    ASSERT_TRUE(shared.Start(kGlsl_pass_vertex, Unique(kRed, "polled")));
    EXPECT_EQ(shared.GetGLID(), polled.GetGLID());
    EXPECT_TRUE(polled.Poll());
    EXPECT_TRUE(polled.IsReady());
    EXPECT_FALSE(polled.IsBuilding());
    EXPECT_TRUE(shared.Poll()) << "the shared program is complete for every user";

    EXPECT_TRUE(waited.IsBuilding());
    EXPECT_TRUE(waited.Wait()) << "waiting does not count polls";
    EXPECT_TRUE(waited.IsReady());

    polled.FreeGLResources();
    shared.FreeGLResources();
    waited.FreeGLResources();
    EXPECT_EQ(vyr::gl::RegisteredProgramCount(), before);
}

TEST_F(ProgramBuilding, AFailureFoundByAPollIsReportedOnceAndKeepsTheProgramOffUntilFreed) {
    const size_t before = vyr::gl::RegisteredProgramCount();
    struct Case {
        const char* name;
        bool ignoreParallel;
        int hold;
    };
    for (const Case& c : {Case{"parallel, held", false, 2}, Case{"no parallel compilation", true, 0}}) {
        SCOPED_TRACE(c.name);
        vyr::gl::IgnoreParallelCompileForTesting(c.ignoreParallel);
        vyr::gl::HoldProgramsForTesting(c.hold);
        vyr::gl::Shader broken;
        broken.Start(kGlsl_pass_vertex, Unique(kBroken, c.name));
        vyr::gl::HoldProgramsForTesting(0);
        for (int poll = 0; poll < 4 && broken.IsBuilding(); ++poll) EXPECT_FALSE(broken.Poll());
        EXPECT_FALSE(broken.IsBuilding());
        EXPECT_FALSE(broken.IsReady());
        EXPECT_TRUE(broken.Failed());
        EXPECT_EQ(broken.GetGLID(), 0u) << "nothing half-built is kept";
        EXPECT_FALSE(broken.Poll());
        EXPECT_FALSE(broken.Wait());
        EXPECT_EQ(vyr::gl::RegisteredProgramCount(), before);
        broken.FreeGLResources();
        EXPECT_FALSE(broken.Failed()) << "a new start may try again";
    }
}

TEST_F(ProgramBuilding, WithoutBackgroundCompilationAStartedProgramIsReadyAtOnce) {
    vyr::gl::IgnoreParallelCompileForTesting(true);
    vyr::gl::HoldProgramsForTesting(5);  // no background: nothing to hold
    EXPECT_FALSE(vyr::gl::ParallelCompileInUse());
    vyr::gl::Shader shader;
    ASSERT_TRUE(shader.Start(kGlsl_pass_vertex, Unique(kRed, "at once")));
    EXPECT_TRUE(shader.IsReady());
    EXPECT_FALSE(shader.IsBuilding());
    shader.FreeGLResources();
}

TEST_F(ProgramBuilding, TheScopeSwitchesBackgroundCompilationOnAndGivesTheHostsSettingBack) {
    if (!vyr::gl::ParallelCompileInUse()) GTEST_SKIP() << "the driver offers no background compilation";
    auto threads = [] {
        GLint n = -1;
        glGetIntegerv(GL_MAX_SHADER_COMPILER_THREADS_KHR, &n);
        return n;
    };
    const GLint initial = threads();
    // A host that switched it off for itself.
    glMaxShaderCompilerThreadsKHR(0);
    {
        const vyr::gl::ParallelCompileScope scope;
        EXPECT_NE(threads(), 0);
    }
    EXPECT_EQ(threads(), 0);
    // A host that left it on: left alone.
    glMaxShaderCompilerThreadsKHR(2);
    {
        const vyr::gl::ParallelCompileScope scope;
        EXPECT_EQ(threads(), 2);
    }
    EXPECT_EQ(threads(), 2);
    glMaxShaderCompilerThreadsKHR(GLuint(initial));
}

}  // namespace
