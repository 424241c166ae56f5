// The full-screen quad every pass draws: two triangles, six vertices of
// (u, v, x, y, z), texture coordinate (0, 0) at the bottom-left corner; and
// the same quad on the near plane, from the same vertex array.
#pragma once

#include "platform/gl/Gl.h"

namespace vyr::gl {

class ScreenQuad {
public:
    bool Initialise();  // leaves no buffer or vertex array bound
    void Draw() const { DrawFrom(0); }  // binds its vertex array only for the draw, unless held
    // The quad at depth 0 instead of 0.5, every other value of every vertex
    // the same: a program drawn with it runs under the same state as with
    // Draw (the same vertex array) and shades every pixel the same, and an
    // equal depth test passes it only where depth 0 was written.
    void DrawNear() const { DrawFrom(6); }
    // Six vertices per cell of a grid, count cells in one draw, for the
    // vertex stages that place each cell themselves from gl_VertexID (cell
    // gl_VertexID / 6) and read no attribute: drawn with a vertex array of
    // no attributes, as one draw (a driver may set up every instance of an
    // instanced draw on its own, each with its allocations).
    void DrawCells(int count) const;
    void Release();
    bool IsReady() const { return vao_ != 0; }

    // Keeps the vertex array bound over a run of draws (a whole frame's
    // passes), so each draw is one call; unbinds it when the scope ends.
    class HoldScope {
    public:
        explicit HoldScope(const ScreenQuad& quad) : quad_(quad) {
            if (!quad_.held_ && quad_.vao_) {
                glBindVertexArray(quad_.vao_);
                quad_.held_ = owner_ = true;
            }
        }
        ~HoldScope() {
            if (!owner_) return;
            glBindVertexArray(0);
            quad_.held_ = false;
        }
        HoldScope(const HoldScope&) = delete;
        HoldScope& operator=(const HoldScope&) = delete;

    private:
        const ScreenQuad& quad_;
        bool owner_ = false;
    };

private:
    void DrawFrom(int first) const;
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    GLuint cellsVao_ = 0;  // no attributes
    mutable bool held_ = false;
};

}  // namespace vyr::gl
