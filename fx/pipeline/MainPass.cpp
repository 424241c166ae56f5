// The main pass: the effect's program over the whole output with every field
// bound on its fixed unit (TextureUnits.h), drawn where the plan says: into
// the host framebuffer, under the full-size target's depth buffer that skips
// empty tiles (into the host's own colour buffer where it can be borrowed,
// else into the full-size target, then copied), a reduced-size target that is
// then upscaled, or the debris capture.
#include "fx/FXBase.h"
#include "fx/pipeline/TextureUnits.h"
#include "platform/gl/DrawState.h"
#include "platform/gl/TextureBinding.h"
#include "plugin/ParamUniforms.h"

void FXBase::RunMainPass(Frame& f) {
    if (f.plan.tiles) {
        vyr::TileMap::Inputs in;
        in.stageInput = f.stageInput;
        in.maskField = f.fields.mask;
        in.stageWidth = f.plan.stageWidth;
        in.stageHeight = f.plan.stageHeight;
        in.maxU = f.plan.maxU;
        in.maxV = f.plan.maxV;
        in.renderWidth = f.plan.renderWidth;
        in.renderHeight = f.plan.renderHeight;
        in.rimSplit = f.plan.rimSplit;
        tileMap_.Run(PassContextOf(f),
                     {Pipe(vyr::PipelineId::kTileCells), Pipe(vyr::PipelineId::kTileFieldMax),
                      Pipe(vyr::PipelineId::kTileReach)},
                     in, f.plan.tileReach);
    }
    RestoreHostViewport(f);

    const vyr::gl::RenderTarget* offscreenTarget = f.plan.mainTarget;
    const bool offscreen = offscreenTarget != nullptr;
    if (offscreen) {
        // Cleared to transparent, but not where every texel the pass leaves
        // is drawn by it: where no tiles are skipped (the marks then cover
        // the whole target), and in the full-size target copied over the
        // spans only. Where tiles are skipped the host's borrowed buffer is
        // cleared over the viewport, as the copy clears it: a framebuffer is
        // as large as its smallest attachment, and the depth buffer beside
        // it has the viewport's size at its origin, so a clear without a
        // scissor box (which drivers do at their fastest) clears the
        // viewport and nothing else.
        static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (f.plan.borrowsHost) {
            glBindFramebuffer(GL_FRAMEBUFFER, hostBorrow_.Fbo());
            if (f.plan.tiles) glClearBufferfv(GL_COLOR, 0, kTransparent);
        } else if ((f.plan.destination == vyr::MainDestination::kFullSize && f.plan.spans) || (f.plan.depthMarks && !f.plan.tiles))
            glBindFramebuffer(GL_FRAMEBUFFER, offscreenTarget->Fbo());
        else
            offscreenTarget->ClearToTransparent();  // stays bound as the destination
        glViewport(0, 0, f.plan.renderWidth, f.plan.renderHeight);
        if (f.plan.depthMarks) {
            // The marks over every tile write every texel's depth: no clear.
            static const GLfloat kFar = 1.0f;
            hostState_.Use(vyr::DrawMode::kDepthMarks);  // the clear too writes depth only
            if (f.plan.tiles) glClearBufferfv(GL_DEPTH, 0, &kFar);
            // (With Studio 3D split, tiles are skipped: f.plan.tiles.)
            tileMap_.Mark(PassContextOf(f), Pipe(vyr::PipelineId::kSpanDepth),
                          f.plan.rimSplit ? &Pipe(vyr::PipelineId::kRimDepth) : nullptr, f.plan.renderWidth,
                          f.plan.renderHeight, !f.plan.tiles);
        }
    }

    unsigned bound = 0;
    // Draws with a program of the main pass that has the frame's parameter
    // uniforms, after giving it the pass's textures and uniforms.
    auto draw = [&](const vyr::Pipeline& pipeline) {
        vyr::gl::Shader& program = *pipeline.program;
        ApplyPipeline(pipeline, &hostState_);
        auto bind = [&](unsigned unit, const char* sampler, GLuint texture) {
            vyr::gl::BindTexture(unit, texture);
            program.SetSampler(sampler, int(unit));
            bound |= vyr::Bit(unit);
        };
        bind(vyr::kInputUnit, "inputTexture", f.stageInput);
        program.Set("maxUV", f.plan.maxU, f.plan.maxV);
        program.Set("fieldTexel", f.fields.texel[0], f.fields.texel[1]);
        if (offscreen) program.Set("resolution", f.plan.resolution[0], f.plan.resolution[1]);
        bind(vyr::kMaskUnit, "maskField", f.fields.mask);
        bind(vyr::kSlopesUnit, "fieldSlopes", f.fields.slopes);
        bind(vyr::kMaskSlopesUnit, "fieldMaskSlopes", f.fields.maskSlopes);
        program.Set("beatClock", vyr::ShaderSafe(f.plan.beatClock));
        if (motionParams) bind(vyr::kMotionUnit, "motionField", f.fields.motion);
        bind(vyr::kPhysUnit, "physField", f.fields.phys);
        // The inertia and reveal units always hold a texture of the format the
        // program reads there, read or not (the program reads the inertia field
        // only after the big-output pass, the reveal field only while the reveal
        // runs): a driver that compiles a program per state of its units then
        // compiles it once, in the rehearsal, whatever is switched on later.
        if (genericInertia) {
            bind(vyr::kInertiaUnit, "inertiaField", f.fields.inertia);
            program.Set("fxInertiaPre", f.plan.big ? 1.0f : 0.0f);
        }
        if (motionReveal) {
            bind(vyr::kRevealUnit, "revealField",
                 stab_.RevealExists() ? stab_.RevealTexture() : f.stageInput);
            // Whether the reveal runs is the plan's to say (asked for, its
            // program and targets ready): a reveal that sits out draws as off.
            program.Set("fxReveal", f.plan.reveal ? 1.0f : 0.0f);
        }
        bound |= BindMemoryForMain(f, program);

        vyr::gl::ActivateUnit(0);
        if (usesBrand) OnBrandUniforms(program.GetGLID());
        OnBeforeMainDraw();
        vyr::gl::DrawStateLog::Name(pipeline.name);
        Quad().Draw();
        OnAfterMainDraw();
        if (usesBrand) OnAfterBrandDraw();
    };

    // Drawn straight into the host's framebuffer, the effect lands under the
    // host's own blending (the pipeline's draw mode).
    if (f.plan.rimSplit) {
        // The tiles the rim tube cannot reach (at the spans' depth), with the
        // variant without it, which gets the frame's parameters here; then
        // those it can reach (marked nearer) with the main program.
        vyr::gl::Shader& noRim = Program(vyr::ProgramId::kMainNoRim);
        glUseProgram(noRim.GetGLID());
        SendDefaultUniforms(noRim);
        SendParams(noRim);
        draw(Pipe(vyr::PipelineId::kMainNoRim));
    }
    // The program the plan chose and the shell sent this frame's uniforms
    // to, under the pipeline the plan chose for it.
    draw(Pipe(f.plan.mainPipeline));
    hostState_.Use(vyr::DrawMode::kOwn);

    vyr::gl::UnbindTextures(bound);
    glUseProgram(0);
    // The host's buffer is not held past the pass.
    if (f.plan.borrowsHost) hostBorrow_.Detach();
    glBindFramebuffer(GL_FRAMEBUFFER, f.plan.hostFbo);
}
