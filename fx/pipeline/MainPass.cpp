// The main pass: the effect's program over the whole output with every field
// bound on its fixed unit, drawn into the host framebuffer, into a shared
// reduced-size target that is then upscaled, or into the debris capture.
#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"
#include "plugin/ParamUniforms.h"
#include "platform/gl/ScopedBindings.h"

namespace {
// Units of the main pass; effects read the fields under these names.
enum Unit : unsigned {
    kInputUnit = 0,
    kMaskUnit = 1,
    kMotionUnit = 3,
    kPreUnit = 4,
    kPhysUnit = 5,
    kRevealUnit = 6,
    kStateUnit = 8,
    kEchoUnit = 9,
    kInertiaUnit = 15,
};
}  // namespace

void FXBase::RunInertiaLowPass(Frame& f) {
    auto pass = Pass(inertiaTarget_, inertiaProgram_, f);
    pass.Texture(0, "physTex", phys_[physIndex_].Texture());
    inertiaProgram_.Set("aspYX", float(f.hostViewport[3]) / float(std::max(1, f.hostViewport[2])));
    pass.Draw();
}

FXBase::AfterMain FXBase::RunMainPass(Frame& f) {
    f.tiles = PrepareTileMap(f);
    RestoreHostViewport(f);

    // Destination: the debris capture, a reduced-size target, or the host's
    // framebuffer; while empty tiles are skipped, a full-size target of our
    // own stands in for the host's (the depth test needs a depth buffer), as
    // long as the host draws in 8 bits, where the copy is exact.
    const vyr::gl::RenderTarget* offscreenTarget = nullptr;
    AfterMain after = AfterMain::kNothing;
    lowResWidth_ = lowResHeight_ = 0;
    const int material = vyr::RoundToInt(ParamValue("Material", 0.0f));
    if (material != 0 && ParamValue("Debris", 0.0f) > 0.001f && PrepareDebris(f.renderWidth, f.renderHeight)) {
        offscreenTarget = debris_.Capture();
        f.debris = true;
    } else if (f.scale < 0.999) {
        if (blitProgram_.IsReady() && vyr::AcquireScratchTarget(lowResSlot_, f.renderWidth, f.renderHeight)) {
            lowResWidth_ = f.renderWidth;
            lowResHeight_ = f.renderHeight;
            offscreenTarget = lowResSlot_.Target();
            after = AfterMain::kBlit;
        }
    } else if (f.tiles && hostState_.DrawsEightBit() && copyMainProgram_.IsReady() &&
               vyr::AcquireScratchTarget(fullSlot_, f.renderWidth, f.renderHeight)) {
        offscreenTarget = fullSlot_.Target();
        after = AfterMain::kCopy;
    }
    const bool offscreen = offscreenTarget != nullptr;
    // Tiles are skipped only where the depth test can turn them away.
    f.tiles = f.tiles && offscreen && offscreenTarget->HasDepth();
    if (offscreen) {
        offscreenTarget->ClearToTransparent();  // stays bound as the destination
        glViewport(0, 0, f.renderWidth, f.renderHeight);
        if (f.tiles) {
            static const GLfloat kFar = 1.0f;
            glDepthMask(GL_TRUE);
            glClearBufferfv(GL_DEPTH, 0, &kFar);
            MarkDrawnTiles(f);
        }
    }

    // The program the shell bound and sent this frame's uniforms to.
    vyr::gl::Shader& main = FrameProgram();
    glUseProgram(main.GetGLID());
    unsigned bound = 0;
    auto bind = [&](unsigned unit, const char* sampler, GLuint texture) {
        vyr::gl::BindTexture(unit, texture);
        main.SetSampler(sampler, int(unit));
        bound |= 1u << unit;
    };
    bind(kInputUnit, "inputTexture", f.stageInput);
    main.Set("maxUV", f.maxU, f.maxV);
    main.Set("fieldTexel", 1.0f / float(fieldWidth_), FieldTexelY());
    if (offscreen) main.Set("resolution", float(f.renderWidth), float(f.renderHeight));
    bind(kMaskUnit, "maskField", fieldPair_.Newest().Texture());

    // Bars counted from the host's bar phase wrapping from near 1 to near 0,
    // as the phase uniform shows it (a NaN phase reads 0 there and here).
    const float phase = BarPhase();
    if (phase < lastBarPhase_ - 0.5f) barCount_ += 1.0f;
    lastBarPhase_ = phase;
    beatClock_ = barCount_ + phase;
    main.Set("beatClock", vyr::ShaderSafe(beatClock_));

    if (motionParams) bind(kMotionUnit, "motionField", motionPair_.Newest().Texture());
    bind(kPhysUnit, "physField", phys_[physIndex_].Texture());
    // The inertia and reveal units always hold a texture of the format the
    // program reads there, read or not (the program reads the inertia field
    // only after the big-output pass, the reveal field only while the reveal
    // runs): a driver that compiles a program per state of its units then
    // compiles it once, in the rehearsal, whatever is switched on later.
    if (genericInertia) {
        bind(kInertiaUnit, "inertiaField", inertiaTarget_.Texture());
        main.Set("fxInertiaPre", f.big ? 1.0f : 0.0f);
    }
    if (motionReveal)
        bind(kRevealUnit, "revealField",
             revealPair_.Newest().Exists() ? revealPair_.Newest().Texture() : f.stageInput);
    // A reveal whose program is not ready yet sits out, as if it were off.
    if (f.revealWaits) main.Set("Motion_Mode", 0.0f);
    bound |= BindMemoryForMain(f, main);

    vyr::gl::ActivateUnit(0);
    // Drawn straight into the host's framebuffer, the effect lands under the
    // host's own blending.
    if (!offscreen) hostState_.UseHostBlending();
    if (usesBrand) OnBrandUniforms(main.GetGLID());
    OnBeforeMainDraw();
    Quad().Draw();
    OnAfterMainDraw();
    if (usesBrand) OnAfterBrandDraw();
    if (f.tiles) hostState_.EndDepth();

    vyr::gl::UnbindTextures(bound);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
    return after;
}

void FXBase::RunDebris(Frame& f) {
    vyr::DebrisFrame d;
    d.hostFbo = f.hostFbo;
    for (int i = 0; i < 4; ++i) d.hostViewport[i] = f.hostViewport[i];
    d.maskField = fieldPair_.Newest().Texture();
    d.physField = phys_[physIndex_].Texture();
    d.motionField = motionParams ? motionPair_.Newest().Texture() : 0;
    d.dt = frameDt_;
    d.amount = ParamValue("Debris", 0.0f);
    d.inertia = ParamValue("Inertia", 1.0f);
    d.collide = ParamValue("Collide", 1.0f);
    d.ground = ParamValue("Ground", 1.0f);
    d.material = vyr::RoundToInt(ParamValue("Material", 0.0f));
    d.defaultMaterial = defaultMaterial;
    d.hostState = &hostState_;  // its final draw lands under the host's blending
    debris_.Step(d, Quad());
}

void FXBase::RunCopy(Frame& f) {
    RestoreHostViewport(f);
    hostState_.UseHostBlending();
    glUseProgram(copyMainProgram_.GetGLID());
    vyr::gl::BindTexture(0, fullSlot_.Target()->Texture());
    copyMainProgram_.SetSampler("src", 0);
    copyMainProgram_.Set("origin", float(f.hostViewport[0]), float(f.hostViewport[1]));
    Quad().Draw();
    vyr::gl::UnbindTexture(0);
    glUseProgram(0);
}

void FXBase::RunBlit(Frame& f) {
    RestoreHostViewport(f);
    hostState_.UseHostBlending();
    glUseProgram(blitProgram_.GetGLID());
    vyr::gl::BindTexture(0, lowResSlot_.Target()->Texture());
    blitProgram_.SetSampler("src", 0);
    Quad().Draw();
    vyr::gl::UnbindTexture(0);
    glUseProgram(0);
}
