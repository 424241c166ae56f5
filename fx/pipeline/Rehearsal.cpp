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
#include <cstdlib>
#include <cstring>
#include <vector>

#include "diagnostics/PassTimer.h"
#include "fx/FXBase.h"

namespace {

int g_rehearse = -1;  // -1: as the environment says

bool RehearsalWanted() {
    if (g_rehearse >= 0) return g_rehearse != 0;
    // For tests and tools that make many short-lived instances.
    const char* off = std::getenv("FX_NO_REHEARSAL");
    return !(off && *off && std::strcmp(off, "0") != 0);
}

// Pixels each rehearsal frame draws: enough for every pass to draw something.
constexpr int kClip = 8;

struct Look {
    std::vector<std::pair<const char*, float>> settings;  // on top of the current values
    bool big = false;                                     // the big-output passes too
    bool whole = false;                                   // not clipped
};

// Each look a switch can lead to, as far as it changes what is drawn with
// which program into which kind of target.
std::vector<Look> Looks() {
    std::vector<Look> looks = {
        {{}},                          // the lean program, the tile map, the copy to the host
        {{{"Studio_3D", 1.0f}}},       // the main program
        {{{"Motion_Mode", 1.0f}}},     // the motion history and the reveal
        {{{"Render_Scale", 3.0f}}},    // "50%": the reduced target, the upscale, stabilisation between sizes
        {{{"Edge_Smooth", 0.0f}}},     // no stabilisation: the host's input straight
        {{{"Scope", 0.0f}}},           // "Full Frame": no tiles to skip, drawn straight into the host's framebuffer
        {{{"Scope", 0.0f}, {"Studio_3D", 1.0f}}},  // the same with the main program
        {{}, true},                    // the big-output inertia pass
    };
    // Every material: one render program per piece shape.
    for (int material = 1; material <= 11; ++material)
        looks.push_back({{{"Material", float(material)}, {"Debris", 1.0f}}});
    // Last, one whole frame as the show's first will be: the driver's
    // rasterizer sizes its working memory for the whole frame once.
    looks.push_back({{}, false, true});
    return looks;
}

}  // namespace

void FXBase::RehearseForTesting(int on) { g_rehearse = on; }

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

    // Stand-ins for the host's framebuffer and its input, both RGBA8 at the
    // viewport's size as most hosts hand them over.
    GLuint textures[2] = {0, 0}, fbo = 0;
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    glClearBufferfv(GL_COLOR, 0, kTransparent);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    if (complete) {
        FFGLTextureStruct input{uint32_t(w), uint32_t(h), uint32_t(w), uint32_t(h), textures[1]};
        FFGLTextureStruct* inputs[1] = {&input};
        ProcessOpenGLStruct record{1, inputs, fbo};

        std::vector<float> values;
        for (const auto& p : GetParams()) values.push_back(p->GetValue());
        const vyr::FrameClock clock = SavedClock();

        glViewport(0, 0, w, h);
        glScissor(0, 0, kClip, kClip);
        glEnable(GL_SCISSOR_TEST);
        hostState_.KeepScissor(true);
        vyr::diag::PassTimerHold(true);
        for (const Look& look : Looks()) {
            for (size_t i = 0; i < values.size(); ++i) GetParams()[i]->SetValue(values[i]);
            for (const auto& [name, value] : look.settings)
                if (auto p = GetParam(name)) p->SetValue(value);
            forceBig_ = look.big;
            if (look.whole) {
                hostState_.KeepScissor(false);
                glDisable(GL_SCISSOR_TEST);
            }
            ProcessOpenGL(&record);
        }
        vyr::diag::PassTimerHold(false);
        forceBig_ = false;
        hostState_.KeepScissor(false);
        glDisable(GL_SCISSOR_TEST);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);

        for (size_t i = 0; i < values.size(); ++i) GetParams()[i]->SetValue(values[i]);
        RestoreClock(clock);
        ForgetFrames();
        rehearsed_ = true;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(2, textures);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
}

void FXBase::ForgetFrames() {
    // The targets every frame draws into stay, made at the size the show
    // will use, and start as new ones do: cleared, with the warm-ups that
    // creating them would restart restarted. Those of features that may
    // never be switched on (the reveal pair, the reduced-size target, debris,
    // the memory passes) are given back.
    for (vyr::gl::RenderTarget* t : {&fieldRaw_, &fieldBlur_, &inertiaTarget_, &fieldPair_.t[0], &fieldPair_.t[1],
                                     &motionPair_.t[0], &motionPair_.t[1], &phys_[0], &phys_[1], &spring_[0],
                                     &spring_[1], &physGrad_, &stabPair_.t[0], &stabPair_.t[1], &tileCells_,
                                     &tileMap_})
        if (t->Exists()) t->ClearToTransparent();
    // The main pass's own target is cleared by every frame that uses it;
    // cleared here too, so the first frame does not meet its memory first.
    if (const vyr::gl::RenderTarget* full = fullSlot_.Target()) {
        static const GLfloat kFar = 1.0f;
        full->ClearToTransparent();
        if (full->HasDepth()) glClearBufferfv(GL_DEPTH, 0, &kFar);
    }
    revealPair_.Release();
    vyr::ReleaseScratchTarget(lowResSlot_);
    lowResWidth_ = lowResHeight_ = 0;
    debris_.Forget();
    ReleaseMemoryTargets();
    for (double& t : captureTimes_) t = 0.0;
    stateDt_ = 1.0f / 60.0f;
    vyr::diag::PerfRelease(perf_);

    fieldWarm_ = motionWarm_ = physicsWarm_ = stabWarm_ = historyWarm_ = vyr::WarmUp();
    fieldWarm_.Restart();
    motionWarm_.Restart();
    physicsWarm_.Restart();
    stabRanLastFrame_ = historyRanLastFrame_ = stabRanThisFrame_ = false;
    physIndex_ = 0;
    frameDt_ = 1.0f / 60.0f;
    lastPhysicsTime_ = -1.0;
    barCount_ = 0.0f;
    lastBarPhase_ = 0.0f;
    beatClock_ = 0.0f;
    last_ = Frame();
}
