// The memory passes' targets, made by the plan (for effects that ask for the
// passes: EnableState, EnablePre; the echo history makes its own,
// EchoHistory.h): the state's at a fraction of the announced viewport, the
// pre pass's at a fraction of the render size or at its fixed size. A target
// that cannot be had leaves its pass out of the frame (size 0); the state
// starts again in a frame whose targets are new.
#include "fx/FXBase.h"
#include "fx/pipeline/MemorySizes.h"

bool FXBase::PrepareStateTargets(const vyr::FramePlan& p) {
    int w, h;
    vyr::EchoOrStateSize(p.viewportWidth, p.viewportHeight, stateScale, w, h);
    if (w == stateWidth_ && h == stateHeight_ && statePair_.t[0].Exists()) return false;
    const bool ok = statePair_.t[0].Ensure(w, h, GL_RGBA16F) && statePair_.t[1].Ensure(w, h, GL_RGBA16F);
    if (!ok) statePair_.Release();
    stateWidth_ = ok ? w : 0;
    stateHeight_ = ok ? h : 0;
    return ok;
}

void FXBase::PreparePreTarget(const vyr::FramePlan& p) {
    int w, h;
    if (preFixedWidth > 0) {
        w = preFixedWidth;
        h = preFixedHeight;
    } else {
        vyr::PreSize(p.renderWidth, p.renderHeight, preScale, prePixelBudget, w, h);
    }
    const bool ok = preTarget_.Ensure(w, h, preFixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F);
    preWidth_ = ok ? w : 0;
    preHeight_ = ok ? h : 0;
}
