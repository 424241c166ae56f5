#include "fx/pipeline/Pipelines.h"

#include "fx/pipeline/TextureUnits.h"

namespace vyr {

namespace {

// The kinds of texture the passes read, by what they hold.
constexpr TextureKind kHostInput{GL_RGBA8, 0, true};     // the host's texture, of the kind the host hands over
constexpr TextureKind kStage{GL_RGBA8};                  // the stage input, and every RGBA8 target of the plugin's
constexpr TextureKind kField{GL_RGBA16F};                // the mask, motion, physics and inertia fields
constexpr TextureKind kFloat{GL_RGBA32F};                // the field's slopes, the physics gradients
constexpr TextureKind kMaskSlopes{GL_RG32F};
constexpr TextureKind kTileMapKind{GL_RGBA8};

const std::vector<GLenum> kRgba8{GL_RGBA8};
const std::vector<GLenum> kField16{GL_RGBA16F};

// What every main program reads, on its fixed units (TextureUnits.h).
std::vector<Binding> MainBindings(const PipelineSources& s) {
    std::vector<Binding> b = {
        {kInputUnit, "inputTexture", kStage},
        {kMaskUnit, "maskField", kField},
        {kSlopesUnit, "fieldSlopes", kFloat},
        {kMaskSlopesUnit, "fieldMaskSlopes", kMaskSlopes},
        {kPhysUnit, "physField", kField},
    };
    if (s.needs.motionParams) b.push_back({kMotionUnit, "motionField", kField});
    if (s.needs.genericInertia) b.push_back({kInertiaUnit, "inertiaField", kField});
    // The reveal unit holds the reveal's field or the stage input, both RGBA8.
    if (s.needs.motionReveal) b.push_back({kRevealUnit, "revealField", kStage});
    if (s.needs.echo) {
        static const char* const kEcho[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
        for (unsigned k = 0; k < 4; ++k) b.push_back({kEchoUnit + k, kEcho[k], kStage});
    }
    if (s.needs.usesState) b.push_back({kStateUnit, "stateTex", kField});
    if (s.needs.usesPre) b.push_back({kPreUnit, "preTex", TextureKind{s.preFormat}});
    return b;
}

// What the pre and state programs read of the frame (MemoryReads.h).
std::vector<Binding> MemoryBindings(const PipelineSources& s) {
    std::vector<Binding> b = {
        {kInputUnit, "inputTexture", kStage},
        {kMaskUnit, "maskField", kField},
        {kPhysUnit, "physField", kField},
    };
    if (s.needs.motionParams) b.push_back({kMotionUnit, "motionField", kField});
    return b;
}

}  // namespace

std::vector<Pipeline> FramePipelines(const PipelineSources& s) {
    std::vector<Pipeline> t(kPipelineCount);
    auto program = [&s](ProgramId id) { return &s.programs[int(id)]; };
    auto own = [&](PipelineId id, const char* name, ProgramId p, std::vector<GLenum> colour,
                   std::vector<Binding> bindings) {
        Pipeline& d = t[int(id)];
        d.name = name;
        d.program = program(p);
        d.colour = std::move(colour);
        d.bindings = std::move(bindings);
        return &d;
    };

    // The fields (Fields.h).
    own(PipelineId::kMask, "mask field", ProgramId::kMask, kField16, {{0, "inputTexture", kStage}});
    own(PipelineId::kMaskMotion, "mask and motion field", ProgramId::kMaskMotion, {GL_RGBA16F, GL_RGBA16F},
        {{0, "inputTexture", kStage}, {1, "prevTex", kField}});
    own(PipelineId::kBlurHorizontal, "mask blur", ProgramId::kBlurHorizontal, kField16, {{0, "src", kField}});
    own(PipelineId::kBlurVertical, "mask blur (vertical)", ProgramId::kBlurVertical, kField16, {{0, "src", kField}});
    own(PipelineId::kSmooth, "mask smoothing", ProgramId::kSmooth, kField16,
        {{0, "curTex", kField}, {1, "prevTex", kField}});
    own(PipelineId::kFieldSlopes, "field slopes", ProgramId::kFieldSlopes, {GL_RGBA32F, GL_RG32F},
        {{0, "fieldTex", kField}});
    // Where the driver will not take two targets on one framebuffer: not on
    // the machines the rehearsal has met, so not prepared.
    own(PipelineId::kFieldSlopesColour, "field slopes (first alone)", ProgramId::kFieldSlopes, {GL_RGBA32F},
        {{0, "fieldTex", kField}})->prepared = false;
    own(PipelineId::kFieldSlopesMask, "field slopes (second alone)", ProgramId::kFieldSlopes, {GL_RG32F},
        {{0, "fieldTex", kField}})->prepared = false;
    own(PipelineId::kPhysicsGradients, "physics gradients", ProgramId::kPhysicsGradients, {GL_RGBA32F},
        {{0, "fieldTex", kField}, {2, "physVTex", kField}});
    const std::vector<Binding> physics = {
        {0, "fieldTex", kField}, {1, "physTex", kField}, {2, "physVTex", kField}, {3, "gradTex", kFloat}};
    own(PipelineId::kPhysics, "body physics", ProgramId::kPhysics, {GL_RGBA16F, GL_RGBA16F}, physics);
    own(PipelineId::kPhysicsOne, "body physics (one at a time)", ProgramId::kPhysics, kField16, physics)->prepared =
        false;
    own(PipelineId::kInertia, "inertia low-pass", ProgramId::kInertia, kField16, {{0, "physTex", kField}});

    // The stage input (Stabilisation.h, StageCopy.h) and the reveal's history.
    own(PipelineId::kStabilise, "stabilisation", ProgramId::kStabilise, kRgba8,
        {{0, "inputTexture", kHostInput}, {1, "prevTex", kStage}});
    own(PipelineId::kStabiliseSameSize, "stabilisation (same size)", ProgramId::kStabiliseSameSize, kRgba8,
        {{0, "inputTexture", kHostInput}, {1, "prevTex", kStage}});
    own(PipelineId::kStageCopy, "stage copy", ProgramId::kStageCopy, kRgba8, {{0, "inputTexture", kHostInput}});
    own(PipelineId::kHistory, "motion history", ProgramId::kHistory, kRgba8,
        {{0, "curTex", kStage}, {1, "prevTex", kStage}, {2, "histTex", kStage}});

    // The memory passes (EchoHistory.h, PrePass.h, StateMemory.h).
    own(PipelineId::kEchoCopy, "echo copy", ProgramId::kEchoCopy, kRgba8, {{0, "inputTexture", kStage}});
    own(PipelineId::kPre, "pre", ProgramId::kPre, {s.preFormat}, MemoryBindings(s));
    {
        std::vector<Binding> b = MemoryBindings(s);
        b.push_back({kStateUnit, "stateTex", kField});
        if (s.needs.usesPre) b.push_back({kPreUnit, "preTex", TextureKind{s.preFormat}});
        own(PipelineId::kState, "state", ProgramId::kState, kField16, b);
    }

    // The tile map (TileMap.h) and its depth marks in the main pass's target.
    own(PipelineId::kTileCells, "tile cells", ProgramId::kTileCells, kRgba8, {{0, "inputTexture", kStage}});
    own(PipelineId::kTileFieldMax, "tile field blocks", ProgramId::kTileFieldMax, kField16,
        {{0, "fieldTex", kField}});
    own(PipelineId::kTileReach, "tile map", ProgramId::kTileReach, kRgba8,
        {{0, "cellTex", kStage}, {1, "fieldTex", kField}, {2, "fieldMax", kField}});
    const Binding spans{kTileMapUnit, "fxTileMap", kTileMapKind};
    for (auto [id, name, p, extra] :
         {std::tuple{PipelineId::kSpanDepth, "span depth", ProgramId::kSpanDepth, false},
          std::tuple{PipelineId::kRimDepth, "span depth (rim)", ProgramId::kRimDepth, true}}) {
        std::vector<Binding> b = {spans};
        if (extra) b.push_back({0, "tileMap", kTileMapKind});
        Pipeline* d = own(id, name, p, kRgba8, b);
        d->depth = true;
        d->mode = DrawMode::kDepthMarks;
        d->vertex = VertexInput::kCells;
        d->prepared = s.depthMarks;
    }

    // The main programs: into a target of the plugin's own under the depth
    // marks, or straight into the host's framebuffer under its blending.
    const std::vector<Binding> main = MainBindings(s);
    struct MainRow {
        PipelineId id;
        const char* name;
        gl::Shader* program;
        DrawMode mode;
    };
    for (const MainRow& r : {MainRow{PipelineId::kMainOnMarks, "main", s.main, DrawMode::kOnMarks},
                             MainRow{PipelineId::kMainOnRimMarks, "main (on the rim's marks)", s.main,
                                     DrawMode::kOnMarks},
                             MainRow{PipelineId::kMainNoRim, "main (no rim)", program(ProgramId::kMainNoRim),
                                     DrawMode::kOnMarks},
                             MainRow{PipelineId::kLeanOnMarks, "main (lean)", program(ProgramId::kLean),
                                     DrawMode::kOnMarks},
                             MainRow{PipelineId::kLeanRevealOnMarks, "main (lean, reveal)",
                                     program(ProgramId::kLeanReveal), DrawMode::kOnMarks},
                             MainRow{PipelineId::kMainOwn, "main (no marks)", s.main, DrawMode::kOwn},
                             MainRow{PipelineId::kLeanOwn, "main (lean, no marks)", program(ProgramId::kLean),
                                     DrawMode::kOwn},
                             MainRow{PipelineId::kLeanRevealOwn, "main (lean, reveal, no marks)",
                                     program(ProgramId::kLeanReveal), DrawMode::kOwn},
                             MainRow{PipelineId::kMainIntoHost, "main into the host", s.main, DrawMode::kHostBlend},
                             MainRow{PipelineId::kLeanIntoHost, "main (lean) into the host",
                                     program(ProgramId::kLean), DrawMode::kHostBlend},
                             MainRow{PipelineId::kLeanRevealIntoHost, "main (lean, reveal) into the host",
                                     program(ProgramId::kLeanReveal), DrawMode::kHostBlend}}) {
        Pipeline& d = t[int(r.id)];
        d.name = r.name;
        d.program = r.program;
        d.mode = r.mode;
        d.bindings = main;
        if (r.mode == DrawMode::kHostBlend) {
            d.target = PipelineTarget::kOtherHost;
            d.prepared = false;
        } else {
            // Its own targets all have a depth buffer: with marks where the
            // instance may skip tiles, else without.
            d.colour = kRgba8;
            d.depth = true;
            d.prepared = (r.mode != DrawMode::kOwn) == s.depthMarks;
            // On the rim's marks only where Studio 3D is split at them, with
            // the near quad: the same state as on the spans' marks, and so
            // the same compiled code as kMainOnMarks.
            if (r.id == PipelineId::kMainOnRimMarks) {
                d.vertex = VertexInput::kNearQuad;
                d.prepared = d.prepared && s.needs.make3D && s.needs.skipEmptyTiles;
            }
        }
    }

    // The blits into the host's framebuffer (ToHost.h).
    struct BlitRow {
        PipelineId id;
        const char* name;
        ProgramId program;
        bool spans;
    };
    for (const BlitRow& r : {BlitRow{PipelineId::kCopyToHost, "copy to host", ProgramId::kCopyToHost, false},
                             BlitRow{PipelineId::kCopyToHostSpans, "copy to host (spans)", ProgramId::kCopyToHostSpans,
                                     true},
                             BlitRow{PipelineId::kUpscale, "upscale", ProgramId::kUpscale, false},
                             BlitRow{PipelineId::kUpscaleSpans, "upscale (spans)", ProgramId::kUpscaleSpans, true}}) {
        Pipeline& d = t[int(r.id)];
        d.name = r.name;
        d.program = program(r.program);
        d.target = PipelineTarget::kHost;
        d.mode = DrawMode::kHostBlend;
        d.bindings = {{0, "src", kStage}};
        if (r.spans) {
            d.bindings.push_back(spans);
            d.vertex = VertexInput::kCells;
        }
    }
    return t;
}

}  // namespace vyr
