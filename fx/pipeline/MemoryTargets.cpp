// The sizes of the memory passes' targets, decided by the plan (for effects
// that ask for the passes: EnableHistory, EnableState, EnablePre), which has
// the units make them (EchoHistory.h, StateMemory.h, PrePass.h): the echo
// history's and the state's at a fraction of the announced viewport, the pre
// pass's at a fraction of the render size or at its fixed size.
#include "fx/FXBase.h"
#include "fx/pipeline/MemorySizes.h"

bool FXBase::PrepareEchoTargets(const vyr::FramePlan& p) {
    int w, h;
    vyr::EchoOrStateSize(p.viewportWidth, p.viewportHeight, echoScale, w, h);
    return echo_.Prepare(w, h, echoCount);
}

bool FXBase::PrepareStateTargets(const vyr::FramePlan& p) {
    int w, h;
    vyr::EchoOrStateSize(p.viewportWidth, p.viewportHeight, stateScale, w, h);
    return state_.Prepare(w, h);
}

void FXBase::PreparePreTarget(const vyr::FramePlan& p) {
    int w, h;
    if (preFixedWidth > 0) {
        w = preFixedWidth;
        h = preFixedHeight;
    } else {
        vyr::PreSize(p.renderWidth, p.renderHeight, preScale, prePixelBudget, w, h);
    }
    pre_.Prepare(w, h, PreFormat());
}
