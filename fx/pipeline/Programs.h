// The framework's programs and the features they serve, in one table
// (Programs.cpp) that everything else reads: which programs an effect needs,
// how each is built, which are waited for at instantiation and which are
// polled while their feature sits out and how they are freed. What each
// program draws under is its pipelines' (Pipelines.h).
//
// A feature either serves a frame with all of its programs or sits the frame
// out as if it were switched off: the frame plan asks FeatureReady. The main
// program itself belongs to the plugin shell, which builds and waits for it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gl/ProgramVariant.h"

namespace vyr {

enum class Feature : int {
    kFrame,      // the passes of every frame: fields, physics, stabilisation, the effect's memory passes
    kMain,       // the main program (the shell's): Studio 3D and every other look it holds
    kLean,       // the lean main programs, while the looks they leave out are off
    kTiles,      // skipping the output's empty tiles
    kRimSplit,   // Studio 3D drawn without its rim tube where the tube cannot reach
    kReveal,     // the motion reveal's history
    kUpscale,    // the upscale of a reduced render scale
    kBigOutput,  // the inertia low-pass of outputs above 4 megapixels
    kDebris,     // debris (its programs are Debris's own)
    kCount
};

enum class ProgramId : int {
    kMask,
    kMaskMotion,
    kSpanDepth,
    kBlurHorizontal,
    kBlurVertical,
    kSmooth,
    kPhysicsGradients,
    kFieldSlopes,
    kPhysics,
    kStabilise,
    kStabiliseSameSize,
    kStageCopy,
    kEchoCopy,
    kPre,
    kState,
    kLean,
    kLeanReveal,
    kTileCells,
    kTileFieldMax,
    kTileReach,
    kRimDepth,
    kMainNoRim,
    kCopyToHost,
    kCopyToHostSpans,
    kHistory,
    kUpscale,
    kUpscaleSpans,
    kInertia,
    kCount
};
constexpr int kProgramCount = int(ProgramId::kCount);
constexpr int kFeatureCount = int(Feature::kCount);

struct FeatureRow {
    Feature feature;
    const char* name;
    // Waited for at instantiation (no picture without it); otherwise polled
    // each frame, the feature sitting out until every program is ready.
    bool waited;
};

// The features, and one feature's row.
const std::vector<FeatureRow>& FeatureTable();
const FeatureRow& FeatureRowOf(Feature feature);

// The fragment text a pass program is built from, exactly as an instance
// builds it: its .glsl text with the shared numbers and GLSL pieces it reads
// (BuildPassText) and its variant's defines. Empty for the programs built
// from the effect's own text (the main, lean, pre and state programs).
std::string PassFragmentText(ProgramId id);

// What an effect's switches ask for (FXBase's, decided by SetupEffect).
struct EffectNeeds {
    bool motionParams, motionReveal, genericInertia, usesPre, usesState, echo, skipEmptyTiles, make3D;
};

// Where a program's texts come from.
enum class ProgramVertex { kPass, kSpans, kEffect };
enum class ProgramFragment { kText, kEffectMain, kEffectPre, kEffectState };

struct ProgramRow {
    ProgramId id;
    Feature feature;
    const char* label;
    ProgramVertex vertex;
    ProgramFragment fragment;
    const char* text;  // the fragment text for kText, built with the shared numbers (BuildPassText)
    std::vector<gl::Define> defines;
    bool (*needed)(const EffectNeeds&);
    std::vector<const char*> pieces = {};  // the shared GLSL pieces a kText reads
};

// Every program, in starting order (those of every frame first, so that a
// driver building in the background has them done soonest).
const std::vector<ProgramRow>& ProgramTable();
// The framework's own vertex stages' texts (kPass, kSpans).
const char* PassVertexText(ProgramVertex vertex);


}  // namespace vyr
