// The copy of the full-size target the main pass drew into while skipping
// empty tiles: texel for texel into the host's framebuffer, under its
// blending, so the host receives what a draw straight into it would give.
#include "fx/FXBase.h"
#include "platform/gl/TextureBinding.h"

void FXBase::RunCopyToHost(Frame& f) {
    RestoreHostViewport(f);
    hostState_.Use(vyr::DrawMode::kHostBlend);
    // Where the host does not blend, only the spans that can show something
    // are copied and the rest is cleared to the transparent black the
    // skipped tiles hold: the same pixels, without copying the empty ones.
    if (f.plan.spans) ClearHostViewport(f);
    vyr::gl::Shader& program = Program(f.plan.spans ? vyr::ProgramId::kCopyToHostSpans : vyr::ProgramId::kCopyToHost);
    glUseProgram(program.GetGLID());
    vyr::gl::BindTexture(0, fullSlot_.Target()->Texture());
    program.SetSampler("src", 0);
    program.Set("origin", float(f.plan.hostViewport[0]), float(f.plan.hostViewport[1]));
    if (f.plan.spans)
        DrawTileSpans(program, f.plan.renderWidth, f.plan.renderHeight, 0.0f, 0.0f);
    else
        Quad().Draw();
    vyr::gl::UnbindTexture(0);
    glUseProgram(0);
}
