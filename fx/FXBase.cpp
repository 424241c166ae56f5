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

bool FXBase::LeanFrame() const {
    if (neverLean_ || !leanProgram_.IsReady()) return false;
    if (GetParam("Studio_3D") && ParamValue("Studio_3D", 0.0f) > 0.001f) return false;
    // While the reveal's program is not ready the reveal sits out.
    if (motionReveal && ParamValue("Motion_Mode", 0.0f) > 0.5f && ParamValue("Motion", 1.0f) > 0.001f &&
        historyProgram_.IsReady())
        return false;
    for (const LeanCondition& c : leanConditions_)
        if (ParamValue(c.param.c_str(), 0.0f) > c.threshold) return false;
    return true;
}

vyr::gl::Shader& FXBase::FrameProgram() { return LeanFrame() ? leanProgram_ : MainShader(); }

bool FXBase::Init() {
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

uint32_t FXBase::Render(ProcessOpenGLStruct* record) {
    if (!record || record->numInputTextures < 1 || !record->inputTextures || !record->inputTextures[0])
        return FF_FAIL;
    Frame f;
    f.input = record->inputTextures[0];
    if (programsBuilding_) programsBuilding_ = !PollPrograms();

    // The host's framebuffer and viewport, put back after every pass; the
    // plugin's own passes run in a clean state whatever the host left on.
    // Sampler objects matter only on the units our programs sample: 0 to 7
    // in every pass, the tile map and the inertia field, and the memory
    // passes' results where the effect uses them.
    unsigned units = 0xFFu | (1u << kTileMapUnit) | (1u << 15);
    if (usesState) units |= 1u << 8;
    if (echoCount > 0) units |= 0xFu << 9;
    hostState_.Capture(units);
    hostState_.UseOwnState();
    // Every pass draws the same quad: bound once for the frame.
    const vyr::gl::ScreenQuad::HoldScope quadBound(Quad());
    f.hostFbo = hostState_.DrawFramebuffer();
    glGetIntegerv(GL_VIEWPORT, f.hostViewport);

    const FFGLViewportStruct& viewport = GetViewport();
    if (!PrepareFieldTargets(vyr::FieldHeight(viewport.width, viewport.height), f.hostFbo)) {
        hostState_.Restore();
        return FF_FAIL;
    }

    const auto scope = GetParam("Scope");
    f.maskMode = (scope && scope->GetValue() < 0.5f) ? 2.0f : ParamValue("Mask_Source", 0.0f);
    f.lumaKey = ParamValue("Luma_Key", 0.12f);

    const int vw = f.hostViewport[2], vh = f.hostViewport[3];
    vyr::diag::PerfFrameBegin(perf_);
    const auto renderScale = GetParam("Render_Scale");
    f.scale = vyr::RenderScale(renderScale != nullptr, renderScale ? renderScale->GetValue() : 0.0f, vw, vh);
    if (!blitProgram_.IsReady()) f.scale = 1.0;  // no upscale yet: drawn at full size
    f.renderWidth = vyr::RenderSide(vw, f.scale);
    f.renderHeight = vyr::RenderSide(vh, f.scale);
    f.big = (forceBig_ || vyr::IsBigOutput(genericInertia, f.renderWidth, f.renderHeight)) && inertiaProgram_.IsReady();
    f.maxU = f.input->HardwareWidth ? float(f.input->Width) / float(f.input->HardwareWidth) : 1.0f;
    f.maxV = f.input->HardwareHeight ? float(f.input->Height) / float(f.input->HardwareHeight) : 1.0f;
    f.stageInput = f.input->Handle;
    f.lean = LeanFrame();  // as the shell chose the program it bound

    // "stab": steady the keyed edge before anything reads the input.
    vyr::diag::PassTimerBegin(vyr::diag::kPassStab);
    f.edgeSmooth = ParamValue("Edge_Smooth", 0.8f);
    f.amin = vyr::SmoothingRate(f.edgeSmooth, frameDt_);
    const bool revealAsked = motionReveal && ParamValue("Motion_Mode", 0.0f) > 0.5f && ParamValue("Motion", 1.0f) > 0.001f;
    f.reveal = revealAsked && historyProgram_.IsReady();
    f.revealWaits = revealAsked && !f.reveal;
    f.person = !scope || scope->GetValue() >= 0.5f;
    stabRanThisFrame_ = false;
    if ((f.person && f.edgeSmooth > 0.001f) || f.reveal) {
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
    f.inertia = ParamValue("Inertia", 1.0f);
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
    const AfterMain after = RunMainPass(f);
    vyr::diag::PassTimerBegin(vyr::diag::kPassBlit);
    if (after == AfterMain::kBlit) RunBlit(f);
    if (after == AfterMain::kCopy) RunCopy(f);
    vyr::diag::PassTimerBegin(vyr::diag::kPassDebris);
    if (f.debris) RunDebris(f);

    hostState_.Restore();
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
