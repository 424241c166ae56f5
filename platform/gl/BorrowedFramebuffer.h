// A framebuffer of the plugin's own that draws into a colour buffer someone
// else owns (the host's), beside a depth buffer of the plugin's.
//
// Use:
//     ColourAttachment c = ...;           // what the owner's framebuffer has attached
//     if (borrowed.Attach(c, depth)) {    // bound for drawing when it returns true
//         ... draw ...
//         borrowed.Detach();              // binds it to detach: rebind yours after
//     }
//     borrowed.Release();                 // with the GL context current
//
// Between Attach and Detach the framebuffer holds a reference to the owner's
// buffer; detached, it holds none, so the owner may delete or resize the
// buffer between frames as it likes. Attach gives the buffer as the owner
// attached it (texture and mip level, or renderbuffer) and accepts only what
// the driver calls complete beside the depth buffer: a multisampled buffer or
// a layer of an array or cube map texture (which the attachment here would
// make layered) fails and leaves nothing attached.
#pragma once

#include "platform/gl/Gl.h"

namespace vyr::gl {

// A framebuffer's colour attachment, as glGetFramebufferAttachmentParameteriv
// reports it.
struct ColourAttachment {
    GLenum type = GL_NONE;  // GL_TEXTURE, GL_RENDERBUFFER or GL_NONE
    GLuint name = 0;
    GLint level = 0;  // of a texture
};

class BorrowedFramebuffer {
public:
    BorrowedFramebuffer() = default;
    BorrowedFramebuffer(const BorrowedFramebuffer&) = delete;
    BorrowedFramebuffer& operator=(const BorrowedFramebuffer&) = delete;

    bool Attach(const ColourAttachment& colour, GLuint depthRenderbuffer);
    void Detach();
    void Release();
    GLuint Fbo() const { return fbo_; }

private:
    GLuint fbo_ = 0;
    bool attached_ = false;
};

}  // namespace vyr::gl
