#include "fx/pipeline/ScratchPool.h"

#include <algorithm>

#include "platform/os/Platform.h"

namespace vyr {

namespace {
// Created on first use. Entries are freed by the last slot that refers to
// them, inside a host call with their context current; by the time the
// library is unloaded every instance has released its slots.
std::vector<ScratchTarget*>& Pool() {
    static std::vector<ScratchTarget*> pool;
    return pool;
}

bool Matches(const ScratchTarget* e, void* context, int width, int height) {
    return e->context == context && e->width == width && e->height == height && e->format == GL_RGBA8 &&
           e->target.Exists();
}
}  // namespace

bool AcquireScratchTarget(ScratchSlot& slot, int width, int height) {
    void* context = os::CurrentGlContext();
    if (slot.entry && Matches(slot.entry, context, width, height)) return true;
    ReleaseScratchTarget(slot);
    for (ScratchTarget* e : Pool()) {
        if (Matches(e, context, width, height)) {
            ++e->references;
            slot.entry = e;
            return true;
        }
    }
    auto* e = new ScratchTarget();
    e->context = context;
    e->width = width;
    e->height = height;
    e->format = GL_RGBA8;
    e->references = 1;
    // With a depth buffer: the main pass lets the depth test turn away the
    // tiles where nothing can be drawn (fx/pipeline/TileMap.h).
    // Shared by whichever instances need this size: the full-size target of
    // tile skipping, the reduced-size target, the debris capture. Its size
    // follows the host's, and the upscale and debris sample it: never a
    // power of two (Extent), read through their window (RenderTarget::Window)
    // or texel by texel.
    e->target.SetLabel("vyr scratch target");
    if (!e->target.Create(width, height, GL_RGBA8, /*depth=*/true, gl::Extent::kNeverPowerOfTwo)) {
        delete e;
        return false;
    }
    Pool().push_back(e);
    slot.entry = e;
    return true;
}

void ReleaseScratchTarget(ScratchSlot& slot) {
    ScratchTarget* e = slot.entry;
    if (!e) return;
    slot.entry = nullptr;
    if (--e->references > 0) return;
    auto& pool = Pool();
    pool.erase(std::remove(pool.begin(), pool.end(), e), pool.end());
    // GL names belong to their context: deleting them with another context
    // current would delete that context's objects instead.
    if (e->context == os::CurrentGlContext()) e->target.Release();
    delete e;
}

const std::vector<ScratchTarget*>& ScratchPoolEntries() { return Pool(); }

}  // namespace vyr
