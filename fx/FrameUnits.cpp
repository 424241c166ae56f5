// What FXBase hands each unit of the frame: the values a unit reads, taken
// from the plan and from the units before it, and the unit's pipelines
// (Pipelines.h). Render (FXBase.cpp) calls these in the frame's order.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"
#include "fx/pipeline/MainPass.h"
#include "fx/pipeline/TextureUnits.h"
#include "fx/pipeline/ToHost.h"
#include "platform/gl/TextureBinding.h"

// Each pipeline is listed once, however many of its bindings read the host's input. The pointers
// lead into pipelines_, so the list holds only while that container is unchanged.
vyr::InputKinds::Readers FXBase::HostInputReaders() const {
    vyr::InputKinds::Readers readers;
    for (const vyr::Pipeline& p : pipelines_)
        for (const vyr::Binding& b : p.bindings)
            if (b.kind.hostInput) {
                readers.push_back(&p);
                break;
            }
    return readers;
}

// Needs f.stageInput set. The passes run in the order mask, slopes, physics, inertia, and their
// results reach the later units only through f.fields.
void FXBase::RunFields(Frame& f) {
    const vyr::PassContext pass = PassContextOf(f);
    vyr::Fields::MaskInputs mask;
    mask.stageInput = f.stageInput;
    mask.maxU = f.plan.maxU;
    mask.maxV = f.plan.maxV;
    mask.maskMode = f.plan.maskMode;
    mask.lumaKey = f.plan.lumaKey;
    mask.smoothRate = f.plan.fieldSmoothRate;
    mask.motionSens = f.plan.motionSens;
    mask.motionDecay = f.plan.motionFieldDecay;
    using vyr::PipelineId;
    // The first pipeline follows the instance's motionParams switch, not the plan, so it is the
    // same in every frame while that switch stands.
    fields_.RunMask(pass,
                    {Pipe(motionParams ? PipelineId::kMaskMotion : PipelineId::kMask), Pipe(PipelineId::kBlurHorizontal),
                     Pipe(PipelineId::kBlurVertical), Pipe(PipelineId::kSmooth)},
                    mask);
    // A lean frame leaves out only the slopes; the mask and physics passes still run.
    if (!f.plan.lean)
        fields_.RunSlopes(pass,
                          {Pipe(PipelineId::kFieldSlopes), Pipe(PipelineId::kFieldSlopesColour),
                           Pipe(PipelineId::kFieldSlopesMask)},
                          slopesOneAtATime_);
    fields_.RunPhysics(pass,
                       {Pipe(PipelineId::kPhysicsGradients), Pipe(PipelineId::kPhysics), Pipe(PipelineId::kPhysicsOne)},
                       f.plan.step, f.plan.inertia);
    if (f.plan.inertiaLowPass) fields_.RunInertia(pass, Pipe(PipelineId::kInertia), f.plan.inertiaAspect);
    // Taken after the last pass, because the tile map, the main pass, debris and the memory reads
    // all take their field textures from this value.
    f.fields = fields_.Out();
}

void FXBase::RunMainPass(Frame& f) {
    using vyr::PipelineId;
    // The tile map is made from this frame's mask field, so RunFields has to come first, and it
    // must be done before the main pass reads it through d.tileMap.
    if (f.plan.tiles) {
        vyr::TileMap::Inputs in;
        in.stageInput = f.stageInput;
        in.maskField = f.fields.mask;
        in.stageWidth = f.plan.stageWidth;
        in.stageHeight = f.plan.stageHeight;
        in.maxU = f.plan.maxU;
        in.maxV = f.plan.maxV;
        in.renderWidth = f.plan.renderWidth;
        in.renderHeight = f.plan.renderHeight;
        in.rimSplit = f.plan.rimSplit;
        tileMap_.Run(PassContextOf(f),
                     {Pipe(PipelineId::kTileCells), Pipe(PipelineId::kTileFieldMax), Pipe(PipelineId::kTileReach)}, in,
                     f.plan.tileReach);
    }
    // Outside the branch above, so the main pass starts from the host's viewport with or without
    // tiles.
    RestoreHostViewport(f);

    vyr::MainPass::Destination d;
    d.target = f.plan.mainTarget;
    d.borrowed = f.plan.borrowsHost ? hostBorrow_.Fbo() : 0;
    // True in two cases: a full-size target drawn with spans, or depth marks without tiles. For
    // example, kLowRes with depthMarks and tiles both on gives false, and turning tiles off gives
    // true.
    d.keepColour = (f.plan.destination == vyr::MainDestination::kFullSize && f.plan.spans) ||
                   (f.plan.depthMarks && !f.plan.tiles);
    d.depthMarks = f.plan.depthMarks;
    d.tiles = f.plan.tiles;
    // Set even when no tile map was run for this frame; d.tiles tells the two cases apart.
    d.tileMap = &tileMap_;
    d.renderWidth = f.plan.renderWidth;
    d.renderHeight = f.plan.renderHeight;

    vyr::MainPass::Reads r;
    r.stageInput = f.stageInput;
    r.fields = f.fields;
    r.motion = motionParams;
    r.inertia = genericInertia;
    r.big = f.plan.big;
    r.revealUnit = motionReveal;
    // Until the reveal texture exists, the stage input stands in, so the field still names a
    // texture of this frame.
    r.revealField = stab_.RevealExists() ? stab_.RevealTexture() : f.stageInput;
    r.reveal = f.plan.reveal;
    r.maxU = f.plan.maxU;
    r.maxV = f.plan.maxV;
    // True only when the plan gives the main pass a target of its own; the two numbers below are
    // copied either way.
    r.setResolution = f.plan.mainTarget != nullptr;
    r.resolution[0] = f.plan.resolution[0];
    r.resolution[1] = f.plan.resolution[1];
    r.beatClock = f.plan.beatClock;

    // The hooks capture this and the frame by reference, so they must not be kept beyond this
    // call.
    vyr::MainPass::Hooks hooks;
    hooks.bindMemory = [this, &f](vyr::gl::Shader& main) { return BindMemoryForMain(f, main); };
    hooks.sendParameters = [this](vyr::gl::Shader& program) {
        SendDefaultUniforms(program);
        SendParams(program);
    };
    // The brand calls enclose the effect's own: first before the draw, last after it.
    hooks.beforeDraw = [this](vyr::gl::Shader& program) {
        if (usesBrand) OnBrandUniforms(program.GetGLID());
        OnBeforeMainDraw();
    };
    hooks.afterDraw = [this](vyr::gl::Shader&) {
        OnAfterMainDraw();
        if (usesBrand) OnAfterBrandDraw();
    };

    // The two rim pipelines are passed as pointers, null when the plan has no rim split; the other
    // two are always given.
    vyr::MainPass::Draw(PassContextOf(f), d,
                        {Pipe(PipelineId::kSpanDepth), f.plan.rimSplit ? &Pipe(PipelineId::kRimDepth) : nullptr,
                         Pipe(f.plan.mainPipeline), f.plan.rimSplit ? &Pipe(PipelineId::kMainNoRim) : nullptr},
                        r, hooks);
    // The host's buffer is not held past the pass.
    if (f.plan.borrowsHost) hostBorrow_.Detach();
}

// At most one of the two draws runs: low resolution is upscaled, and full size is copied unless
// the main pass borrowed the host's buffer. The slot's target is dereferenced unchecked, so it
// must exist whenever the plan picks that destination.
void FXBase::RunToHost(Frame& f) {
    vyr::ToHost out;
    for (int i = 0; i < 4; ++i) out.viewport[i] = f.plan.hostViewport[i];
    out.spans = f.plan.spans ? &tileMap_ : nullptr;
    out.renderWidth = f.plan.renderWidth;
    out.renderHeight = f.plan.renderHeight;
    if (f.plan.destination == vyr::MainDestination::kLowRes)
        vyr::Upscale(PassContextOf(f), Pipe(f.plan.toHostPipeline), *lowResSlot_.Target(), out);
    if (f.plan.destination == vyr::MainDestination::kFullSize && !f.plan.borrowsHost)
        vyr::CopyToHost(PassContextOf(f), Pipe(f.plan.toHostPipeline), *fullSlot_.Target(), out);
}

// The "debris" group: what debris needs from the frame, handed to it after
// the main pass drew the effect into its capture (fx/debris/Debris.cpp
// simulates, captures the newborn pieces and composes into the host).
void FXBase::RunDebris(Frame& f) {
    // The fields come from f.fields, so RunFields must have run in this frame.
    vyr::DebrisFrame d;
    d.hostFbo = f.plan.hostFbo;
    for (int i = 0; i < 4; ++i) d.hostViewport[i] = f.plan.hostViewport[i];
    d.maskField = f.fields.mask;
    d.physField = f.fields.phys;
    d.motionField = f.fields.motion;
    d.dt = f.plan.step;
    d.amount = f.plan.debrisAmount;
    d.inertia = f.plan.inertia;
    d.collide = f.plan.collide;
    d.ground = f.plan.ground;
    d.material = f.plan.material;
    d.defaultMaterial = defaultMaterial;
    d.hostState = &hostState_;  // its final draw lands under the host's blending
    debris_.Step(d, Quad());
}

// The memory passes' results as the main pass reads them (echo history,
// state, pre), what their programs read of the frame, and their targets
// given back.
unsigned FXBase::BindMemoryForMain(Frame& f, vyr::gl::Shader& main) {
    unsigned bound = 0;
    // Keeps three things in step for a unit: the texture bound there, the sampler pointing at it
    // and its bit in the returned mask.
    auto bind = [&](unsigned unit, const char* sampler, GLuint texture) {
        vyr::gl::BindTexture(unit, texture);
        main.SetSampler(sampler, int(unit));
        bound |= vyr::Bit(unit);
    };
    if (echoCount > 0) bound |= echo_.Bind(main, f.plan.hostTime);
    // The width test also keeps the texel division below from dividing by zero. A 256 by 128 state
    // target gives a stateTexel of 0.00390625 and 0.0078125.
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
    // The memory passes have a beat clock of their own in the plan, apart from the beatClock the
    // main pass gets.
    r.beatClock = f.plan.memoryBeatClock;
    return r;
}

// Releases all three without looking at the effect's switches, so the caller need not check which
// are in use.
void FXBase::ReleaseMemoryTargets() {
    echo_.Release();
    state_.Release();
    pre_.Release();
}
