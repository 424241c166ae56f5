/*
 * Keeps two copies of a quad in one vertex buffer and picks one by its first vertex, 0 or 6. Cells
 * are drawn from a second vertex array without attributes. The held flag, set by HoldScope, tells
 * the draws that the quad's array is already bound and must stay so.
 */
#include "platform/gl/ScreenQuad.h"

#include <cstdint>

#include "platform/gl/DrawState.h"

namespace vyr::gl {

namespace {
// u, v, x, y, z per vertex: the quad at depth 0.5 (z 0), then the same quad
// on the near plane (z -1: depth 0).
const float kVertices[12 * 5] = {
    0, 1, -1, 1,  0,   //
    1, 1, 1,  1,  0,   //
    0, 0, -1, -1, 0,   //
    0, 0, -1, -1, 0,   //
    1, 1, 1,  1,  0,   //
    1, 0, 1,  -1, 0,   //
    0, 1, -1, 1,  -1,  //
    1, 1, 1,  1,  -1,  //
    0, 0, -1, -1, -1,  //
    0, 0, -1, -1, -1,  //
    1, 1, 1,  1,  -1,  //
    1, 0, 1,  -1, -1,  //
};
}  // namespace

bool ScreenQuad::Initialise() {
    // Frees what an earlier call made, whose names would otherwise be overwritten and lost.
    Release();
    glGenVertexArrays(1, &vao_);
    glGenVertexArrays(1, &cellsVao_);
    glGenBuffers(1, &vbo_);
    if (!vao_ || !cellsVao_ || !vbo_) {
        Release();
        return false;
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Position starts at byte 8, after the floats u and v.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(uintptr_t(8)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glBindVertexArray(0);
    // The attribute pointers have already recorded the buffer in the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void ScreenQuad::DrawFrom(int first) const {
    if (held_) {
        DrawStateLog::Note();
        glDrawArrays(GL_TRIANGLES, first, 6);
        return;
    }
    glBindVertexArray(vao_);
    DrawStateLog::Note();
    glDrawArrays(GL_TRIANGLES, first, 6);
    glBindVertexArray(0);
}

void ScreenQuad::DrawCells(int count) const {
    if (count <= 0) return;
    glBindVertexArray(cellsVao_);
    DrawStateLog::Note();
    // Three cells give vertices 0 to 17; vertex 17 belongs to cell 17 / 6 = 2.
    glDrawArrays(GL_TRIANGLES, 0, 6 * count);
    // While held, DrawFrom binds nothing itself, so the quad's array must be put back.
    glBindVertexArray(held_ ? vao_ : 0);
}

void ScreenQuad::Release() {
    // Makes draws after a new Initialise bind the new array themselves.
    held_ = false;
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (cellsVao_) glDeleteVertexArrays(1, &cellsVao_);
    vbo_ = 0;
    vao_ = 0;
    cellsVao_ = 0;
}

}  // namespace vyr::gl
