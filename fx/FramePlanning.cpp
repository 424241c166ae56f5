// Planning a frame: the programs polled, the host's state taken over, every
// parameter the frame depends on read, and every choice of path made, with
// the targets each chosen path needs made or acquired. See FramePlan.h.
#include <algorithm>

#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"
#include "fx/pipeline/MemorySizes.h"
#include "fx/pipeline/TextureUnits.h"
#include "fx/pipeline/TileGrid.h"

namespace {

// A side of the announced viewport as an int; no real viewport comes near
// the bound, which only keeps a hostile value from overflowing.
int ViewportSide(uint32_t side) { return int(std::min<uint32_t>(side, 1u << 16)); }

// A side of the stabilisation targets: the input's allocated side, 1 to 65536.
int TextureSide(uint32_t allocated) { return int(std::min<uint32_t>(std::max<uint32_t>(1u, allocated), 1u << 16)); }

}  // namespace

bool FXBase::DepthMarksReady() const {
    return skipEmptyTiles_ && !neverSkipTiles_ && FeatureReady(vyr::Feature::kTiles);
}

bool FXBase::LeanFrame(const vyr::FramePlan& p) const {
    if (neverLean_ || !FeatureReady(vyr::Feature::kLean)) return false;
    if (p.studio > 0.001f) return false;
    for (const LeanCondition& c : leanConditions_)
        if (ParamValue(c.param.c_str(), 0.0f) > c.threshold) return false;
    return true;
}

void FXBase::Plan(ProcessOpenGLStruct* record, const vyr::FrameOptions& options) {
    vyr::FramePlan p;
    p.options = options;
    hostStateTaken_ = false;
    // A program the driver finished since the last frame serves its feature
    // from this frame on: asked here, once, before anything is decided.
    if (programsBuilding_) PollPrograms();
    if (!record || record->numInputTextures < 1 || !record->inputTextures || !record->inputTextures[0]) {
        plan_ = p;
        return;
    }
    p.input = record->inputTextures[0];

    // The host's framebuffer and viewport, put back after every pass; the
    // plugin's own passes run in a clean state whatever the host left on, and
    // read the host's texture through the plugin's own sampler.
    unsigned units = vyr::kFrameUnits;
    if (usesState) units |= vyr::kStateUnits;
    if (echoCount > 0) units |= vyr::kEchoUnits;
    hostState_.Capture(units);
    hostState_.UseOwnState();
    hostStateTaken_ = true;
    p.hostFbo = hostState_.DrawFramebuffer();
    glGetIntegerv(GL_VIEWPORT, p.hostViewport);

    const FFGLViewportStruct& viewport = GetViewport();
    p.viewportWidth = ViewportSide(viewport.width);
    p.viewportHeight = ViewportSide(viewport.height);
    bool fieldsAnew = false;
    if (!fields_.Prepare(vyr::FieldHeight(viewport.width, viewport.height), p.hostFbo, &fieldsAnew)) {
        plan_ = p;
        return;
    }
    if (fieldsAnew) timeline_.lastPhysicsTime = -1.0;  // the physics starts afresh with them

    // Sizes, from the announced viewport.
    const auto renderScale = GetParam("Render_Scale");
    p.scale = vyr::RenderScale(renderScale != nullptr, renderScale ? renderScale->GetValue() : 0.0f,
                               p.viewportWidth, p.viewportHeight);
    if (p.scale < 0.999 && !FeatureReady(vyr::Feature::kUpscale)) {
        p.scale = 1.0;  // no upscale yet: drawn at full size
    }
    p.renderWidth = vyr::RenderSide(p.viewportWidth, p.scale);
    p.renderHeight = vyr::RenderSide(p.viewportHeight, p.scale);
    const bool bigAsked = options.forceBig || vyr::IsBigOutput(genericInertia, p.renderWidth, p.renderHeight);
    p.big = bigAsked && FeatureReady(vyr::Feature::kBigOutput);
    p.maxU = p.input->HardwareWidth ? float(p.input->Width) / float(p.input->HardwareWidth) : 1.0f;
    p.maxV = p.input->HardwareHeight ? float(p.input->Height) / float(p.input->HardwareHeight) : 1.0f;

    // The clock. The field targets above restart the physics' clock when
    // they are made anew.
    p.hostTime = GetHostTime();
    double lastTime = timeline_.lastPhysicsTime;
    p.step = vyr::FrameStep(p.hostTime, lastTime);
    p.fieldStep = timeline_.frameDt;
    p.barPhase = BarPhase();
    p.barCount = timeline_.barCount + (p.barPhase < timeline_.lastBarPhase - 0.5f ? 1.0f : 0.0f);
    p.beatClock = p.barCount + p.barPhase;
    p.memoryBeatClock = timeline_.barCount + p.barPhase;

    // Parameters.
    const auto scope = GetParam("Scope");
    p.person = !scope || scope->GetValue() >= 0.5f;
    p.maskMode = !p.person ? 2.0f : ParamValue("Mask_Source", 0.0f);
    p.lumaKey = ParamValue("Luma_Key", 0.12f);
    p.edgeSmooth = ParamValue("Edge_Smooth", 0.8f);
    p.inertia = ParamValue("Inertia", 1.0f);
    p.studio = ParamValue("Studio_3D", 0.0f);
    p.debrisAmount = ParamValue("Debris", 0.0f);
    p.collide = ParamValue("Collide", 1.0f);
    p.ground = ParamValue("Ground", 1.0f);
    p.material = vyr::RoundToInt(ParamValue("Material", 0.0f));
    p.echoInterval = GetParam("Delay") ? std::max(0.02f, ParamValue("Delay", 0.0f)) : echoInterval;
    p.motionSens = std::clamp(ParamValue("Motion_Sens", vyr::kMotionSensDefault), 0.0f, 1.0f);
    p.motionDecay = ParamValue("Motion_Decay", vyr::kMotionDecayDefault);
    p.amin = vyr::SmoothingRate(p.edgeSmooth, p.fieldStep);
    p.fieldSmoothRate = p.edgeSmooth > 0.001f ? p.amin : 1.0f;
    p.motionFieldDecay = vyr::DecayPerFrame(p.motionDecay, p.fieldStep);

    // The stabilisation and the reveal it carries.
    const bool revealAsked =
        motionReveal && ParamValue("Motion_Mode", 0.0f) > 0.5f && ParamValue("Motion", 1.0f) > 0.001f;
    p.reveal = revealAsked && FeatureReady(vyr::Feature::kReveal);
    p.stabilise = (p.person && p.edgeSmooth > 0.001f) || p.reveal;
    if (p.stabilise && !PrepareStabilisationTargets(p)) p.stabilise = false;  // tried again next frame
    if (p.reveal && (!p.stabilise || !stab_.PrepareReveal())) p.reveal = false;
    if (p.stabilise) {
        p.stabSameSize = stab_.SameSize(int(p.input->HardwareWidth), int(p.input->HardwareHeight));
        p.stabHistory = stab_.HasHistory();
    }
    p.revealThreshold = 0.14f - 0.11f * p.motionSens;
    p.revealDecay = p.motionFieldDecay;
    p.revealSitsOut = revealAsked && !p.reveal;
    {
        GLint size[2] = {0, 0};
        p.inputKind = InputTexture(*p.input, size);
        p.newInputKind = preparesKinds_ && !inputKinds_.Met(p.inputKind);
        if (!p.stabilise) {
            p.stageWidth = size[0];
            p.stageHeight = size[1];
            p.stageCopy = !p.inputKind.Plain() && stageCopy_.Prepare(p.stageWidth, p.stageHeight);
        }
    }
    // The stage input is a target of the plugin's, allocated a texel longer
    // where a side would be a power of two (Extent): the visible part of
    // it, as later passes select it with maxUV, shrinks by the same ratio.
    {
        const vyr::gl::RenderTarget* stage = p.stabilise ? &stab_.Output() : p.stageCopy ? &stageCopy_.Target() : nullptr;
        if (stage && (stage->AllocatedWidth() != stage->Width() || stage->AllocatedHeight() != stage->Height())) {
            p.maxU = float(double(p.maxU) * stage->Width() / stage->AllocatedWidth());
            p.maxV = float(double(p.maxV) * stage->Height() / stage->AllocatedHeight());
        }
        if (stage) {
            p.stageWidth = stage->AllocatedWidth();
            p.stageHeight = stage->AllocatedHeight();
        }
    }

    p.lean = LeanFrame(p);

    // The memory passes' targets, for effects that ask for them.
    if (echoCount > 0) p.echoFresh = PrepareEchoTargets(p);
    if (usesState) p.stateFresh = PrepareStateTargets(p);
    if (usesPre) PreparePreTarget(p);

    // Where the main pass draws, and whether it skips empty tiles there.
    const bool tilesPossible = TilesPossible(p);
    p.destination = ChooseDestination(p, tilesPossible);
    p.mainTarget = p.destination == vyr::MainDestination::kDebris     ? debris_.Capture()
                   : p.destination == vyr::MainDestination::kLowRes   ? lowResSlot_.Target()
                   : p.destination == vyr::MainDestination::kFullSize ? fullSlot_.Target()
                                                                      : nullptr;
    const vyr::gl::RenderTarget* offscreen = p.mainTarget;
    // Tiles are skipped only where the depth test can turn them away.
    p.depthMarks = offscreen && offscreen->HasDepth() && DepthMarksReady();
    p.tiles = tilesPossible && p.depthMarks;
    // Marks over every tile still bind the map (their pipeline's unit).
    if (p.depthMarks && !p.tiles) tileMap_.PrepareMap(p.renderWidth, p.renderHeight);
    // Studio 3D's rim tube can be drawn (the tile map planned its levels).
    p.rimSplit = p.tiles && p.tileReach.RimReaches() && FeatureReady(vyr::Feature::kRimSplit);
    p.spans = p.tiles && !hostState_.HostBlends() &&
              (p.destination == vyr::MainDestination::kFullSize || p.destination == vyr::MainDestination::kLowRes);
    // Held only over a main pass (a frame that ended before its own left it).
    hostBorrow_.Detach();
    p.borrowsHost = p.depthMarks && p.destination == vyr::MainDestination::kFullSize && !hostState_.HostBlends() &&
                    BorrowHostColour(p);
    // The blit after a main pass into a target of the plugin's own: over
    // the spans or over the whole viewport.
    using vyr::PipelineId;
    if (p.destination == vyr::MainDestination::kLowRes)
        p.toHostPipeline = p.spans ? PipelineId::kUpscaleSpans : PipelineId::kUpscale;
    else
        p.toHostPipeline = p.spans ? PipelineId::kCopyToHostSpans : PipelineId::kCopyToHost;
    if (!offscreen)
        p.mainPipeline = !p.lean    ? PipelineId::kMainIntoHost
                         : p.reveal ? PipelineId::kLeanRevealIntoHost
                                    : PipelineId::kLeanIntoHost;
    else if (!p.depthMarks)
        p.mainPipeline = !p.lean ? PipelineId::kMainOwn : p.reveal ? PipelineId::kLeanRevealOwn : PipelineId::kLeanOwn;
    else
        p.mainPipeline = p.rimSplit ? PipelineId::kMainOnRimMarks
                         : !p.lean  ? PipelineId::kMainOnMarks
                         : p.reveal ? PipelineId::kLeanRevealOnMarks
                                    : PipelineId::kLeanOnMarks;
    if (offscreen) {
        p.resolution[0] = float(p.renderWidth);
        p.resolution[1] = float(p.renderHeight);
    } else {
        // As the shell sends it: the announced viewport.
        p.resolution[0] = float(viewport.width);
        p.resolution[1] = float(viewport.height);
    }
    p.inertiaLowPass = p.big && p.inertia > 0.0f && fields_.InertiaExists();
    p.inertiaAspect = p.resolution[1] / std::max(1.0f, p.resolution[0]);

    p.drawable = true;
    plan_ = p;
    // Planning binds targets to clear them: the host's framebuffer again.
    glBindFramebuffer(GL_FRAMEBUFFER, p.hostFbo);
}

bool FXBase::TilesPossible(vyr::FramePlan& p) {
    if (!skipEmptyTiles_ || neverSkipTiles_ || usesBrand || !p.person) return false;
    if (!FeatureReady(vyr::Feature::kTiles)) return false;
    const vyr::Fields::Output fields = fields_.Out();  // made above
    vyr::TileReachInputs reach;
    reach.inertiaMoves = genericInertia;
    reach.inertia = p.inertia;
    reach.effectLevel = EmptyFieldLevel();
    reach.studio = p.lean ? 0.0f : p.studio;
    reach.fieldWidth = fields.width;
    reach.fieldHeight = fields.height;
    return vyr::TileReachFor(reach, &p.tileReach) &&
           tileMap_.Prepare(p.stageWidth, p.stageHeight, p.renderWidth, p.renderHeight, fields.width, fields.height);
}

bool FXBase::PrepareStabilisationTargets(vyr::FramePlan& p) {
    int w = TextureSide(p.input->HardwareWidth), h = TextureSide(p.input->HardwareHeight);
    if (p.scale < 0.999) {
        w = std::min(w, p.renderWidth);
        h = std::min(h, p.renderHeight);
    }
    // Both targets of a new pair at once where the reveal reads both from the
    // first frame (Stabilisation.h).
    if (!stab_.Prepare(w, h, wholePairs_ || p.reveal)) return false;
    p.stageWidth = w;
    p.stageHeight = h;
    return true;
}

vyr::InputKind FXBase::InputTexture(const FFGLTextureStruct& input, GLint size[2]) {
    GLint format = 0, base = 0, maxLevel = 0, immutable = 0, next = 0;
    glBindTexture(GL_TEXTURE_2D, input.Handle);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size[1]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // Levels the driver sees beyond the first: an immutable texture says how
    // many it has; a mutable one has the next level allocated and in range.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &immutable);
    if (maxLevel > base && base < 1000) glGetTexLevelParameteriv(GL_TEXTURE_2D, base + 1, GL_TEXTURE_WIDTH, &next);
    glBindTexture(GL_TEXTURE_2D, 0);
    vyr::InputKind kind;
    kind.format = GLenum(format);
    kind.powerOfTwoSides = vyr::gl::PowerOfTwoSides(size[0], size[1]);
    kind.mipmapped = immutable > 1 || (maxLevel > base && next > 0);
    return kind;
}

bool FXBase::BorrowHostColour(const vyr::FramePlan& p) {
    // The copy's texel for texel, without the copy: the main pass draws into
    // the host's colour buffer itself, with the full-size target's depth
    // buffer beside it. The copy's conditions hold (an 8-bit buffer, the
    // viewport at its origin and of the render size, which the depth buffer
    // has), and the host does not blend, so the skipped tiles are the
    // transparent black its viewport is cleared to first, as the copy's are.
    // Never the texture the frame reads its input from.
    const vyr::gl::ColourAttachment& colour = hostState_.DrawColour();
    if (!fullSlot_.Target() || !fullSlot_.Target()->HasDepth()) return false;
    if (colour.type == GL_TEXTURE && colour.name == p.input->Handle) return false;
    return hostBorrow_.Attach(colour, fullSlot_.Target()->DepthBuffer());
}

vyr::MainDestination FXBase::ChooseDestination(vyr::FramePlan& p, bool tilesPossible) {
    lowResWidth_ = lowResHeight_ = 0;
    if (p.material != 0 && p.debrisAmount > 0.001f) {
        // Not drawn while its programs are not ready.
        if (FeatureReady(vyr::Feature::kDebris) && debris_.Prepare(p.renderWidth, p.renderHeight))
            return vyr::MainDestination::kDebris;
    }
    if (p.scale < 0.999) {
        if (vyr::AcquireScratchTarget(lowResSlot_, p.renderWidth, p.renderHeight)) {
            lowResWidth_ = p.renderWidth;
            lowResHeight_ = p.renderHeight;
            return vyr::MainDestination::kLowRes;
        }
        return vyr::MainDestination::kHost;
    }
    // The main pass draws under the depth test (FramePlan::depthMarks), which
    // needs a depth buffer: the full-size target's, beside the host's own
    // colour buffer where it can be borrowed (BorrowHostColour), else beside
    // the target's colour, copied texel for texel afterwards. Only where that
    // gives exactly the picture drawn straight into the host's framebuffer:
    // an 8-bit, single-sampled framebuffer, with a viewport of exactly the
    // render size at its origin (elsewhere the rasterizer interpolates the
    // quad from another corner, which can change a value in its last bit).
    // Whether or not tiles are skipped: the main programs then meet one state
    // in every frame of such a host, and never the host's blending (only the
    // copy's small program does, where the host blends).
    if (DepthMarksReady() && hostState_.DrawsEightBit() && p.hostViewport[0] == 0 && p.hostViewport[1] == 0 &&
        p.hostViewport[2] == p.renderWidth && p.hostViewport[3] == p.renderHeight &&
        vyr::AcquireScratchTarget(fullSlot_, p.renderWidth, p.renderHeight))
        return vyr::MainDestination::kFullSize;
    return vyr::MainDestination::kHost;
}

// The sizes of the memory passes' targets, decided by the plan (for effects
// that ask for the passes: EnableHistory, EnableState, EnablePre), which has
// the units make them (EchoHistory.h, StateMemory.h, PrePass.h): the echo
// history's and the state's at a fraction of the announced viewport, the pre
// pass's at a fraction of the render size or at its fixed size.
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
