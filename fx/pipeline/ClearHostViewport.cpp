// The host's viewport cleared before the blits draw the frame's spans over it.
#include "fx/pipeline/ToHost.h"

namespace vyr {

void ClearHostViewport(const ToHost& out) {
    // Scissored to the viewport, without touching the clear colour the host
    // may rely on.
    static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glScissor(out.viewport[0], out.viewport[1], out.viewport[2], out.viewport[3]);
    glEnable(GL_SCISSOR_TEST);
    glClearBufferfv(GL_COLOR, 0, kTransparent);
    glDisable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2], box[3]);
}

}  // namespace vyr
