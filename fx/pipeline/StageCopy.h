// The stage copy: where no stabilisation runs and the host hands its input in
// a format other than RGBA8 (a 16-bit or float pipeline, sRGB), or in a
// texture with a side of a power of two texels, the frame first copies it,
// texel for texel, into an RGBA8 target of the texture's own size (allocated
// a texel longer where a side is a power of two, platform/gl/RenderTarget.h),
// and every later pass reads that copy as the stage input.
//
// Why: a driver that compiles at the first draw makes a variant of every
// program for each format, and each power-of-two class of size, of each
// texture it samples. Read directly, such a host texture would cost the
// mask, motion, tile and main programs a variant each, the main program's
// alone a few hundred milliseconds on llvmpipe, to be compiled at
// instantiation or in the show. Copied, only this small program meets the
// host's texture; the rest read RGBA8 as they do the stabilisation's output. The picture is the one of
// the stabilised looks: the stage input rounded to 8 bits (an sRGB input
// decoded first, as every read of it decodes it). A host handing
// over an 8-bit picture in a 16-bit or float texture gets exactly the
// picture an RGBA8 host gets (8-bit values survive a half float exactly
// enough to round back to themselves).
//
// Usage, one frame:
//   ok = copy.Prepare(width, height);                 // the plan: the target at the texture's size
//   stageInput = copy.Draw(pass, pipeline, hostTexture);
// and copy.Release() when frames are forgotten or GL is released.
#pragma once

#include "fx/pipeline/PassKit.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/Shader.h"

namespace vyr {

class StageCopy {
public:
    StageCopy() { target_.SetLabel("vyr stage copy"); }
    // The RGBA8 target for a host texture of width x height texels
    // (allocated a texel longer where a side is a power of two); false when
    // it cannot be had this frame.
    bool Prepare(int width, int height);
    // The copy drawn; returns its texture, the stage input from here on.
    GLuint Draw(const PassContext& pass, const Pipeline& pipeline, GLuint hostTexture);
    void Release() { target_.Release(); }
    const gl::RenderTarget& Target() const { return target_; }

private:
    gl::RenderTarget target_;
};

}  // namespace vyr
