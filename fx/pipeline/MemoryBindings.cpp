// The memory passes' results as the main pass reads them (echo history,
// state, pre), and their targets given back.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/TextureUnits.h"
#include "platform/gl/TextureBinding.h"

unsigned FXBase::BindMemoryForMain(Frame& f, vyr::gl::Shader& main) {
    unsigned bound = 0;
    auto bind = [&](unsigned unit, const char* sampler, GLuint texture) {
        vyr::gl::BindTexture(unit, texture);
        main.SetSampler(sampler, int(unit));
        bound |= vyr::Bit(unit);
    };
    if (echoCount > 0) bound |= echo_.Bind(main, f.plan.hostTime);
    if (usesState && stateWidth_ > 0) {
        bind(vyr::kStateUnit, "stateTex", statePair_.Newest().Texture());
        main.Set("stateTexel", 1.0f / float(stateWidth_), 1.0f / float(stateHeight_));
        main.Set("stateDt", carry_.stateDt);
    }
    if (usesPre && preWidth_ > 0) {
        bind(vyr::kPreUnit, "preTex", preTarget_.Texture());
        main.Set("preTexel", 1.0f / float(preWidth_), 1.0f / float(preHeight_));
    }
    return bound;
}

void FXBase::ReleaseMemoryTargets() {
    echo_.Release();
    statePair_.Release();
    preTarget_.Release();
    stateWidth_ = stateHeight_ = 0;
    preWidth_ = preHeight_ = 0;
}
