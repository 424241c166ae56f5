// Kinds of host input. A driver that compiles at the first draw makes a
// variant of each program for the format of each texture it samples and
// for whether each of its sides is a power of two texels. The host's texture
// is read by three small programs only: the stabilisation at the input's
// own size and at another, and, where no stabilisation runs, the stage copy
// (StageCopy.cpp); every later pass reads their RGBA8 output. Met one by one,
// a new kind of input would cost a compile at the first frame of each look
// that reaches one of them (Edge_Smooth 0, Render_Scale, Scope): so the
// first frame with a kind of input no frame of the instance has read draws
// all three once for it, into a target of its own, and the kind is
// remembered until the programs are built again. An instance that
// rehearses does this (one that does not leaves every compile to the first
// draw): the rehearsal's frames meet the kinds it prepares this way, and any
// other kind (an input in RGBA32F or sRGB, or padded to a power of two)
// costs its first frame those compiles and no later frame any.
//
// The draws leave nothing behind: the frame's own passes then draw as they
// would have.
#include <algorithm>

#include "fx/FXBase.h"

bool FXBase::InputKindMet(GLenum format, int powerOfTwoSides) const {
    return std::any_of(inputKinds_.begin(), inputKinds_.end(), [&](const InputKind& k) {
        return k.format == format && k.powerOfTwoSides == powerOfTwoSides;
    });
}

void FXBase::PrepareInputKind(const Frame& f) {
    // The targets the three programs draw into and read their history from
    // are RGBA8 and of no power-of-two side, as the real ones are.
    vyr::gl::RenderTarget target, history;
    constexpr auto kAsStage = vyr::gl::Extent::kNeverPowerOfTwo;
    if (target.Create(3, 3, GL_RGBA8, false, kAsStage) && history.Create(3, 3, GL_RGBA8, false, kAsStage)) {
        target.SetLabel("vyr input kind");
        history.SetLabel("vyr input kind (history)");
        for (vyr::ProgramId id :
             {vyr::ProgramId::kStabiliseSameSize, vyr::ProgramId::kStabilise, vyr::ProgramId::kStageCopy}) {
            auto pass = Pass(target, Program(id), f);
            pass.Texture(0, "inputTexture", f.plan.input->Handle);
            if (id != vyr::ProgramId::kStageCopy) pass.Texture(1, "prevTex", history.Texture());
            pass.Draw();
        }
        inputKinds_.push_back({f.plan.inputFormat, f.plan.inputPowerOfTwoSides});
    }
    target.Release();
    history.Release();
}
