#include "fx/pipeline/PassKit.h"

#include "platform/gl/ScopedBindings.h"

namespace vyr {

PassScope::PassScope(GLuint fbo, int width, int height, gl::Shader& program, const gl::ScreenQuad& quad,
                     GLuint restoreFbo)
    : program_(program), quad_(quad), restoreFbo_(restoreFbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glUseProgram(program.GetGLID());
}

PassScope::~PassScope() {
    for (unsigned unit = 0; units_; ++unit, units_ >>= 1)
        if (units_ & 1u) gl::UnbindTexture(unit);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, restoreFbo_);
}

void PassScope::Texture(unsigned unit, const char* sampler, GLuint texture) {
    gl::BindTexture(unit, texture);
    program_.Set(sampler, int(unit));
    units_ |= 1u << unit;
}

void PassScope::Draw() {
    glActiveTexture(GL_TEXTURE0);
    quad_.Draw();
}

}  // namespace vyr
