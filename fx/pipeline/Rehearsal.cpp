// The rehearsal: at instantiation, one frame of each look a VJ can switch to,
// drawn off-screen and clipped to a few pixels, then forgotten.
//
// Some drivers finish a program only at its first draw in a given state
// (target format, depth test, the formats and sizes of the textures it
// samples): llvmpipe generates all of its machine code there, and GPU drivers
// part of it. Left to the show, that first draw is a frame several times as
// long as its neighbours, every time a feature is first switched on. The
// rehearsal makes those first draws at instantiation, where a host expects
// set-up to take time: it runs the real frame code at the host's viewport
// size (so every target has the size, and every draw the state, of the
// show's frames) with the scissor test on, which costs the rasterizer almost
// nothing and changes none of the compiled code, and ends with one whole
// frame. Afterwards the targets of every frame are cleared (the first frame
// would make them anyway), those of features that may never be switched on
// are released, and every value a frame carries to the next is reset, so the
// first show frame starts exactly as an instance's first frame always did.
//
// It runs only where the driver built every program before answering (no
// background compilation): a driver that builds in the background does its
// work on its own threads, and the features wait for it frame by frame.
#include <algorithm>
#include <vector>

#include "diagnostics/PerfLog.h"
#include "fx/FXBase.h"
#include "platform/gl/Label.h"
#include "platform/os/Platform.h"

namespace {

int g_rehearse = -1;  // -1: as the environment says

bool RehearsalWanted() {
    if (g_rehearse >= 0) return g_rehearse != 0;
    // For tests and tools that make many short-lived instances.
    return !vyr::os::EnvSwitchOn("FX_NO_REHEARSAL");
}

// Pixels each rehearsal frame draws: enough for every pass to draw something.
constexpr int kClip = 8;

// The formats of host input the rehearsal prepares: RGBA8 (most hosts),
// read by every pass of the looks without stabilisation and drawn with
// every look, and RGBA16F (16-bit pipelines), which like any format but
// RGBA8 reaches only the three small programs that read the host's texture
// (InputKinds.h), met by one frame: about 0.13 s on llvmpipe at 640x360.
// The stand-ins have the viewport's size. Any other kind of input (another
// format, or the other power-of-two class) has those programs drawn for it
// in the first frame it arrives (InputKinds.h).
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
    GLint drawFbo = 0, readFbo = 0, hostViewport[4] = {0, 0, 0, 0}, scissorBox[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_VIEWPORT, hostViewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);

    // Stand-ins for the host's framebuffer (RGBA8 at the viewport's size) and
    // its input, one texture per format at the viewport's size.
    GLuint output = 0, inputTextures[kFormats] = {}, fbo = 0;
    glGenTextures(1, &output);
    glGenTextures(kFormats, inputTextures);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k <= kFormats; ++k) {
        const GLuint t = k < kFormats ? inputTextures[k] : output;
        const GLenum format = k < kFormats ? kInputFormats[k] : GL_RGBA8;
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
        glClearBufferfv(GL_COLOR, 0, kTransparent);
        vyr::gl::Label(GL_TEXTURE, t, k < kFormats ? "vyr rehearsal input" : "vyr rehearsal output");
    }
    vyr::gl::Label(GL_FRAMEBUFFER, fbo, "vyr rehearsal output");
    glBindTexture(GL_TEXTURE_2D, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    if (complete) {
        preparesKinds_ = true;
        FFGLTextureStruct input{uint32_t(w), uint32_t(h), uint32_t(w), uint32_t(h), inputTextures[0]};
        FFGLTextureStruct* inputs[1] = {&input};
        ProcessOpenGLStruct record{1, inputs, fbo};
        std::vector<float> values;
        for (const auto& p : GetParams()) values.push_back(p->GetValue());

        // Clipped and untimed: no show frames. The formats after the first,
        // each met by one frame of the defaults; then every look of every
        // feature with the first. These never borrow the stand-in's
        // colour buffer: the copy they draw instead is what a host whose
        // buffer cannot be borrowed gets (the main pass's code is the same
        // for an 8-bit buffer either way), and the last frame borrows it.
        const bool neverBorrow = neverBorrow_;
        neverBorrow_ = true;
        glViewport(0, 0, w, h);
        glScissor(0, 0, kClip, kClip);
        glEnable(GL_SCISSOR_TEST);
        vyr::FrameOptions options;
        options.clipped = true;
        options.timed = false;
        for (int k = kFormats - 1; k >= 0; --k) {
            input.Handle = inputTextures[k];
            if (k > 0) {
                DrawOwnFrame(&record, options);
                continue;
            }
            for (const vyr::FeatureRow& feature : vyr::FeatureTable()) {
                for (const vyr::Look& look : feature.looks) {
                    for (size_t i = 0; i < values.size(); ++i) GetParams()[i]->SetValue(values[i]);
                    for (const auto& [name, value] : look.settings)
                        if (auto p = GetParam(name)) p->SetValue(value);
                    options.forceBig = look.big;
                    const bool neverLean = neverLean_;
                    neverLean_ = neverLean_ || look.main;
                    DrawOwnFrame(&record, options);
                    neverLean_ = neverLean;
                }
            }
        }
        neverBorrow_ = neverBorrow;
        // Last, one whole frame of the defaults as the show's first will be:
        // the driver's rasterizer sizes its working memory for the whole
        // frame once.
        for (size_t i = 0; i < values.size(); ++i) GetParams()[i]->SetValue(values[i]);
        glDisable(GL_SCISSOR_TEST);
        options.clipped = options.forceBig = false;
        // Both stabilisation targets made at the show's size, where a new
        // pair would make its second in the show's first frame.
        const bool wholePairs = wholePairs_;
        wholePairs_ = true;
        DrawOwnFrame(&record, options);
        wholePairs_ = wholePairs;
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);

        ForgetFrames();
        rehearsed_ = true;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(kFormats, inputTextures);
    glDeleteTextures(1, &output);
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
