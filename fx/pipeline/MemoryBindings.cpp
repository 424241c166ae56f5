// The memory passes' results as the main pass reads them (echo history,
// state, pre), and their targets given back.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/TextureUnits.h"
#include "platform/gl/TextureBinding.h"

// The bits returned are the units bound here, the form the main pass's bindMemory hook hands back
// so they can be unbound after its last draw.
unsigned FXBase::BindMemoryForMain(Frame& f, vyr::gl::Shader& main) {
    unsigned bound = 0;
    auto bind = [&](unsigned unit, const char* sampler, GLuint texture) {
        vyr::gl::BindTexture(unit, texture);
        main.SetSampler(sampler, int(unit));
        bound |= vyr::Bit(unit);
    };
    if (echoCount > 0) bound |= echo_.Bind(main, f.plan.hostTime);
    // A width of 0 skips the block, so the texel size below never divides by it; a 480-wide target
    // gives 1/480.
    if (usesState && state_.Width() > 0) {
        bind(vyr::kStateUnit, "stateTex", state_.Texture());
        main.Set("stateTexel", 1.0f / float(state_.Width()), 1.0f / float(state_.Height()));
        main.Set("stateDt", state_.Dt());
    }
    if (usesPre && pre_.Width() > 0) {
        bind(vyr::kPreUnit, "preTex", pre_.Texture());
        main.Set("preTexel", 1.0f / float(pre_.Width()), 1.0f / float(pre_.Height()));
    }
    return bound;
}

// Copies texture handles and numbers out of the frame, so the stage input, the fields and the plan
// must be filled in first.
vyr::MemoryReads FXBase::MemoryReadsOf(const Frame& f) {
    vyr::MemoryReads r;
    r.stageInput = f.stageInput;
    r.maskField = f.fields.mask;
    r.motionField = f.fields.motion;
    r.physField = f.fields.phys;
    r.maxU = f.plan.maxU;
    r.maxV = f.plan.maxV;
    r.fieldTexel[0] = f.fields.texel[0];
    r.fieldTexel[1] = f.fields.texel[1];
    r.beatClock = f.plan.memoryBeatClock;
    return r;
}

// echoCount, usesState and usesPre keep their values here.
void FXBase::ReleaseMemoryTargets() {
    echo_.Release();
    state_.Release();
    pre_.Release();
}
