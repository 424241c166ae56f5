// The framework's programs: all of them are started when the instance is
// made, so that no show frame ever waits for the driver to build one.
//
// The passes every frame runs (the fields and the stabilisation) are waited
// for at instantiation, with the effect's main program: without them there
// is no picture, and a program that does not build fails the instantiation
// as it always did. Every other program belongs to a feature that can sit a
// frame out (the lean program, the tile map, the reveal's motion history,
// the upscale, the big-output inertia pass, debris); where the driver builds
// in the background those are polled at the start of each frame, and until
// one is ready its feature draws as if it were switched off. A program that
// fails keeps its feature off until GL release.
#include "fx/FXBase.h"
#include "vyr_glsl/blit.h"
#include "vyr_glsl/input_copy.h"
#include "vyr_glsl/inertia_lowpass.h"
#include "vyr_glsl/main_copy.h"
#include "vyr_glsl/mask_blur.h"
#include "vyr_glsl/mask_field.h"
#include "vyr_glsl/mask_smooth.h"
#include "vyr_glsl/motion_field.h"
#include "vyr_glsl/motion_history.h"
#include "vyr_glsl/pass_vertex.h"
#include "vyr_glsl/physics.h"
#include "vyr_glsl/physics_gradients.h"
#include "vyr_glsl/stabilise.h"
#include "vyr_glsl/tiles_clear.h"
#include "vyr_glsl/tiles_occupancy.h"
#include "vyr_glsl/tiles_reach.h"
#include "vyr_glsl/tiles_vertex.h"

namespace {
// A pass text with a define after its #version line.
std::string WithDefine(const char* text, const char* define) {
    std::string s = text;
    const size_t line = s.find('\n');
    s.insert(line == std::string::npos ? s.size() : line + 1, std::string("#define ") + define + "\n");
    return s;
}
}  // namespace

bool FXBase::StartPassProgram(vyr::gl::Shader& program, const char* fragment) {
    return program.Start(kGlsl_pass_vertex, fragment);
}

void FXBase::StartPrograms() {
    // Those of every frame first, so that a driver building in the
    // background has them done soonest.
    StartPassProgram(maskProgram_, kGlsl_mask_field);
    StartPassProgram(blurProgram_, kGlsl_mask_blur);
    if (motionParams) StartPassProgram(motionProgram_, kGlsl_motion_field);
    // The pre and state programs run the effect's own code, so they are built
    // like its main program: effect vertex stage, header and parameter uniforms.
    if (usesState) stateProgram_.Start(GetVertexShader(), BuildFragmentSource(stateSource));
    if (usesPre) preProgram_.Start(GetVertexShader(), BuildFragmentSource(preSource));
    if (echoCount > 0) StartPassProgram(copyProgram_, kGlsl_input_copy);
    StartPassProgram(physicsProgram_, kGlsl_physics);
    StartPassProgram(physicsGradProgram_, kGlsl_physics_gradients);
    StartPassProgram(stabiliseProgram_, kGlsl_stabilise);
    StartPassProgram(stabiliseSameSizeProgram_, WithDefine(kGlsl_stabilise, "SAME_SIZE").c_str());
    StartPassProgram(smoothProgram_, kGlsl_mask_smooth);

    // The lean program is the main program with FX_LEAN defined in front;
    // until it is ready (or if it fails) every frame draws with the main one.
    leanProgram_.Start(GetVertexShader(), BuildFragmentSource("#define FX_LEAN 1\n" + GetFragmentShader()));
    // Until the tile programs are ready every tile is drawn.
    if (skipEmptyTiles_) {
        StartPassProgram(tileCellsProgram_, kGlsl_tiles_occupancy);
        StartPassProgram(tileReachProgram_, kGlsl_tiles_reach);
        tileClearProgram_.Start(kGlsl_tiles_vertex, kGlsl_tiles_clear);
        StartPassProgram(copyMainProgram_, kGlsl_main_copy);
    }
    if (genericInertia) StartPassProgram(inertiaProgram_, kGlsl_inertia_lowpass);
    if (motionReveal) StartPassProgram(historyProgram_, kGlsl_motion_history);
    StartPassProgram(blitProgram_, kGlsl_blit);
    debris_.StartPrograms();
    programsBuilding_ = true;
}

bool FXBase::WaitFramePrograms() {
    for (vyr::gl::Shader* s : {&maskProgram_, &blurProgram_, &physicsProgram_, &physicsGradProgram_, &stabiliseProgram_,
                               &stabiliseSameSizeProgram_, &smoothProgram_})
        if (!s->Wait()) return false;
    return (!motionParams || motionProgram_.Wait()) && (!usesState || stateProgram_.Wait()) &&
           (!usesPre || preProgram_.Wait()) && (echoCount <= 0 || copyProgram_.Wait());
}

bool FXBase::PollPrograms() {
    bool settled = true;
    for (vyr::gl::Shader* s : {&leanProgram_, &tileCellsProgram_, &tileReachProgram_, &tileClearProgram_,
                               &copyMainProgram_, &inertiaProgram_, &historyProgram_, &blitProgram_}) {
        if (s->IsBuilding()) s->Poll();
        if (s->IsBuilding()) settled = false;
    }
    if (!debris_.PollPrograms()) settled = false;
    return settled;
}

void FXBase::FreePrograms() {
    for (vyr::gl::Shader* s :
         {&leanProgram_, &tileCellsProgram_, &tileReachProgram_, &tileClearProgram_, &copyMainProgram_, &maskProgram_,
          &blurProgram_, &motionProgram_, &physicsProgram_, &stabiliseProgram_, &stabiliseSameSizeProgram_,
          &smoothProgram_, &inertiaProgram_, &historyProgram_, &blitProgram_, &copyProgram_, &stateProgram_,
          &preProgram_, &physicsGradProgram_})
        s->FreeGLResources();
    debris_.Clean();
    programsBuilding_ = false;
}
