// Bindings that undo themselves. Each restores the state the host hands over
// (or the binding it was told to restore), so a pass cannot leak state into
// the host's drawing even on an early return.
#pragma once

#include "platform/gl/Gl.h"

namespace vyr::gl {

class ScopedFramebuffer {
public:
    ScopedFramebuffer(GLuint fbo, GLuint restoreTo) : restore_(restoreTo) { glBindFramebuffer(GL_FRAMEBUFFER, fbo); }
    ~ScopedFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, restore_); }
    ScopedFramebuffer(const ScopedFramebuffer&) = delete;
    ScopedFramebuffer& operator=(const ScopedFramebuffer&) = delete;

private:
    GLuint restore_;
};

class ScopedProgram {
public:
    explicit ScopedProgram(GLuint program) { glUseProgram(program); }
    ~ScopedProgram() { glUseProgram(0); }
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;
};

// Binds a 2D texture on a unit; unbinds it and makes unit 0 active again.
class ScopedTexture {
public:
    ScopedTexture(GLuint unit, GLuint texture) : unit_(unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
    }
    ~ScopedTexture() {
        glActiveTexture(GL_TEXTURE0 + unit_);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    ScopedTexture(const ScopedTexture&) = delete;
    ScopedTexture& operator=(const ScopedTexture&) = delete;

private:
    GLuint unit_;
};

// Sets a viewport and puts the previous one back.
class ScopedViewport {
public:
    ScopedViewport(GLint x, GLint y, GLsizei w, GLsizei h, const GLint restore[4])
        : x_(restore[0]), y_(restore[1]), w_(restore[2]), h_(restore[3]) {
        glViewport(x, y, w, h);
    }
    ~ScopedViewport() { glViewport(x_, y_, w_, h_); }
    ScopedViewport(const ScopedViewport&) = delete;
    ScopedViewport& operator=(const ScopedViewport&) = delete;

private:
    GLint x_, y_;
    GLsizei w_, h_;
};

// The texture unit the helpers below last made active. Within a frame only
// the plugin changes it, so between BeginUnitTracking and EndUnitTracking
// (the start and the end of a frame) a switch to the unit that is already
// active is left out; outside a frame every switch is made, since anything
// may have changed the unit in between. The active unit is state of the
// context current on a thread, and a host may render contexts on several
// threads at once: each thread keeps its own record (a frame runs on one
// thread from its start to its end).
struct UnitRecord {
    bool tracking = false;
    GLenum active = 0;  // 0: not known
};
inline UnitRecord& ActiveUnitRecord() {
    static thread_local UnitRecord record;
    return record;
}
inline void ActivateUnit(GLuint unit) {
    UnitRecord& r = ActiveUnitRecord();
    const GLenum e = GL_TEXTURE0 + unit;
    if (r.tracking && r.active == e) return;
    glActiveTexture(e);
    r.active = e;
}
inline void BeginUnitTracking() { ActiveUnitRecord() = UnitRecord{true, 0}; }
inline void EndUnitTracking() { ActiveUnitRecord() = UnitRecord{}; }

// Binds a 2D texture on a unit without restoring; for passes that bind many
// units and release them together with UnbindTexture.
inline void BindTexture(GLuint unit, GLuint texture) {
    ActivateUnit(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}
inline void UnbindTexture(GLuint unit) {
    ActivateUnit(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
}
// Unbinds the units of a mask (bit n for unit n) and leaves unit 0 active.
// Going from the highest unit down ends on unit 0 whenever it was bound, so
// the final switch back to unit 0 is needed only when it was not.
inline void UnbindTextures(unsigned units) {
    for (int unit = 31; unit >= 0; --unit)
        if (units & (1u << unit)) UnbindTexture(GLuint(unit));
    ActivateUnit(0);
}

}  // namespace vyr::gl
