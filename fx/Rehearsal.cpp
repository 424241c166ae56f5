// The rehearsal: at instantiation, every pipeline the instance can draw
// (Pipelines.h, and debris's), drawn once from its description over a few
// pixels of stand-in targets and textures (StandIns.h), then one whole frame
// of the defaults, then every trace of it forgotten.
//
// Some drivers finish a program only at its first draw in a given state
// (target format, depth test, the formats and sizes of the textures it
// samples): llvmpipe generates all of its machine code there, and GPU drivers
// part of it. Left to the show, that first draw is a frame several times as
// long as its neighbours, every time a feature is first switched on. The
// state a pipeline draws under is the whole of its description, so drawing
// each description once prepares every frame that draws it, whichever
// features are on together: the combination test walks every combination
// and finds no state the rehearsal did not draw. The pipelines that read the
// host's texture are drawn once for each kind of host input the rehearsal
// prepares. The whole frame at the end lets the driver's rasterizer size its
// working memory for the show's frames once. Afterwards the targets of every
// frame are cleared (the first frame would make them anyway), those of
// features that may never be switched on are released, and every value a
// frame carries to the next is reset, so the first show frame starts exactly
// as an instance's first frame always did.
//
// It runs only where the driver built every program before answering (no
// background compilation): a driver that builds in the background does its
// work on its own threads, and the features wait for it frame by frame.
#include <algorithm>
#include <vector>

#include "diagnostics/PerfLog.h"
#include "fx/FXBase.h"
#include "fx/pipeline/StandIns.h"
#include "fx/pipeline/TextureUnits.h"
#include "platform/gl/DrawState.h"
#include "platform/os/Platform.h"

namespace {

int g_rehearse = -1;  // -1: as the environment says

bool RehearsalWanted() {
    if (g_rehearse >= 0) return g_rehearse != 0;
    // For tests and tools that make many short-lived instances.
    return !vyr::os::EnvSwitchOn("FX_NO_REHEARSAL");
}

// The formats of host input the rehearsal prepares: RGBA8 (most hosts) and
// RGBA16F (16-bit pipelines), each read only by the pipelines with a binding
// of the host's input (every later pass reads their RGBA8 output): about
// 0.13 s on llvmpipe for the second. The stand-ins have the viewport's size.
// Any other kind of input (another format, or the other power-of-two class)
// has those pipelines drawn for it in the first frame it arrives
// (InputKinds.h).
const GLenum kInputFormats[] = {GL_RGBA8, GL_RGBA16F};  // RGBA8 first
constexpr int kFormats = int(sizeof kInputFormats / sizeof kInputFormats[0]);

}  // namespace

void FXBase::RehearseForTesting(int on) { g_rehearse = on; }

void FXBase::DrawOwnFrame(ProcessOpenGLStruct* record, const vyr::FrameOptions& options) {
    Plan(record, options);
    vyr::gl::Shader& program = FrameProgram();
    glUseProgram(program.GetGLID());
    SendDefaultUniforms(program);
    SendParams(program);
    Render(record);
    glUseProgram(0);
}

void FXBase::Rehearse() {
    if (!RehearsalWanted()) return;
    const FFGLViewportStruct& viewport = GetViewport();
    const int w = int(viewport.width), h = int(viewport.height);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return;

    // What the host has bound, given back at the end.
    GLint drawFbo = 0, readFbo = 0, hostViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_VIEWPORT, hostViewport);

    // Stand-ins for the host's framebuffer (RGBA8 at the viewport's size) and
    // its input, one texture per format at the viewport's size.
    vyr::gl::RenderTarget output, inputs[kFormats];
    output.SetLabel("vyr rehearsal output");
    bool complete = output.Create(w, h, GL_RGBA8);
    if (complete) output.ClearToTransparent();
    for (int k = 0; k < kFormats; ++k) {
        inputs[k].SetLabel("vyr rehearsal input");
        complete = complete && inputs[k].Create(w, h, kInputFormats[k]);
        if (complete) inputs[k].ClearToTransparent();
    }
    // Bound as the host's framebuffer is when it calls the plugin.
    const GLuint fbo = output.Fbo();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);

    if (complete) {
        preparesKinds_ = true;
        // Every pipeline the instance can draw, under the state a frame of
        // the plugin's own draws in, the host's taken over as a frame takes
        // it over.
        unsigned units = vyr::kFrameUnits;
        if (usesState) units |= vyr::kStateUnits;
        if (echoCount > 0) units |= vyr::kEchoUnits;
        hostState_.Capture(units);
        hostState_.UseOwnState();
        {
            std::vector<const vyr::Pipeline*> pipelines;
            for (const vyr::Pipeline& p : pipelines_)
                if (p.prepared) pipelines.push_back(&p);
            if (FeatureReady(vyr::Feature::kDebris))
                for (const vyr::Pipeline* p : debris_.PreparedPipelines()) pipelines.push_back(p);
            const vyr::InputKinds::Readers readers = HostInputReaders();
            const int sides = vyr::gl::PowerOfTwoSides(w, h);
            const vyr::gl::ScreenQuad::HoldScope quadBound(Quad());
            const vyr::PassContext pass{Quad(), fbo, &hostState_};
            vyr::StandIns standIns;
            for (int k = 0; k < kFormats; ++k) {
                // The first format with every pipeline, the others with
                // those that read the host's texture.
                bool all = true;
                for (const vyr::Pipeline* p : k == 0 ? pipelines : readers)
                    all = (standIns.Draw(pass, *p, inputs[k].Texture(), fbo) || !p->program->GetGLID()) && all;
                if (all) inputKinds_.Add({kInputFormats[k], sides, false});
            }
            standIns.Release();
        }
        hostState_.Restore();

        FFGLTextureStruct input{uint32_t(w), uint32_t(h), uint32_t(w), uint32_t(h), inputs[0].Texture()};
        FFGLTextureStruct* inputs[1] = {&input};
        ProcessOpenGLStruct record{1, inputs, fbo};
        // Last, one whole frame of the defaults as the show's first will be:
        // the driver's rasterizer sizes its working memory for the whole
        // frame once. Both stabilisation targets made at the show's size,
        // where a new pair would make its second in the show's first frame.
        glViewport(0, 0, w, h);
        vyr::FrameOptions options;
        options.timed = false;
        // Not a preparation: every state it draws under is a pipeline's the
        // loop above drew, which the combination test checks without it.
        const vyr::gl::DrawStateLog::Unrecorded unrecorded;
        const bool wholePairs = wholePairs_;
        wholePairs_ = true;
        DrawOwnFrame(&record, options);
        wholePairs_ = wholePairs;

        ForgetFrames();
        rehearsed_ = true;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    output.Release();
    for (vyr::gl::RenderTarget& input : inputs) input.Release();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
}

void FXBase::ForgetFrames() {
    // The targets every frame draws into stay, made at the size the show
    // will use, and start as new ones do: cleared (the fresh warm-ups of
    // their stages ignore what they held). Those of features that may never
    // be switched on (the reveal pair, the stage copy, the reduced-size
    // target, debris, the memory passes) are given back.
    fields_.Forget();
    tileMap_.Forget();
    // The main pass's own target is cleared by every frame that uses it;
    // cleared here too, so the first frame does not meet its memory first.
    if (const vyr::gl::RenderTarget* full = fullSlot_.Target()) {
        static const GLfloat kFar = 1.0f;
        full->ClearToTransparent();
        if (full->HasDepth()) glClearBufferfv(GL_DEPTH, 0, &kFar);
    }
    stab_.Forget();  // its targets cleared, the reveal's given back
    stageCopy_.Release();
    vyr::ReleaseScratchTarget(lowResSlot_);
    lowResWidth_ = lowResHeight_ = 0;
    debris_.Forget();
    ReleaseMemoryTargets();
    vyr::diag::PerfRelease(perf_);

    // Every value a frame hands to the next, as before the first frame.
    timeline_ = vyr::TimelineCarry();
    plan_ = vyr::FramePlan();
    lastStabRan_ = false;
}
