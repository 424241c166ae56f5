/*
 * Tests the headless host itself: its GL contexts, its input textures and framebuffers, and above
 * all CheckDefaultState, which lists GL state that differs from what a host expects. The fixture
 * prepares a context in the expected state, and the tests then compare the check's lines with an
 * empty text or with known leftovers. Each test that disturbs the state must put it back in the
 * right order, because a single forgotten binding shows up as an extra line in the next check.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tools/host/HeadlessHost.h"

using namespace vyrhost;

namespace {

// An empty list gives "", so comparing the result with "" both asserts that nothing was reported
// and prints the offending lines when something was.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Builds the smallest program that can be put in use; the caller owns it and must delete it.
GLuint MakeProgram() {
    const char* vs = "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fs = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader that is still attached is only marked for deletion here. It goes away with the
    // program, so glDeleteProgram is all the caller needs.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// A context handed over the way a host hands it to a plugin: its framebuffer
// bound and the viewport set.
class DefaultState : public ::testing::Test {
protected:
    // The context comes first because the framebuffer needs a current one. When the assertion
    // fails, the test body is skipped but TearDown still runs, where resetting the empty target_
    // does nothing.
    void SetUp() override {
        context_ = std::make_unique<GlContext>();
        ASSERT_TRUE(context_->ok()) << context_->error();
        target_ = std::make_unique<HostFramebuffer>(160, 90);
        // Binding and viewport must match what check() passes on, target_'s framebuffer and
        // viewport_, or every test would start with reported differences.
        glBindFramebuffer(GL_FRAMEBUFFER, target_->fbo());
        glViewport(0, 0, 160, 90);
    }
    void TearDown() override {
        // The framebuffer goes first, while its context still exists.
        target_.reset();
        context_.reset();
    }
    std::vector<std::string> check() const { return CheckDefaultState(target_->fbo(), viewport_); }

    std::unique_ptr<GlContext> context_;
    std::unique_ptr<HostFramebuffer> target_;
    const int viewport_[4] = {0, 0, 160, 90};
};

}  // namespace

TEST(GlContext, IsACoreContextOfAtLeast41) {
    GlContext ctx;
    ASSERT_TRUE(ctx.ok()) << ctx.error();
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // The minor version counts only when the major is exactly 4: 4.1 and 5.0 pass, 4.0 and 3.3 do
    // not.
    EXPECT_TRUE(major > 4 || (major == 4 && minor >= 1)) << major << "." << minor;
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_NE(ctx.handle(), nullptr);
}

TEST(GlContext, TwoContextsCanBeUsedInTurnAndOneOutlivesTheOther) {
    auto a = std::make_unique<GlContext>();
    ASSERT_TRUE(a->ok()) << a->error();
    auto b = std::make_unique<GlContext>();
    ASSERT_TRUE(b->ok()) << b->error();
    const int vp[4] = {0, 0, 16, 16};

    ASSERT_TRUE(a->makeCurrent());
    // Framebuffer objects are not shared between contexts, so fa has to be created, used and
    // destroyed with a current. Declared after a, it is also destroyed before it.
    HostFramebuffer fa(16, 16);
    {
        ASSERT_TRUE(b->makeCurrent());
        // The inner scope ends fb's life while b is still alive and current, ahead of the reset
        // below.
        HostFramebuffer fb(16, 16);
        fb.clear(0.f, 1.f, 0.f, 1.f);
        EXPECT_EQ(fb.read().at(3, 3)[1], 255);
        glViewport(0, 0, 16, 16);
        // No framebuffer was bound by the test in this context, so 0 is the expected one; a helper
        // that left fb bound would be reported.
        EXPECT_EQ(Joined(CheckDefaultState(0, vp)), "");
    }
    b.reset();  // destroys the current context; a must carry on

    // Destroying b left no context current, so a has to be selected again before any GL call.
    ASSERT_TRUE(a->makeCurrent());
    fa.clear(1.f, 0.f, 0.f, 1.f);
    const Image img = fa.read();
    EXPECT_EQ(img.at(5, 5)[0], 255);
    EXPECT_EQ(img.at(5, 5)[1], 0);
    glViewport(0, 0, 16, 16);
    EXPECT_EQ(Joined(CheckDefaultState(0, vp)), "");
}

TEST_F(DefaultState, CleanContextReportsNothing) { EXPECT_EQ(Joined(check()), ""); }

TEST_F(DefaultState, HostHelpersLeaveNoTrace) {
    InputTexture tex(40, 30, 64, 32);
    Image img;
    img.width = 40;
    img.height = 30;
    img.rgba.assign(40 * 30 * 4, 200);
    tex.upload(img);
    target_->clear(0.1f, 0.2f, 0.3f, 0.4f);
    (void)target_->read();
    (void)target_->readFloat();
    // Created and cleared while target_ is the bound framebuffer. The check below expects target_
    // to be bound still, so it also covers the helpers' handling of the previous binding.
    HostFramebuffer other(8, 8);
    other.clear(1.f, 1.f, 1.f, 1.f);
    EXPECT_EQ(Joined(check()), "");
    // The clear colour is queried directly. Zero is GL's initial value, so it shows that neither
    // the 0.1 to 0.4 clear nor the white one left its colour behind.
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.f);
    EXPECT_EQ(clear[3], 0.f);
}

TEST_F(DefaultState, InputTextureKeepsThePictureInTheLowerLeftCorner) {
    // A 4x2 picture in an 8x4 allocation, so the picture's size and the hardware size differ on
    // both axes and a mix-up of the two cannot pass.
    InputTexture tex(4, 2, 8, 4);
    const FFGLTextureStruct rec = tex.record();
    EXPECT_EQ(rec.Width, 4u);
    EXPECT_EQ(rec.Height, 2u);
    EXPECT_EQ(rec.HardwareWidth, 8u);
    EXPECT_EQ(rec.HardwareHeight, 4u);
    EXPECT_EQ(rec.Handle, tex.glName());
    Image img;
    img.width = 4;
    img.height = 2;
    img.rgba.assign(4 * 2 * 4, 255);
    tex.upload(img);

    // Read the whole allocation back through a framebuffer.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.glName(), 0);
    // Filled with 7, which is neither of the expected values, so a read that wrote nothing fails
    // the zeros as well as the 255s.
    std::vector<uint8_t> px(8 * 4 * 4, 7);
    glReadPixels(0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Rebinds target_ for drawing and reading before fbo is deleted; deleting a bound framebuffer
    // would drop the read binding to 0, and the final check would report it.
    glBindFramebuffer(GL_FRAMEBUFFER, target_->fbo());
    glDeleteFramebuffers(1, &fbo);
    // Rows are 8 texels wide, the allocation's width and not the picture's: (3, 1) is texel 11,
    // alpha byte 47.
    auto alpha = [&](int x, int y) { return px[(size_t(y) * 8 + x) * 4 + 3]; };
    // The first two points are opposite corners of the picture; the other three lie just right of
    // it, just above it and in the far corner of the allocation.
    EXPECT_EQ(alpha(0, 0), 255);
    EXPECT_EQ(alpha(3, 1), 255);
    EXPECT_EQ(alpha(4, 0), 0);
    EXPECT_EQ(alpha(0, 2), 0);
    EXPECT_EQ(alpha(7, 3), 0);
    EXPECT_EQ(Joined(check()), "");
}

// One way to disturb the state and its undo. The object slot carries a GL name from breakIt to
// fixIt; cases that create nothing ignore it.
struct Breakage {
    const char* name;
    const char* expected;  // part of the line the check must write
    std::function<void(GLuint& object)> breakIt;
    std::function<void(GLuint& object)> fixIt;
    size_t lines = 1;  // how many lines the check writes for it
};

// Breaks one thing at a time, so that both the wording and the number of lines can be pinned to a
// single cause.
TEST_F(DefaultState, ReportsEveryKindOfLeftoverState) {
    const GLuint hostFbo = target_->fbo();
    // Some calls change several values at once: glBlendFunc sets source and destination factors
    // for RGB and alpha, hence 4 lines, and binding GL_FRAMEBUFFER sets the draw and read
    // bindings, hence 2.
    const std::vector<Breakage> cases = {
        {"blend", "GL_BLEND left enabled", [](GLuint&) { glEnable(GL_BLEND); }, [](GLuint&) { glDisable(GL_BLEND); }},
        {"blend factors", "blend source factor (RGB) left at GL_SRC_ALPHA",
         [](GLuint&) { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, [](GLuint&) { glBlendFunc(GL_ONE, GL_ZERO); },
         4},
        {"blend equation", "blend equation (alpha) left at GL_MAX",
         [](GLuint&) { glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX); }, [](GLuint&) { glBlendEquation(GL_FUNC_ADD); }},
        {"texture on unit 5", "left bound to GL_TEXTURE_2D on unit 5",
         [](GLuint& t) {
             glGenTextures(1, &t);
             glActiveTexture(GL_TEXTURE5);
             glBindTexture(GL_TEXTURE_2D, t);
             // Back to unit 0, or the active unit would add a second line to this case.
             glActiveTexture(GL_TEXTURE0);
         },
         [](GLuint& t) {
             // glBindTexture acts on the active unit, so unit 5 must be selected again to clear
             // its binding.
             glActiveTexture(GL_TEXTURE5);
             glBindTexture(GL_TEXTURE_2D, 0);
             glActiveTexture(GL_TEXTURE0);
             glDeleteTextures(1, &t);
         }},
        {"cube map", "left bound to GL_TEXTURE_CUBE_MAP on unit 0",
         [](GLuint& t) {
             glGenTextures(1, &t);
             glBindTexture(GL_TEXTURE_CUBE_MAP, t);
         },
         [](GLuint& t) {
             glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
             glDeleteTextures(1, &t);
         }},
        {"sampler", "left bound on unit 2",
         [](GLuint& s) {
             glGenSamplers(1, &s);
             // Samplers are bound by unit number, so the active unit does not matter here.
             glBindSampler(2, s);
         },
         [](GLuint& s) {
             glBindSampler(2, 0);
             glDeleteSamplers(1, &s);
         }},
        {"active unit", "active texture unit left at GL_TEXTURE3", [](GLuint&) { glActiveTexture(GL_TEXTURE3); },
         [](GLuint&) { glActiveTexture(GL_TEXTURE0); }},
        {"program", "left in use",
         [](GLuint& p) {
             p = MakeProgram();
             glUseProgram(p);
         },
         [](GLuint& p) {
             glUseProgram(0);
             glDeleteProgram(p);
         }},
        {"vertex array", "vertex array",
         [](GLuint& v) {
             glGenVertexArrays(1, &v);
             glBindVertexArray(v);
         },
         [](GLuint& v) {
             glBindVertexArray(0);
             glDeleteVertexArrays(1, &v);
         }},
        {"array buffer", "left bound to GL_ARRAY_BUFFER",
         [](GLuint& b) {
             glGenBuffers(1, &b);
             glBindBuffer(GL_ARRAY_BUFFER, b);
         },
         [](GLuint& b) {
             glBindBuffer(GL_ARRAY_BUFFER, 0);
             glDeleteBuffers(1, &b);
         }},
        {"uniform buffer", "left bound to GL_UNIFORM_BUFFER",
         [](GLuint& b) {
             glGenBuffers(1, &b);
             // Sets the general binding point only; the indexed uniform buffer bindings stay
             // untouched.
             glBindBuffer(GL_UNIFORM_BUFFER, b);
         },
         [](GLuint& b) {
             glBindBuffer(GL_UNIFORM_BUFFER, 0);
             glDeleteBuffers(1, &b);
         }},
        {"pixel unpack buffer", "left bound to GL_PIXEL_UNPACK_BUFFER",
         [](GLuint& b) {
             glGenBuffers(1, &b);
             // While such a buffer is bound, GL reads the data pointer of a texture upload as an
             // offset into it.
             glBindBuffer(GL_PIXEL_UNPACK_BUFFER, b);
         },
         [](GLuint& b) {
             glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
             glDeleteBuffers(1, &b);
         }},
        {"cull face", "GL_CULL_FACE left enabled", [](GLuint&) { glEnable(GL_CULL_FACE); },
         [](GLuint&) { glDisable(GL_CULL_FACE); }},
        {"front face", "front face left at GL_CW", [](GLuint&) { glFrontFace(GL_CW); }, [](GLuint&) { glFrontFace(GL_CCW); }},
        {"polygon mode", "polygon mode left at GL_LINE", [](GLuint&) { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
         [](GLuint&) { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }},
        {"depth test", "GL_DEPTH_TEST left enabled", [](GLuint&) { glEnable(GL_DEPTH_TEST); },
         [](GLuint&) { glDisable(GL_DEPTH_TEST); }},
        {"scissor", "GL_SCISSOR_TEST left enabled", [](GLuint&) { glEnable(GL_SCISSOR_TEST); },
         [](GLuint&) { glDisable(GL_SCISSOR_TEST); }},
        {"stencil", "GL_STENCIL_TEST left enabled", [](GLuint&) { glEnable(GL_STENCIL_TEST); },
         [](GLuint&) { glDisable(GL_STENCIL_TEST); }},
        {"srgb", "GL_FRAMEBUFFER_SRGB left enabled", [](GLuint&) { glEnable(GL_FRAMEBUFFER_SRGB); },
         [](GLuint&) { glDisable(GL_FRAMEBUFFER_SRGB); }},
        {"colour mask", "colour write mask left at 1110",
         [](GLuint&) { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); },
         [](GLuint&) { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }},
        {"framebuffer", "draw framebuffer 0 bound", [](GLuint&) { glBindFramebuffer(GL_FRAMEBUFFER, 0); },
         [hostFbo](GLuint&) { glBindFramebuffer(GL_FRAMEBUFFER, hostFbo); }, 2},
        {"read framebuffer", "read framebuffer 0 bound", [](GLuint&) { glBindFramebuffer(GL_READ_FRAMEBUFFER, 0); },
         [hostFbo](GLuint&) { glBindFramebuffer(GL_READ_FRAMEBUFFER, hostFbo); }},
        {"viewport", "viewport left at 0,0 80x45 (expected 0,0 160x90)", [](GLuint&) { glViewport(0, 0, 80, 45); },
         [](GLuint&) { glViewport(0, 0, 160, 90); }},
        {"gl error", "GL_INVALID_ENUM", [](GLuint&) { glEnable(0x1234); }, [](GLuint&) {}},
    };
    for (const Breakage& c : cases) {
        SCOPED_TRACE(c.name);
        GLuint object = 0;
        c.breakIt(object);
        const std::vector<std::string> lines = check();
        const std::string text = Joined(lines);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // The exact count catches side effects that the text search alone would let through.
        EXPECT_EQ(lines.size(), c.lines) << text;
        c.fixIt(object);
        // Confirms the undo, so the next case starts from the default state. The GL error case
        // needs none: reading the error with glGetError clears it.
        EXPECT_EQ(Joined(check()), "");
    }
}

TEST_F(DefaultState, TheCheckChangesNothing) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, tex);
    glActiveTexture(GL_TEXTURE3);
    glEnable(GL_BLEND);

    const std::vector<std::string> lines = check();
    // One line each for the texture on unit 5, the active unit 3 and blending.
    EXPECT_EQ(lines.size(), 3u) << Joined(lines);

    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    // The binding query answers for the active unit only, so the active unit is tested first and
    // then switched to 5.
    glActiveTexture(GL_TEXTURE5);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), tex);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Reported once, then gone: the same lines again on a second look.
    glActiveTexture(GL_TEXTURE3);
    // Unit 3 had to be active again for this, because the query above moved to unit 5 and the line
    // about the active unit would have differed.
    EXPECT_EQ(Joined(check()), Joined(lines));

    // The texture is unbound on its own unit before unit 0 is restored; the other order would
    // clear unit 0 instead.
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &tex);
    glDisable(GL_BLEND);
    EXPECT_EQ(Joined(check()), "");
}
