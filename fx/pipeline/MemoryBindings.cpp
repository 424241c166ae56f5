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
    if (echoCount > 0 && echoWidth_ > 0) {
        static const char* const kNames[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
        const int n = echoCount;
        const double now = GetHostTime();
        float age[4];
        for (int i = 0; i < 4; ++i) {
            // Newest first; with fewer than four, the higher names repeat the oldest.
            const int index = ((carry_.echoWrite - 1 - std::min(i, n - 1)) % n + n) % n;
            bind(vyr::kEchoUnit + unsigned(i), kNames[i], echoTargets_[index].Texture());
            const double a = now - carry_.captureTimes[index];
            age[i] = a > 0.0 ? float(a) : 0.0f;
        }
        main.Set("echoAge", age[0], age[1], age[2], age[3]);
        main.Set("echoCount", n);
    }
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
    for (auto& t : echoTargets_) t.Release();
    statePair_.Release();
    preTarget_.Release();
    echoWidth_ = echoHeight_ = 0;
    stateWidth_ = stateHeight_ = 0;
    preWidth_ = preHeight_ = 0;
}
