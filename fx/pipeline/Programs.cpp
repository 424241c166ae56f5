// The framework's programs and features. Every program an effect can need is
// started when the instance is made, so that no show frame waits for the
// driver to build one. The features that every frame needs (the passes, the
// main program) are waited for at instantiation: without them there is no
// picture, and a program that does not build fails the instantiation. Every
// other feature can sit a frame out: where the driver builds in the
// background its programs are polled at the start of each frame (by the
// frame plan, once), and until all of them are ready the feature draws as if
// it were switched off. A program that fails keeps its feature off until GL
// release.
#include "fx/pipeline/Programs.h"

#include "fx/PassAssembly.h"
#include "platform/gl/ProgramVariant.h"
#include "vyr_glsl/blit.h"
#include "vyr_glsl/field_slopes.h"
#include "vyr_glsl/inertia_lowpass.h"
#include "vyr_glsl/inertia_taps.h"
#include "vyr_glsl/sampled_window.h"
#include "vyr_glsl/input_copy.h"
#include "vyr_glsl/main_copy.h"
#include "vyr_glsl/mask_blur.h"
#include "vyr_glsl/mask_field.h"
#include "vyr_glsl/mask_smooth.h"
#include "vyr_glsl/motion_history.h"
#include "vyr_glsl/pass_vertex.h"
#include "vyr_glsl/physics.h"
#include "vyr_glsl/physics_gradients.h"
#include "vyr_glsl/stabilise.h"
#include "vyr_glsl/stage_copy.h"
#include "vyr_glsl/tiles_clear.h"
#include "vyr_glsl/tiles_occupancy.h"
#include "vyr_glsl/tiles_reach.h"
#include "vyr_glsl/spans_vertex.h"
#include "vyr_glsl/tiles_field_max.h"

namespace vyr {

namespace {

bool Always(const EffectNeeds&) { return true; }
bool MotionParams(const EffectNeeds& n) { return n.motionParams; }
bool WithoutMotion(const EffectNeeds& n) { return !n.motionParams; }
bool MotionReveal(const EffectNeeds& n) { return n.motionReveal; }
bool GenericInertia(const EffectNeeds& n) { return n.genericInertia; }
bool UsesPre(const EffectNeeds& n) { return n.usesPre; }
bool UsesState(const EffectNeeds& n) { return n.usesState; }
bool Echo(const EffectNeeds& n) { return n.echo; }
bool SkipsTiles(const EffectNeeds& n) { return n.skipEmptyTiles; }
bool SplitsRim(const EffectNeeds& n) { return n.skipEmptyTiles && n.make3D; }

}  // namespace

// In starting order: those of every frame first, so that a driver building
// in the background has them done soonest.
const std::vector<ProgramRow>& ProgramTable() {
    static const std::vector<ProgramRow> table = {
        {ProgramId::kMask, Feature::kFrame, "vyr mask field", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_mask_field, {},
         WithoutMotion},
        // For effects with motion parameters, the same draw writes the motion
        // field beside the mask.
        {ProgramId::kMaskMotion, Feature::kFrame, "vyr mask and motion field", ProgramVertex::kPass, ProgramFragment::kText,
         kGlsl_mask_field, {{"MOTION_FIELD", "1"}}, MotionParams},
        // Depth over spans of tiles: it turns the tiles that cannot show
        // anything away from the main pass.
        {ProgramId::kSpanDepth, Feature::kFrame, "vyr span depth", ProgramVertex::kSpans, ProgramFragment::kText, kGlsl_tiles_clear,
         {}, Always},
        {ProgramId::kBlurHorizontal, Feature::kFrame, "vyr mask blur", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_mask_blur,
         {}, Always},
        {ProgramId::kBlurVertical, Feature::kFrame, "vyr mask blur (vertical)", ProgramVertex::kPass, ProgramFragment::kText,
         kGlsl_mask_blur, {{"BLUR_VERTICAL", "1"}}, Always},
        {ProgramId::kSmooth, Feature::kFrame, "vyr mask smoothing", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_mask_smooth, {},
         Always},
        // The field's slopes, for the main program's volume looks.
        {ProgramId::kFieldSlopes, Feature::kFrame, "vyr field slopes", ProgramVertex::kPass, ProgramFragment::kText,
         kGlsl_field_slopes, {}, Always},
        // The pre and state programs run the effect's own code, so they are
        // built like its main program: the effect's vertex stage, header and
        // parameter uniforms.
        {ProgramId::kState, Feature::kFrame, "vyr state", ProgramVertex::kEffect, ProgramFragment::kEffectState, nullptr, {}, UsesState},
        {ProgramId::kPre, Feature::kFrame, "vyr pre", ProgramVertex::kEffect, ProgramFragment::kEffectPre, nullptr, {}, UsesPre},
        {ProgramId::kEchoCopy, Feature::kFrame, "vyr echo copy", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_input_copy, {}, Echo},
        {ProgramId::kPhysics, Feature::kFrame, "vyr body physics", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_physics, {},
         Always},
        {ProgramId::kPhysicsGradients, Feature::kFrame, "vyr physics gradients", ProgramVertex::kPass, ProgramFragment::kText,
         kGlsl_physics_gradients, {}, Always},
        {ProgramId::kStabilise, Feature::kFrame, "vyr stabilisation", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_stabilise,
         {}, Always},
        // At the input's own size every read falls on a texel centre.
        {ProgramId::kStabiliseSameSize, Feature::kFrame, "vyr stabilisation (same size)", ProgramVertex::kPass,
         ProgramFragment::kText, kGlsl_stabilise, {{"SAME_SIZE", "1"}}, Always},
        // An RGBA8 copy of a host's input in another format, when no
        // stabilisation runs.
        {ProgramId::kStageCopy, Feature::kFrame, "vyr stage copy", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_stage_copy,
         {}, Always},
        // The main program without the looks that are off at the defaults.
        {ProgramId::kLean, Feature::kLean, "vyr main (lean)", ProgramVertex::kEffect, ProgramFragment::kEffectMain, nullptr,
         {{"FX_LEAN", "1"}}, Always},
        // The same with the motion reveal kept, for the reveal without Studio 3D.
        {ProgramId::kLeanReveal, Feature::kLean, "vyr main (lean, reveal)", ProgramVertex::kEffect, ProgramFragment::kEffectMain,
         nullptr, {{"FX_LEAN", "1"}, {"FX_LEAN_KEEPS_REVEAL", "1"}}, MotionReveal},
        {ProgramId::kTileCells, Feature::kTiles, "vyr tile cells", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_tiles_occupancy,
         {}, SkipsTiles},
        {ProgramId::kTileFieldMax, Feature::kTiles, "vyr tile field blocks", ProgramVertex::kPass, ProgramFragment::kText,
         kGlsl_tiles_field_max, {}, SkipsTiles},
        {ProgramId::kTileReach, Feature::kTiles, "vyr tile map", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_tiles_reach, {},
         SkipsTiles},
        // Studio 3D split at the rim tube's reach (TileMap.cpp): the spans'
        // depth with the tiles the tube can reach at the near quad's, and the main
        // program without the tube for the others.
        {ProgramId::kRimDepth, Feature::kRimSplit, "vyr span depth (rim)", ProgramVertex::kSpans, ProgramFragment::kText,
         kGlsl_tiles_clear, {{"RIM_DEPTH", "1"}}, SplitsRim},
        {ProgramId::kMainNoRim, Feature::kRimSplit, "vyr main (no rim)", ProgramVertex::kEffect, ProgramFragment::kEffectMain,
         nullptr, {{"FX_NO_RIM", "1"}}, SplitsRim},
        // The copy to the host over the whole output, or over the spans of
        // tiles that can show something (the rest cleared) where the host
        // does not blend: where the main pass could not draw into the host's
        // own buffer (FramePlan::borrowsHost).
        {ProgramId::kCopyToHost, Feature::kTiles, "vyr copy to host", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_main_copy,
         {}, SkipsTiles},
        {ProgramId::kCopyToHostSpans, Feature::kTiles, "vyr copy to host (spans)", ProgramVertex::kSpans, ProgramFragment::kText,
         kGlsl_main_copy, {}, SkipsTiles},
        {ProgramId::kInertia, Feature::kBigOutput, "vyr inertia low-pass", ProgramVertex::kPass, ProgramFragment::kText,
         kGlsl_inertia_lowpass, {}, GenericInertia, {kGlsl_inertia_taps}},
        {ProgramId::kHistory, Feature::kReveal, "vyr motion history", ProgramVertex::kPass, ProgramFragment::kText,
         kGlsl_motion_history, {}, MotionReveal},
        {ProgramId::kUpscale, Feature::kUpscale, "vyr upscale", ProgramVertex::kPass, ProgramFragment::kText, kGlsl_blit, {}, Always,
         {kGlsl_sampled_window}},
        {ProgramId::kUpscaleSpans, Feature::kUpscale, "vyr upscale (spans)", ProgramVertex::kSpans, ProgramFragment::kText,
         kGlsl_blit, {}, SkipsTiles, {kGlsl_sampled_window}},
    };
    return table;
}

const char* PassVertexText(ProgramVertex vertex) {
    return vertex == ProgramVertex::kSpans ? kGlsl_spans_vertex : kGlsl_pass_vertex;
}

std::string PassFragmentText(ProgramId id) {
    for (const ProgramRow& row : ProgramTable())
        if (row.id == id && row.fragment == ProgramFragment::kText)
            return gl::WithDefines(BuildPassText(row.text, row.pieces), row.defines);
    return "";
}

const std::vector<FeatureRow>& FeatureTable() {
    static const std::vector<FeatureRow> table = {
        {Feature::kFrame, "the frame's passes", true},
        {Feature::kMain, "the main program", true},
        {Feature::kLean, "the lean program", false},
        {Feature::kTiles, "tile skipping", false},
        {Feature::kRimSplit, "the Studio 3D split", false},
        {Feature::kReveal, "the motion reveal", false},
        {Feature::kUpscale, "the upscale", false},
        {Feature::kBigOutput, "the big-output inertia pass", false},
        {Feature::kDebris, "debris", false},
    };
    return table;
}

const FeatureRow& FeatureRowOf(Feature feature) {
    for (const FeatureRow& row : FeatureTable())
        if (row.feature == feature) return row;
    return FeatureTable().front();  // every feature has its row
}

}  // namespace vyr
