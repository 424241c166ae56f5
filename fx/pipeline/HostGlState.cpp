/*
 * Saves the GL state a frame is about to change, swaps in a neutral one and puts the saved one
 * back. Capture has to run first, since UseOwnState, UseHostBlending and Restore decide from what
 * it stored. The depth methods work in between: a UseDepth call, then EndDepth before Restore,
 * which itself puts back neither the depth function nor the write mask.
 */
#include "fx/pipeline/HostGlState.h"

#include "platform/gl/ScopedBindings.h"

namespace vyr {

namespace {
// Same order as the Cap enum, because enabled_ is filled by this index and read by the enum's
// names.
const GLenum kCaps[] = {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_FRAMEBUFFER_SRGB};

void SetCap(GLenum cap, GLboolean on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}
}  // namespace

void HostGlState::Capture(unsigned units) {
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    drawFbo_ = GLuint(draw);
    readFbo_ = GLuint(read);
    drawColour_ = gl::ColourAttachment();
    // Framebuffer 0 skips this, so drawColour_ keeps type GL_NONE and DrawsEightBit answers false.
    if (drawFbo_ != 0) {
        GLint buffer = GL_NONE, object = GL_NONE, red = 0, type = GL_NONE;
        glGetIntegerv(GL_DRAW_BUFFER0, &buffer);
        const GLenum attachment = GLenum(buffer);
        auto query = [attachment](GLenum what, GLint* value) {
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, what, value);
        };
        // Sizes and names are asked only of an attachment that holds
        // something: of an empty one GL reports an error instead.
        if (buffer >= GL_COLOR_ATTACHMENT0 && buffer <= GL_COLOR_ATTACHMENT15)
            query(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &object);
        if (object == GL_TEXTURE || object == GL_RENDERBUFFER) {
            query(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
            query(GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &type);
        }
        // A multisampled buffer shades each pixel at other points than a
        // single-sampled target of the plugin's own would: only a single-
        // sampled one counts as taking the copy's values.
        GLint samples = 0;
        if (red == 8 && type == GL_UNSIGNED_NORMALIZED) glGetIntegerv(GL_SAMPLES, &samples);
        if (red == 8 && type == GL_UNSIGNED_NORMALIZED && samples == 0) {
            GLint name = 0, level = 0;
            query(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
            if (object == GL_TEXTURE) query(GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
            drawColour_ = gl::ColourAttachment{GLenum(object), GLuint(name), level};
        }
    }
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc_);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
    // Falls to false on one enabled capability or one masked colour channel; while true,
    // UseOwnState and Restore skip those calls.
    hostClean_ = true;
    for (int i = 0; i < kCapCount; ++i) {
        enabled_[i] = glIsEnabled(kCaps[i]);
        if (enabled_[i]) hostClean_ = false;
    }
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
    for (GLboolean m : colourMask_)
        if (!m) hostClean_ = false;
    gl::BeginUnitTracking();
    // The input sampler's units are read even if the caller's mask omits them, since UseOwnState
    // replaces their samplers.
    units |= inputUnits_;
    for (int unit = 0; unit < kUnits; ++unit) {
        // Zero also marks a unit that was not looked at: unless it is an input unit, its sampler
        // is left alone.
        samplers_[unit] = 0;
        if (!(units & (1u << unit))) continue;
        gl::ActivateUnit(GLuint(unit));
        GLint sampler = 0;
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        samplers_[unit] = GLuint(sampler);
    }
    gl::ActivateUnit(0);
}

void HostGlState::UseOwnState() {
    for (int unit = 0; unit < kUnits; ++unit) {
        if (inputUnits_ & (1u << unit))
            glBindSampler(GLuint(unit), inputSampler_);
        else if (samplers_[unit])
            glBindSampler(GLuint(unit), 0);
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

void HostGlState::UseDepthWrite() {
    glEnable(GL_DEPTH_TEST);
    // GL has to have the depth test on for depth to be written, so the test is enabled but passes
    // every fragment.
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
}

void HostGlState::UseDepthEqual() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_FALSE);
}

void HostGlState::UseDepthBehind() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
}

void HostGlState::EndDepth() {
    // Stays off even if the host had it on; Restore enables it again from enabled_.
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GLenum(depthFunc_));
    glDepthMask(depthMask_);
}

void HostGlState::Restore() {
    gl::EndUnitTracking();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    // Only enables: a capability the host had off must already be off here.
    if (!hostClean_) {
        for (int i = 0; i < kCapCount; ++i)
            if (enabled_[i]) SetCap(kCaps[i], GL_TRUE);
        glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
    }
    // An input unit is rebound even when the host had sampler 0 there, or the plugin's sampler
    // would stay bound.
    for (int unit = 0; unit < kUnits; ++unit)
        if (samplers_[unit] || (inputUnits_ & (1u << unit))) glBindSampler(GLuint(unit), samplers_[unit]);
}

}  // namespace vyr
