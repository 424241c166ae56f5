/*
 * Makes, reuses and frees the GL objects behind a render target: a colour texture, its framebuffer
 * and, on request, a depth renderbuffer. Ensure returns early when the target already matches, and
 * otherwise runs Release and then Create. Create records size, format and extent only once the
 * framebuffer has proved complete, and an incomplete one goes through Release, so the fields
 * describe a whole target or an empty one. The GL names belong to the context current at creation,
 * so Release must run with that context current.
 */
#include "platform/gl/RenderTarget.h"

#include "platform/gl/Label.h"

namespace vyr::gl {

namespace {
int g_failCreation = -1;
bool g_fillNew = false;
GLfloat g_fillColour[4] = {0, 0, 0, 0};
}  // namespace

void RenderTarget::FailCreationForTesting(int nth) { g_failCreation = nth; }

void RenderTarget::FillNewTargetsForTesting(const float* rgba) {
    g_fillNew = rgba != nullptr;
    for (int i = 0; i < 4; ++i) g_fillColour[i] = rgba ? rgba[i] : 0.0f;
}

bool RenderTarget::Create(int width, int height, GLenum internalFormat, bool depth, Extent extent) {
    if (fbo_ || width <= 0 || height <= 0) return false;
    // Counts down one per creation that gets this far: from 2, two creations pass (2 to 1 to 0),
    // the third fails and leaves -1, which switches the countdown off again.
    if (g_failCreation >= 0 && g_failCreation-- == 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The limit applies to the allocated side: 256 under kNeverPowerOfTwo becomes 257 and must
    // still fit.
    const int allocatedWidth = AllocatedSide(width, extent), allocatedHeight = AllocatedSide(height, extent);
    if (allocatedWidth > maxSize || allocatedHeight > maxSize) return false;

    GLint prevFbo = 0, prevTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTexture);

    GLenum type = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), allocatedWidth, allocatedHeight, 0, GL_RGBA, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    if (depth) {
        GLint prevRenderbuffer = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &prevRenderbuffer);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        // 16 bits: the depth buffer only marks spans, each a quad at one depth
        // tested for equality against a quad at that same depth, which any
        // precision keeps exact. Half the memory of a 24-bit buffer (stored in
        // 32 bits) to touch when it is made and to read at every depth test.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, allocatedWidth, allocatedHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(prevRenderbuffer));
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Has to run while the new framebuffer is still bound; glClearBufferfv takes its colour as an
    // argument, so the host's clear colour stays untouched.
    if (g_fillNew && status == GL_FRAMEBUFFER_COMPLETE) glClearBufferfv(GL_COLOR, 0, g_fillColour);
    // The texels beyond the asked size are never drawn: transparent black,
    // whatever the driver hands out.
    static const GLfloat kTransparent[4] = {0, 0, 0, 0};
    // Skipped under the test fill, which would otherwise be overwritten with transparent black.
    if ((allocatedWidth != width || allocatedHeight != height) && status == GL_FRAMEBUFFER_COMPLETE && !g_fillNew)
        glClearBufferfv(GL_COLOR, 0, kTransparent);

    // Put back before the status is acted on, so the failing path restores the bindings too.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
    glBindTexture(GL_TEXTURE_2D, GLuint(prevTexture));

    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    format_ = internalFormat;
    extent_ = extent;
    if (label_) {
        Label(GL_TEXTURE, texture_, label_);
        Label(GL_FRAMEBUFFER, fbo_, label_);
    }
    return true;
}

bool RenderTarget::Ensure(int width, int height, GLenum internalFormat, bool depth, Extent extent) {
    // Depth must match both ways: a target that has a depth buffer is made again when none is
    // asked for.
    if (fbo_ && width_ == width && height_ == height && format_ == internalFormat && HasDepth() == depth &&
        extent_ == extent)
        return true;
    // Create refuses a target that still holds a framebuffer. The old contents are lost even if
    // the new creation fails.
    Release();
    return Create(width, height, internalFormat, depth, extent);
}

void RenderTarget::SetLabel(const char* label) {
    // Only the pointer is kept, so the string must outlive its use by later creations.
    label_ = label;
    if (fbo_ && label_) {
        Label(GL_TEXTURE, texture_, label_);
        Label(GL_FRAMEBUFFER, fbo_, label_);
    }
}

void RenderTarget::ClearToTransparent() const {
    static const GLfloat zero[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glClearBufferfv(GL_COLOR, 0, zero);
}

// Zeroing the names makes a second call harmless; label_ stays for the next Create.
void RenderTarget::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (texture_) glDeleteTextures(1, &texture_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = 0;
    texture_ = 0;
    depth_ = 0;
    width_ = 0;
    height_ = 0;
    format_ = 0;
    extent_ = Extent::kExact;
}

}  // namespace vyr::gl
