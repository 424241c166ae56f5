#include "fx/pipeline/MainPass.h"

#include "fx/pipeline/TextureUnits.h"
#include "platform/gl/DrawState.h"
#include "platform/gl/TextureBinding.h"
#include "plugin/ParamUniforms.h"

namespace vyr::MainPass {

namespace {

// Binds the destination, cleared where the pass does not draw every texel,
// and marks the tiles the main program may draw.
void Prepare(const PassContext& pass, const Destination& d, const Pipelines& p) {
    // Cleared to transparent, but not where every texel the pass leaves is
    // drawn by it: where no tiles are skipped (the marks then cover the
    // whole target), and in the full-size target copied over the spans
    // only. Where tiles are skipped the host's borrowed buffer is cleared
    // over the viewport, as the copy clears it: a framebuffer is as large as
    // its smallest attachment, and the depth buffer beside it has the
    // viewport's size at its origin, so a clear without a scissor box (which
    // drivers do at their fastest) clears the viewport and nothing else.
    static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (d.borrowed) {
        glBindFramebuffer(GL_FRAMEBUFFER, d.borrowed);
        if (d.tiles) glClearBufferfv(GL_COLOR, 0, kTransparent);
    } else if (d.keepColour) {
        glBindFramebuffer(GL_FRAMEBUFFER, d.target->Fbo());
    } else {
        d.target->ClearToTransparent();  // stays bound as the destination
    }
    glViewport(0, 0, d.renderWidth, d.renderHeight);
    if (d.depthMarks && d.tileMap) {
        // The marks over every tile write every texel's depth: no clear.
        static const GLfloat kFar = 1.0f;
        if (pass.state) pass.state->Use(DrawMode::kDepthMarks);  // the clear too writes depth only
        if (d.tiles) glClearBufferfv(GL_DEPTH, 0, &kFar);
        // (With Studio 3D split, tiles are skipped.)
        d.tileMap->Mark(pass, p.spanDepth, p.rimDepth, d.renderWidth, d.renderHeight, !d.tiles);
    }
}

}  // namespace

void Draw(const PassContext& pass, const Destination& d, const Pipelines& p, const Reads& r, const Hooks& hooks) {
    if (d.target) Prepare(pass, d, p);

    unsigned bound = 0;
    // Draws with a program of the main pass that has the frame's parameter
    // uniforms, after giving it the pass's textures and uniforms.
    auto draw = [&](const Pipeline& pipeline) {
        gl::Shader& program = *pipeline.program;
        ApplyPipeline(pipeline, pass.state);
        auto bind = [&](unsigned unit, const char* sampler, GLuint texture) {
            gl::BindTexture(unit, texture);
            program.SetSampler(sampler, int(unit));
            bound |= Bit(unit);
        };
        bind(kInputUnit, "inputTexture", r.stageInput);
        program.Set("maxUV", r.maxU, r.maxV);
        program.Set("fieldTexel", r.fields.texel[0], r.fields.texel[1]);
        if (r.setResolution) program.Set("resolution", r.resolution[0], r.resolution[1]);
        bind(kMaskUnit, "maskField", r.fields.mask);
        bind(kSlopesUnit, "fieldSlopes", r.fields.slopes);
        bind(kMaskSlopesUnit, "fieldMaskSlopes", r.fields.maskSlopes);
        program.Set("beatClock", ShaderSafe(r.beatClock));
        if (r.motion) bind(kMotionUnit, "motionField", r.fields.motion);
        bind(kPhysUnit, "physField", r.fields.phys);
        // The inertia and reveal units always hold a texture of the format the
        // program reads there, read or not (the program reads the inertia field
        // only after the big-output pass, the reveal field only while the reveal
        // runs): their pipelines declare one kind for each.
        if (r.inertia) {
            bind(kInertiaUnit, "inertiaField", r.fields.inertia);
            program.Set("fxInertiaPre", r.big ? 1.0f : 0.0f);
        }
        if (r.revealUnit) {
            bind(kRevealUnit, "revealField", r.revealField);
            // Whether the reveal runs is the plan's to say (asked for, its
            // program and targets ready): a reveal that sits out draws as off.
            program.Set("fxReveal", r.reveal ? 1.0f : 0.0f);
        }
        if (hooks.bindMemory) bound |= hooks.bindMemory(program);

        gl::ActivateUnit(0);
        if (hooks.beforeDraw) hooks.beforeDraw(program);
        gl::DrawStateLog::Name(pipeline.name);
        if (pipeline.vertex == VertexInput::kNearQuad)
            pass.quad.DrawNear();
        else
            pass.quad.Draw();
        if (hooks.afterDraw) hooks.afterDraw(program);
    };

    if (p.noRim) {
        // The tiles the rim tube cannot reach (at the quad's depth), with the
        // variant without it, which gets the frame's parameters here; then
        // those it can reach (marked at the near quad's) with the main
        // program.
        glUseProgram(p.noRim->program->GetGLID());
        if (hooks.sendParameters) hooks.sendParameters(*p.noRim->program);
        draw(*p.noRim);
    }
    // The program the plan chose and the shell sent this frame's uniforms
    // to, under the pipeline the plan chose for it (into the host's
    // framebuffer: under the host's blending).
    draw(p.main);
    if (pass.state) pass.state->Use(DrawMode::kOwn);

    gl::UnbindTextures(bound);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, pass.hostFbo);
}

}  // namespace vyr::MainPass
