// The uniform bookkeeping of a program object: locations looked up once, and
// sampler units uploaded only when they change.
#include <gtest/gtest.h>

#include "platform/gl/Shader.h"
#include "plugin/FrameClock.h"
#include "support/GlTestEnv.h"
#include "support/InProcessRig.h"
#include "vyr_glsl/pass_vertex.h"

namespace {

const char* kTwoSamplers =
    "#version 410 core\n"
    "uniform sampler2D a;\n"
    "uniform sampler2D b;\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = texture( a, uv ) + texture( b, uv ); }\n";

GLint UnitOf(const vyr::gl::Shader& shader, const char* name) {
    GLint unit = -1;
    glGetUniformiv(shader.GetGLID(), glGetUniformLocation(shader.GetGLID(), name), &unit);
    return unit;
}

TEST(ShaderUniforms, SamplerUnitsAreSentOnlyWhenTheyChange) {
    VYR_REQUIRE_GL();
    vyr::gl::Shader shader;
    ASSERT_TRUE(shader.Compile(kGlsl_pass_vertex, kTwoSamplers));
    glUseProgram(shader.GetGLID());
    shader.SetSampler("a", 3);
    shader.SetSampler("b", 4);
    EXPECT_EQ(UnitOf(shader, "a"), 3);
    EXPECT_EQ(UnitOf(shader, "b"), 4);
    EXPECT_EQ(shader.LookupCount(), 2u);

    // Behind the cache's back: the same unit again is not sent, so the value
    // set directly stays; a different unit is.
    glUniform1i(shader.Location("a"), 7);
    shader.SetSampler("a", 3);
    EXPECT_EQ(UnitOf(shader, "a"), 7);
    shader.SetSampler("a", 5);
    EXPECT_EQ(UnitOf(shader, "a"), 5);
    EXPECT_EQ(shader.LookupCount(), 2u) << "each name is looked up once";

    // A new link starts from the program's defaults, so the units are sent again.
    ASSERT_TRUE(shader.Compile(kGlsl_pass_vertex, std::string(kTwoSamplers) + "// relinked\n"));
    glUseProgram(shader.GetGLID());
    shader.SetSampler("a", 5);
    EXPECT_EQ(UnitOf(shader, "a"), 5);
    glUseProgram(0);
    shader.FreeGLResources();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

int64_t g_now = 0;
int64_t Now() { return g_now; }

TEST(ShaderUniforms, TimeOfAnInstanceRunningForWeeksKeepsCounting) {
    // Installations run for weeks: the normal clock's time reaches the
    // effect unbounded (12 days is past any bound a uniform guard would set).
    VYR_REQUIRE_GL();
    vyr::FrameClock::SetDemoClockForTesting(0);
    vyr::FrameClock::SetNowForTesting(&Now);
    struct Reset {
        ~Reset() {
            vyr::FrameClock::SetNowForTesting(nullptr);
            vyr::FrameClock::SetDemoClockForTesting(-1);
        }
    } reset;
    g_now = 0;
    vyrtest::InProcessRig rig(32, 18);
    ASSERT_TRUE(rig.ok());
    vyrhost::InputTexture input(8, 8);
    for (double days : {1.0, 12.0, 30.0}) {
        g_now = int64_t(days * 86400.0) * 1'000'000'000;
        ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
        const GLuint program = rig.fx().FrameProgram().GetGLID();  // the program that drew the frame
        GLfloat time = 0.0f;
        glGetUniformfv(program, glGetUniformLocation(program, "time"), &time);
        EXPECT_FLOAT_EQ(time, float(days * 86400.0)) << days << " days";
    }
}

}  // namespace
