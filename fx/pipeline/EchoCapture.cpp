// Echo history, for effects that ask for it (EnableHistory): up to four past
// frames of the stage input, each captured at an interval, at a fraction of
// the announced viewport.
#include <algorithm>
#include <cmath>

#include "fx/FXBase.h"
#include "fx/pipeline/MemorySizes.h"

void FXBase::RunEchoCapture(Frame& f) {
    const int n = echoCount;
    const bool fresh = f.plan.echoFresh;
    const double now = f.plan.hostTime;
    // After a pause (or a jump back) the history is refilled with the current
    // frame; so is it when the host sends no usable time, which is not kept
    // as the last capture (a NaN there would never let a capture come due).
    const bool timeValid = std::isfinite(now);
    const double last = carry_.lastCapture;
    const bool forced = fresh || !timeValid || last < 0.0 || now < last || now - last > 1.5;
    const float interval = f.plan.echoInterval;
    if (echoWidth_ <= 0 || !(forced || now - last >= double(interval))) return;

    vyr::gl::Shader& copy = Program(vyr::ProgramId::kEchoCopy);
    auto capture = [&](int i) {
        auto pass = Pass(echoTargets_[i], copy, f);
        pass.Texture(0, "inputTexture", f.stageInput);
        copy.Set("maxUV", f.plan.maxU, f.plan.maxV);
        pass.Draw();
        carry_.captureTimes[i] = now;
    };
    if (forced) {
        for (int i = 0; i < n; ++i) capture(i);
        carry_.echoWrite = 0;
    } else {
        capture(carry_.echoWrite);
        carry_.echoWrite = (carry_.echoWrite + 1) % n;
    }
    carry_.lastCapture = timeValid ? now : -1.0;
    RestoreHostViewport(f);
}
