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
    // The aspect the main program's own taps use (resolution.y / resolution.x).
    inertiaProgram_.Set("aspYX", f.resolution[1] / std::max(1.0f, f.resolution[0]));
    pass.Draw();
}

void FXBase::RunMainPass(Frame& f) {
    if (f.tiles) RunTileMap(f);
    RestoreHostViewport(f);

    // Destination, as planned: the debris capture, a reduced-size target, a
    // full-size target of our own, or the host's framebuffer.
    const vyr::gl::RenderTarget* offscreenTarget = f.destination == vyr::MainDestination::kDebris ? debris_.Capture()
                                                   : f.destination == vyr::MainDestination::kLowRes
                                                       ? lowResSlot_.Target()
                                                   : f.destination == vyr::MainDestination::kFullSize
                                                       ? fullSlot_.Target()
                                                       : nullptr;
    const bool offscreen = offscreenTarget != nullptr;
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

    // The program the plan chose and the shell sent this frame's uniforms to.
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
    if (offscreen) main.Set("resolution", f.resolution[0], f.resolution[1]);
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
    // A reveal whose program or targets are not ready yet sits out, as if it were off.
    if (f.revealSitsOut) main.Set("Motion_Mode", 0.0f);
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
