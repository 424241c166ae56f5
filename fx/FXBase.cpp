#include "fx/FXBase.h"

#include <algorithm>

#include "diagnostics/PassTimer.h"
#include "fx/EffectAssembly.h"
#include "fx/pipeline/FrameMath.h"
#include "fx/pipeline/MainPass.h"
#include "fx/pipeline/TextureUnits.h"
#include "fx/pipeline/ToHost.h"
#include "plugin/ParamUniforms.h"

FXBase::FXBase() {
    // Names a GPU debugger (and the benchmarks) show for the targets, given
    // to each texture and framebuffer whenever it is made.
}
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

vyr::gl::Shader& FXBase::FrameProgram() {
    if (pipelines_.empty()) return MainShader();
    return *Pipe(plan_.mainPipeline).program;
}

std::vector<vyr::gl::Define> FXBase::MainProgramDefines() const {
    if (fullWork_ || !vyr::ShortcutsOn()) return {{"FX_SHORTCUTS", "0"}};
    return {};
}

bool FXBase::Init() {
    if (fullWork_) {
        neverLean_ = neverSkipTiles_ = wholePairs_ = true;
        debris_.UseGenericRenderForTesting(true);
        debris_.DisableTilesForTesting(true);
    }
    fields_.Configure(motionParams, genericInertia);
    if (!inputSampler_.Create()) return false;
    hostState_.SetInputSampler(inputSampler_.Id(), vyr::kHostInputUnits);
    // Programs only: every render target is made by the first frame that
    // needs it (or by the rehearsal, which forgets them again).
    StartPrograms();
    vyr::PipelineSources sources;
    sources.programs = programs_;
    sources.main = &MainShader();
    sources.needs = Needs();
    sources.preFormat = PreFormat();
    sources.depthMarks = skipEmptyTiles_ && !neverSkipTiles_;
    pipelines_ = vyr::FramePipelines(sources);
    if (!WaitFramePrograms() || !MainShader().Wait()) return false;
    PollPrograms();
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
    hostBorrow_.Release();
    vyr::ReleaseScratchTarget(fullSlot_);
    tileMap_.Release();
    fields_.Release();
    stab_.Release();
    stageCopy_.Release();
    vyr::ReleaseScratchTarget(lowResSlot_);
    debris_.ReleaseTargets();
    vyr::diag::PerfRelease(perf_);
    ReleaseMemoryTargets();

    lowResWidth_ = lowResHeight_ = 0;
    // The temporal stages start afresh with their targets; the host's
    // timeline goes on (its physics time restarts with the field targets).
}

void FXBase::RestoreHostViewport(const Frame& f) const {
    glViewport(f.plan.hostViewport[0], f.plan.hostViewport[1], f.plan.hostViewport[2], f.plan.hostViewport[3]);
}

void FXBase::PlanFrame(ProcessOpenGLStruct* record) {
    vyr::FrameOptions options;
    options.forceBig = bigForTesting_;
    Plan(record, options);
}

uint32_t FXBase::Render(ProcessOpenGLStruct*) {
    // Everything was decided by the plan, before the shell sent the frame's
    // program its uniforms; the passes below only carry it out.
    if (!plan_.drawable) {
        if (hostStateTaken_) hostState_.Restore();
        hostStateTaken_ = false;
        return FF_FAIL;
    }
    Frame f{plan_, plan_.input->Handle, false, {}};
    // Every pass draws the same quad: bound once for the frame.
    const vyr::gl::ScreenQuad::HoldScope quadBound(Quad());
    const bool timed = f.plan.options.timed;
    auto group = [timed](int g) {
        if (timed) vyr::diag::PassTimerBegin(g);
    };
    vyr::diag::PerfFrameBegin(perf_);

    // "stab": steady the keyed edge before anything reads the input.
    group(vyr::diag::kPassStab);
    // The frame's clock, as the plan decided it, carried to the next frame.
    timeline_.frameDt = f.plan.step;
    timeline_.lastPhysicsTime = f.plan.hostTime;
    timeline_.barCount = f.plan.barCount;
    timeline_.lastBarPhase = f.plan.barPhase;
    timeline_.beatClock = f.plan.beatClock;
    if (f.plan.newInputKind)
        inputKinds_.Prepare(PassContextOf(f), HostInputReaders(), f.plan.input->Handle, f.plan.inputKind);
    if (f.plan.stabilise) {
        // At the input's own size every read falls on a texel centre.
        vyr::Stabilisation::Reveal reveal;
        if (f.plan.reveal) {
            reveal.pipeline = &Pipe(vyr::PipelineId::kHistory);
            reveal.threshold = f.plan.revealThreshold;
            reveal.decay = f.plan.revealDecay;
        }
        f.stageInput = stab_.Run(PassContextOf(f),
                                 Pipe(f.plan.stabSameSize ? vyr::PipelineId::kStabiliseSameSize
                                                          : vyr::PipelineId::kStabilise),
                                 f.plan.input->Handle, f.plan.stabHistory, f.plan.amin, reveal);
        f.stabRan = true;
    } else {
        stab_.SatOut();
        if (f.plan.stageCopy)
            f.stageInput =
                stageCopy_.Draw(PassContextOf(f), Pipe(vyr::PipelineId::kStageCopy), f.plan.input->Handle);
    }

    // "fields": mask, motion and body physics at field size.
    group(vyr::diag::kPassFields);
    RunFields(f);
    RestoreHostViewport(f);
    OnFieldsReady();

    // "hist", "pre" and "state": memory passes of effects that ask for them.
    group(vyr::diag::kPassHist);
    if (echoCount > 0) {
        echo_.Capture(PassContextOf(f), Pipe(vyr::PipelineId::kEchoCopy), f.stageInput, f.plan.maxU, f.plan.maxV,
                      f.plan.hostTime, f.plan.echoInterval, f.plan.echoFresh);
        RestoreHostViewport(f);
    }
    group(vyr::diag::kPassPre);
    const vyr::SendParameters send = [this](vyr::gl::Shader& program) {
        SendDefaultUniforms(program);
        SendParams(program);
    };
    if (usesPre) {
        pre_.Draw(PassContextOf(f), Pipe(vyr::PipelineId::kPre), send, MemoryReadsOf(f), f.plan.renderWidth,
                  f.plan.renderHeight);
        RestoreHostViewport(f);
    }
    group(vyr::diag::kPassState);
    if (usesState) {
        state_.Step(PassContextOf(f), Pipe(vyr::PipelineId::kState), send, stateIterations, MemoryReadsOf(f),
                    usesPre ? &pre_ : nullptr, f.plan.hostTime, f.plan.stateFresh, f.plan.viewportWidth,
                    f.plan.viewportHeight);
        RestoreHostViewport(f);
    }

    // "main", "blit" (the upscale, or the copy to the host) and "debris".
    group(vyr::diag::kPassMain);
    RunMainPass(f);
    group(vyr::diag::kPassBlit);
    RunToHost(f);
    group(vyr::diag::kPassDebris);
    if (f.plan.destination == vyr::MainDestination::kDebris) RunDebris(f);

    hostState_.Restore();
    hostStateTaken_ = false;
    if (timed) vyr::diag::PassTimerReport();
    vyr::diag::PerfFrameEnd(perf_, f.plan.viewportWidth, f.plan.viewportHeight, f.plan.scale);
    lastStabRan_ = f.stabRan;
    return FF_SUCCESS;
}

FXBase::Inspection FXBase::Inspect() {
    Inspection i{};
    const vyr::Fields::Output fields = fields_.Out();
    i.maskField = fields.mask;
    i.fieldSlopes = fields.slopes;
    i.fieldMaskSlopes = fields.maskSlopes;
    i.motionField = fields.motion;
    i.physField = fields.phys;
    i.springField = fields.spring;
    i.inertiaField = fields.inertia;
    i.stabField = stab_.Texture();
    i.revealField = stab_.RevealTexture();
    i.stageCopy = stageCopy_.Target().Texture();
    i.lowRes = lowResSlot_.Target() ? lowResSlot_.Target()->Texture() : 0;
    i.fieldWidth = fields.width;
    i.fieldHeight = fields.height;
    i.stabWidth = stab_.Width();
    i.stabHeight = stab_.Height();
    i.lowResWidth = lowResWidth_;
    i.lowResHeight = lowResHeight_;
    i.renderWidth = plan_.renderWidth;
    i.renderHeight = plan_.renderHeight;
    i.renderScale = plan_.scale;
    i.bigOutput = plan_.big;
    i.stabRan = lastStabRan_;
    i.historyRan = stab_.HistoryRanLastFrame();
    i.lean = plan_.lean;
    i.tiles = plan_.tiles;
    i.rimSplit = plan_.rimSplit;
    i.borrowsHost = plan_.borrowsHost;
    i.destination = plan_.destination;
    i.revealSitsOut = plan_.revealSitsOut;
    i.frameDt = timeline_.frameDt;
    i.beatClock = timeline_.beatClock;
    i.amin = plan_.amin;
    i.echoWidth = echo_.Width();
    i.echoHeight = echo_.Height();
    i.echoWrite = echo_.NextWrite();
    for (int k = 0; k < 4; ++k) {
        i.echoTextures[k] = echo_.Texture(k);
        i.captureTimes[k] = echo_.CaptureTime(k);
    }
    i.stateWidth = state_.Width();
    i.stateHeight = state_.Height();
    i.preWidth = pre_.Width();
    i.preHeight = pre_.Height();
    i.stateTex = state_.Texture();
    i.preTex = pre_.Texture();
    i.stateDt = state_.Dt();
    return i;
}
