// The full-screen quad every pass draws: two triangles, six vertices of
// (u, v, x, y, z), texture coordinate (0, 0) at the bottom-left corner.
#pragma once

#include "platform/gl/Gl.h"

namespace vyr::gl {

class ScreenQuad {
public:
    bool Initialise();  // leaves no buffer or vertex array bound
    void Draw() const;  // binds its vertex array only for the draw
    void Release();
    bool IsReady() const { return vao_ != 0; }

private:
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
};

}  // namespace vyr::gl
