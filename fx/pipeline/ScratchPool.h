// Render targets needed only inside one render call, shared by every
// instance on the same OpenGL context that needs the same size. An instance
// holds a slot referring into the process-wide pool; render calls of one host
// never overlap on a context, so one target can serve them all.
#pragma once

#include <vector>

#include "platform/gl/RenderTarget.h"

namespace vyr {

struct ScratchTarget {
    void* context = nullptr;
    int width = 0;
    int height = 0;
    GLenum format = GL_RGBA8;
    int references = 0;
    gl::RenderTarget target;
};

// An instance's reference into the pool; empty or one entry.
struct ScratchSlot {
    ScratchTarget* entry = nullptr;
    gl::RenderTarget* Target() const { return entry ? &entry->target : nullptr; }
};

// Makes the slot refer to an RGBA8 width x height target (with a depth buffer)
// of the current context, sharing an existing one when possible; false (slot
// empty) when a new target cannot be created.
bool AcquireScratchTarget(ScratchSlot& slot, int width, int height);

// Gives the slot's reference back; the last reference frees the target.
void ReleaseScratchTarget(ScratchSlot& slot);

// The pool's entries in order, for tests and diagnostics.
const std::vector<ScratchTarget*>& ScratchPoolEntries();

}  // namespace vyr
