#include "fx/pipeline/HostGlState.h"

namespace vyr {

namespace {
const GLenum kCaps[] = {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_FRAMEBUFFER_SRGB};

void SetCap(GLenum cap, GLboolean on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}
}  // namespace

void HostGlState::Capture() {
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    drawFbo_ = GLuint(draw);
    readFbo_ = GLuint(read);
    hostClean_ = true;
    for (int i = 0; i < kCapCount; ++i) {
        enabled_[i] = glIsEnabled(kCaps[i]);
        if (enabled_[i]) hostClean_ = false;
    }
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
    for (GLboolean m : colourMask_)
        if (!m) hostClean_ = false;
    anySampler_ = false;
    for (int unit = 0; unit < kUnits; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        GLint sampler = 0;
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        samplers_[unit] = GLuint(sampler);
        if (sampler) anySampler_ = true;
    }
    glActiveTexture(GL_TEXTURE0);
}

void HostGlState::UseOwnState() {
    if (anySampler_) {
        for (int unit = 0; unit < kUnits; ++unit)
            if (samplers_[unit]) glBindSampler(GLuint(unit), 0);
    }
    if (!hostClean_) {
        for (int i = 0; i < kCapCount; ++i)
            if (enabled_[i]) glDisable(kCaps[i]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}

void HostGlState::UseHostBlending() {
    if (enabled_[kBlend]) glEnable(GL_BLEND);
}

void HostGlState::Restore() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    if (!hostClean_) {
        for (int i = 0; i < kCapCount; ++i)
            if (enabled_[i]) SetCap(kCaps[i], GL_TRUE);
        glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
    }
    if (anySampler_) {
        for (int unit = 0; unit < kUnits; ++unit)
            if (samplers_[unit]) glBindSampler(GLuint(unit), samplers_[unit]);
    }
}

}  // namespace vyr
