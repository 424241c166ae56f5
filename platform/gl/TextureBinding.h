// Texture bindings of the plugin's passes: a texture bound on a unit, and
// the units of a pass released together, with the active unit tracked so
// that a frame switches it only where it changes. The host's own bindings are
// captured and given back by HostGlState (fx/pipeline/HostGlState.h).
#pragma once

#include "platform/gl/Gl.h"

namespace vyr::gl {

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
