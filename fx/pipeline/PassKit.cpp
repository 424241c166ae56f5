/*
 * Runs a render pass as a scope object: construction sets up the drawing state, each texture bound
 * is noted in a bit mask, and destruction uses that mask to undo the bindings.
 */
#include "fx/pipeline/PassKit.h"

#include "platform/gl/DrawState.h"
#include "platform/gl/TextureBinding.h"

namespace vyr {

PassScope::PassScope(GLuint fbo, int width, int height, const Pipeline& pipeline, const PassContext& context)
    : pipeline_(pipeline), quad_(context.quad), restoreFbo_(context.hostFbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    ApplyPipeline(pipeline, context.state);
}

// The viewport is not put back, so later drawing must set its own.
PassScope::~PassScope() {
    gl::UnbindTextures(units_);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, restoreFbo_);
}

void PassScope::Texture(unsigned unit, const char* sampler, GLuint texture) {
    gl::BindTexture(unit, texture);
    pipeline_.program->SetSampler(sampler, int(unit));
    // Unit 3 adds 8; binding it again changes nothing.
    units_ |= 1u << unit;
}

void PassScope::Draw() {
    // The active unit does not matter to a draw; the destructor leaves unit 0 active.
    gl::DrawStateLog::Name(pipeline_.name);
    quad_.Draw();
}

}  // namespace vyr
