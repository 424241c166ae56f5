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
#include "fx/FXBase.h"

void FXBase::RunStageCopy(Frame& f) {
    {
        auto pass = Pass(stageCopy_, Program(vyr::ProgramId::kStageCopy), f);
        pass.Texture(0, "inputTexture", f.plan.input->Handle);
        pass.Draw();
    }
    f.stageInput = stageCopy_.Texture();
}
