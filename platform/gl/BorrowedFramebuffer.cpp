/*
 * Wraps a colour image and a depth renderbuffer owned elsewhere in a framebuffer of its own,
 * created on first use and reused after that. Attach and Detach leave this framebuffer bound, so
 * the caller restores its own binding. Release deletes only the framebuffer, never the attached
 * images.
 */
#include "platform/gl/BorrowedFramebuffer.h"

#include "platform/gl/Label.h"

namespace vyr::gl {

bool BorrowedFramebuffer::Attach(const ColourAttachment& colour, GLuint depthRenderbuffer) {
    if (colour.name == 0 || depthRenderbuffer == 0) return false;
    if (colour.type != GL_TEXTURE && colour.type != GL_RENDERBUFFER) return false;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        if (!fbo_) return false;
        // A generated name becomes a framebuffer object only once bound, and labelling needs an
        // existing object.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        Label(GL_FRAMEBUFFER, fbo_, "vyr borrowed host colour");
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }
    if (colour.type == GL_TEXTURE)
        glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colour.name, colour.level);
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour.name);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
    // Set before the completeness check, because Detach does nothing without it.
    attached_ = true;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    Detach();
    return false;
}

void BorrowedFramebuffer::Detach() {
    if (!attached_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Attaching renderbuffer 0 clears the point even if it held a texture.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    attached_ = false;
}

void BorrowedFramebuffer::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    fbo_ = 0;
    attached_ = false;
}

}  // namespace vyr::gl
