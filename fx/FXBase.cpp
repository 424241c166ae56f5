#include "fx/FXBase.h"

#include <algorithm>

#include "diagnostics/PassTimer.h"
#include "fx/pipeline/FrameMath.h"
#include "plugin/ParamUniforms.h"

FXBase::FXBase() = default;
FXBase::~FXBase() = default;

void FXBase::EnableHistory(int count, float interval, float scale) {
    echoCount = std::clamp(count, 0, 4);
    echoInterval = interval;
    echoScale = scale;
}

void FXBase::EnableState(float scale, int iterations) {
    usesState = true;
    stateScale = scale;
    stateIterations = std::max(1, iterations);
}

void FXBase::EnablePre(float scale, int fixedWidth, int fixedHeight) {
    usesPre = true;
    preScale = scale;
    preFixedWidth = fixedWidth;
    preFixedHeight = fixedHeight;
}

float FXBase::ParamValue(const char* name, float fallback) const {
    // The same bounds as the shaders see, so no pass computes with NaN.
    for (const auto& p : GetParams())
        if (p->GetName() == name) return vyr::ShaderSafe(p->GetValue());
    return fallback;
}

float FXBase::BarPhase() const { return vyr::ShaderSafe(GetBarPhase()); }

vyr::gl::Shader& FXBase::FrameProgram() { return plan_.lean ? leanProgram_ : MainShader(); }

bool FXBase::Init() {
    if (fullWork_) {
        neverLean_ = neverSkipTiles_ = true;
        debris_.UseGenericRenderForTesting(true);
        debris_.DisableTilesForTesting(true);
    }
    // The host's input is read through a sampler of our own on the units
    // where a pass can bind it: unit 0 (every pass's input) and the reveal
    // unit, which holds the stage input while the reveal has no field yet.
    if (!inputSampler_.Create()) return false;
    hostState_.SetInputSampler(inputSampler_.Id(), (1u << 0) | (1u << 6));
    // Programs only: every render target is made by the first frame that
    // needs it (or by the rehearsal, which forgets them again).
    StartPrograms();
    if (!WaitFramePrograms() || !MainShader().Wait()) return false;
    programsBuilding_ = !PollPrograms();
    // Where the driver built everything before answering, it may still
    // compile each program's machine code at its first draw: that happens
    // in the rehearsal instead of in a show frame. Where it builds in the
    // background, the features wait for their programs frame by frame.
    if (!programsBuilding_) Rehearse();
    return true;
}

void FXBase::Clean() {
    FreePrograms();
    ReleaseTargets();
    hostState_.SetInputSampler(0, 0);
    inputSampler_.Release();
    plan_ = vyr::FramePlan();
    rehearsed_ = false;
}

void FXBase::ReleaseTargets() {
    vyr::ReleaseScratchTarget(fullSlot_);
    tileCells_.Release();
    tileMap_.Release();
    fieldRaw_.Release();
    fieldBlur_.Release();
    inertiaTarget_.Release();
    fieldPair_.Release();
    motionPair_.Release();
    ReleasePhysicsFramebuffers();
    physGrad_.Release();
    for (int k = 0; k < 2; ++k) {
        phys_[k].Release();
        spring_[k].Release();
    }
    stabPair_.Release();
    revealPair_.Release();
    vyr::ReleaseScratchTarget(lowResSlot_);
    debris_.ReleaseTargets();
    vyr::diag::PerfRelease(perf_);
    ReleaseMemoryTargets();

    fieldWidth_ = fieldHeight_ = 0;
    stabWidth_ = stabHeight_ = 0;
    lowResWidth_ = lowResHeight_ = 0;
    tileColumns_ = tileRows_ = 0;
    stabRanLastFrame_ = historyRanLastFrame_ = false;
}

void FXBase::ReleaseMemoryTargets() {
    for (auto& t : echoTargets_) t.Release();
    statePair_.Release();
    preTarget_.Release();
    echoWidth_ = echoHeight_ = 0;
    echoWrite_ = 0;
    lastCapture_ = -1.0;
    stateWidth_ = stateHeight_ = 0;
    lastStateTime_ = -1.0;
    preWidth_ = preHeight_ = 0;
}

void FXBase::RestoreHostViewport(const Frame& f) const {
    glViewport(f.hostViewport[0], f.hostViewport[1], f.hostViewport[2], f.hostViewport[3]);
}

uint32_t FXBase::Render(ProcessOpenGLStruct*) {
    // Everything was decided by PlanFrame, before the shell sent the frame's
    // program its uniforms; the passes below only carry the plan out.
    if (!plan_.drawable) {
        if (hostStateTaken_) hostState_.Restore();
        hostStateTaken_ = false;
        return FF_FAIL;
    }
    Frame f;
    static_cast<vyr::FramePlan&>(f) = plan_;
    f.stageInput = f.input->Handle;
    // Every pass draws the same quad: bound once for the frame.
    const vyr::gl::ScreenQuad::HoldScope quadBound(Quad());
    const int vw = f.viewportWidth, vh = f.viewportHeight;
    vyr::diag::PerfFrameBegin(perf_);

    // "stab": steady the keyed edge before anything reads the input.
    vyr::diag::PassTimerBegin(vyr::diag::kPassStab);
    f.amin = vyr::SmoothingRate(f.edgeSmooth, frameDt_);
    stabRanThisFrame_ = false;
    if (f.stabilise) {
        RunStabilisation(f);
    } else {
        stabRanLastFrame_ = false;
        historyRanLastFrame_ = false;
    }

    // "fields": mask, motion and body physics at field size.
    vyr::diag::PassTimerBegin(vyr::diag::kPassFields);
    RunMaskField(f);
    if (motionParams) RunMotionField(f);
    frameDt_ = vyr::FrameStep(GetHostTime(), lastPhysicsTime_);
    RunBodyPhysics(f);
    if (f.big && f.inertia > 0.0f && inertiaTarget_.Exists()) RunInertiaLowPass(f);
    RestoreHostViewport(f);
    OnFieldsReady();

    // "hist", "pre" and "state": memory passes of effects that ask for them.
    vyr::diag::PassTimerBegin(vyr::diag::kPassHist);
    if (echoCount > 0) RunEchoCapture(f);
    vyr::diag::PassTimerBegin(vyr::diag::kPassPre);
    if (usesPre) RunPrePass(f);
    vyr::diag::PassTimerBegin(vyr::diag::kPassState);
    if (usesState) RunStatePasses(f);

    // "main", "blit" and "debris".
    vyr::diag::PassTimerBegin(vyr::diag::kPassMain);
    RunMainPass(f);
    vyr::diag::PassTimerBegin(vyr::diag::kPassBlit);
    if (f.destination == vyr::MainDestination::kLowRes) RunBlit(f);
    if (f.destination == vyr::MainDestination::kFullSize) RunCopy(f);
    vyr::diag::PassTimerBegin(vyr::diag::kPassDebris);
    if (f.destination == vyr::MainDestination::kDebris) RunDebris(f);

    hostState_.Restore();
    hostStateTaken_ = false;
    vyr::diag::PassTimerReport();
    vyr::diag::PerfFrameEnd(perf_, vw, vh, f.scale);
    last_ = f;
    return FF_SUCCESS;
}

FXBase::Inspection FXBase::Inspect() {
    Inspection i{};
    i.maskField = fieldPair_.Newest().Texture();
    i.motionField = motionPair_.Newest().Texture();
    i.physField = phys_[physIndex_].Texture();
    i.springField = spring_[physIndex_].Texture();
    i.inertiaField = inertiaTarget_.Texture();
    i.stabField = stabPair_.Newest().Texture();
    i.revealField = revealPair_.Newest().Texture();
    i.lowRes = lowResSlot_.Target() ? lowResSlot_.Target()->Texture() : 0;
    i.fieldWidth = fieldWidth_;
    i.fieldHeight = fieldHeight_;
    i.stabWidth = stabWidth_;
    i.stabHeight = stabHeight_;
    i.lowResWidth = lowResWidth_;
    i.lowResHeight = lowResHeight_;
    i.renderWidth = last_.renderWidth;
    i.renderHeight = last_.renderHeight;
    i.renderScale = last_.scale;
    i.bigOutput = last_.big;
    i.stabRan = stabRanThisFrame_;
    i.historyRan = historyRanLastFrame_;
    i.lean = last_.lean;
    i.tiles = last_.tiles;
    i.destination = last_.destination;
    i.revealSitsOut = last_.revealSitsOut;
    i.frameDt = frameDt_;
    i.beatClock = beatClock_;
    i.amin = last_.amin;
    i.echoWidth = echoWidth_;
    i.echoHeight = echoHeight_;
    i.echoWrite = echoWrite_;
    for (int k = 0; k < 4; ++k) {
        i.echoTextures[k] = echoTargets_[k].Texture();
        i.captureTimes[k] = captureTimes_[k];
    }
    i.stateWidth = stateWidth_;
    i.stateHeight = stateHeight_;
    i.preWidth = preWidth_;
    i.preHeight = preHeight_;
    i.stateTex = statePair_.Newest().Texture();
    i.preTex = preTarget_.Texture();
    i.stateDt = stateDt_;
    return i;
}
