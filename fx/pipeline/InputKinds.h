// Kinds of host input. A driver that compiles at the first draw makes a
// variant of each program for the format of each texture it samples and
// for whether each of its sides is a power of two texels. The host's texture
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
//   newKind = !kinds.Met(format, powerOfTwoSides);      // the plan
//   if (newKind) kinds.Prepare(pass, {...the three pipelines}, hostTexture, format, powerOfTwoSides);
// kinds.Add(format, powerOfTwoSides) for a kind prepared otherwise (the
// rehearsal), and kinds.Forget() when the programs are built again.
#pragma once

#include <vector>

#include "fx/pipeline/PassKit.h"

namespace vyr {

class InputKinds {
public:
    // The pipelines that read the host's texture.
    using Readers = std::vector<const Pipeline*>;
    // powerOfTwoSides: bit 0 the width, bit 1 the height.
    bool Met(GLenum format, int powerOfTwoSides) const;
    void Prepare(const PassContext& pass, const Readers& readers, GLuint hostTexture, GLenum format,
                 int powerOfTwoSides);
    void Add(GLenum format, int powerOfTwoSides) {
        if (!Met(format, powerOfTwoSides)) kinds_.push_back({format, powerOfTwoSides});
    }
    void Forget() { kinds_.clear(); }

private:
    struct Kind {
        GLenum format;
        int powerOfTwoSides;
    };
    std::vector<Kind> kinds_;
};

}  // namespace vyr
