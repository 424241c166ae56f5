#include "fx/pipeline/PassKit.h"

#include "platform/gl/TextureBinding.h"

namespace vyr {

PassScope::PassScope(GLuint fbo, int width, int height, gl::Shader& program, const gl::ScreenQuad& quad,
                     GLuint restoreFbo)
    : program_(program), quad_(quad), restoreFbo_(restoreFbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glUseProgram(program.GetGLID());
}

PassScope::~PassScope() {
    gl::UnbindTextures(units_);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, restoreFbo_);
}

void PassScope::Texture(unsigned unit, const char* sampler, GLuint texture) {
    gl::BindTexture(unit, texture);
    program_.SetSampler(sampler, int(unit));
    units_ |= 1u << unit;
}

void PassScope::Draw() {
    // The active unit does not matter to a draw; the destructor leaves unit 0 active.
    quad_.Draw();
}

}  // namespace vyr
