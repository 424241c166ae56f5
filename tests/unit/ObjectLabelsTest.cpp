// Every program, texture and framebuffer the plugin makes carries a name
// (where the driver offers KHR_debug): a GPU debugger shows what each is,
// and the benchmarks tell the passes apart by them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/InProcessRig.h"
#include "support/Pictures.h"

namespace {

struct Kind {
    GLenum identifier;
    GLboolean (*is)(GLuint);
    const char* name;
};

std::string LabelOf(GLenum identifier, GLuint name) {
    char label[128] = {0};
    GLsizei length = 0;
    glGetObjectLabel(identifier, name, sizeof label, &length, label);
    return std::string(label, size_t(length));
}

TEST(ObjectLabels, EveryProgramTextureAndFramebufferOfAFrameIsNamed) {
    VYR_REQUIRE_GL();
    if (!(GLEW_KHR_debug || GLEW_VERSION_4_3)) GTEST_SKIP() << "the driver offers no object labels";
    const Kind kinds[] = {{GL_PROGRAM, glIsProgram, "program"},
                          {GL_TEXTURE, glIsTexture, "texture"},
                          {GL_FRAMEBUFFER, glIsFramebuffer, "framebuffer"}};
    // What the host and the test context hold already is not the plugin's.
    std::set<std::pair<GLenum, GLuint>> before;
    const int w = 160, h = 90;
    vyrhost::InputTexture input(w, h);
    input.upload(vyrtest::Disc(w, h, 80.0f, 45.0f, 30.0f, 2.0f));
    auto scan = [&](auto visit) {
        for (const Kind& k : kinds)
            for (GLuint n = 1; n < 4096; ++n)
                if (k.is(n)) visit(k, n);
    };
    {
        vyrtest::InProcessRig rig(w, h);
        ASSERT_TRUE(rig.ok());
        // Every path of a frame at least once, so every target is made.
        for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{
                 {"Studio_3D", 0.0f}, {"Motion_Mode", 1.0f}, {"Render_Scale", 3.0f}, {"Material", 2.0f}, {"Debris", 1.0f}})
            rig.Set(name, value);
        ASSERT_EQ(rig.Frame(input, 0.0), FF_SUCCESS);
        ASSERT_EQ(rig.Frame(input, 1.0 / 60.0), FF_SUCCESS);
        rig.Set("Material", 0.0f);
        rig.Set("Render_Scale", 0.0f);
        ASSERT_EQ(rig.Frame(input, 2.0 / 60.0), FF_SUCCESS);
        // The host's own objects: its framebuffer and its input.
        const std::set<GLuint> hostTextures = {input.glName()};
        int unnamed = 0;
        scan([&](const Kind& k, GLuint n) {
            if (k.identifier == GL_TEXTURE && hostTextures.count(n)) return;
            if (k.identifier == GL_FRAMEBUFFER && n == rig.output().fbo()) return;
            const std::string label = LabelOf(k.identifier, n);
            if (label.rfind("vyr ", 0) == 0) return;
            // The output framebuffer's own texture belongs to the host too.
            if (k.identifier == GL_TEXTURE && label.empty()) {
                GLint attached = 0;
                glBindFramebuffer(GL_FRAMEBUFFER, rig.output().fbo());
                glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                if (GLuint(attached) == n) return;
            }
            ADD_FAILURE() << k.name << " " << n << " has no name of the plugin's (\"" << label << "\")";
            ++unnamed;
        });
        EXPECT_EQ(unnamed, 0);
    }
}

}  // namespace
