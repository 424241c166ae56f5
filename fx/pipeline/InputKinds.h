// Kinds of host input. A driver that compiles at the first draw makes a
// variant of each program for the format of each texture it samples, for
// whether each of its sides is a power of two texels and for whether it has
// mip levels (InputKind). The host's texture
// is read by three small programs only: the stabilisation at the input's
// own size and at another, and, where no stabilisation runs, the stage copy
// (StageCopy.h); every later pass reads their RGBA8 output. Met one by one,
// a new kind of input would cost a compile at the first frame of each look
// that reaches one of them (Edge_Smooth 0, Render_Scale, Scope): so the
// first frame with a kind of input no frame of the instance has read draws
// the pipelines of all three once for it, with stand-ins for everything
// else they read and draw into (StandIns.h), and the kind is remembered
// until the programs are built again. An instance that rehearses does this
// (one that does not leaves every compile to the first draw): the rehearsal
// draws the kinds it prepares the same way, and any other kind (an input in
// RGBA32F or sRGB, or padded to a power of two) costs its first frame those
// compiles and no later frame any.
//
// The draws leave nothing behind: the frame's own passes then draw as they
// would have.
//
// Usage, one frame:
//   newKind = !kinds.Met(kind);                          // the plan
//   if (newKind) kinds.Prepare(pass, {...the three pipelines}, hostTexture, kind);
// kinds.Add(kind) for a kind prepared otherwise (the rehearsal), and
// kinds.Forget() when the programs are built again.
#pragma once

#include <vector>

#include "fx/pipeline/PassKit.h"

namespace vyr {

// What of a host's input texture a driver compiles the programs reading it
// for: its format, which sides are a power of two texels (bit 0 the width,
// bit 1 the height), and whether it has levels beyond its first (a host that
// keeps a mipmap chain: the driver keys on the levels even where the sampler
// never reads them).
struct InputKind {
    GLenum format = GL_RGBA8;
    int powerOfTwoSides = 0;
    bool mipmapped = false;
    // The kind every pass of the frame can read directly; any other goes
    // through the stabilisation or the stage copy first (StageCopy.h).
    bool Plain() const { return format == GL_RGBA8 && powerOfTwoSides == 0 && !mipmapped; }
    bool operator==(const InputKind& o) const {
        return format == o.format && powerOfTwoSides == o.powerOfTwoSides && mipmapped == o.mipmapped;
    }
};

class InputKinds {
public:
    // The pipelines that read the host's texture.
    using Readers = std::vector<const Pipeline*>;
    bool Met(const InputKind& kind) const;
    void Prepare(const PassContext& pass, const Readers& readers, GLuint hostTexture, const InputKind& kind);
    void Add(const InputKind& kind) {
        if (!Met(kind)) kinds_.push_back(kind);
    }
    void Forget() { kinds_.clear(); }

private:
    std::vector<InputKind> kinds_;
};

}  // namespace vyr
