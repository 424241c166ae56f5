// The copy of the full-size target the main pass drew into while skipping
// empty tiles: texel for texel into the host's framebuffer, under its
// blending, so the host receives what a draw straight into it would give.
#include "fx/FXBase.h"
#include "platform/gl/ScopedBindings.h"

void FXBase::RunCopyToHost(Frame& f) {
    RestoreHostViewport(f);
    hostState_.UseHostBlending();
    vyr::gl::Shader& program = Program(vyr::ProgramId::kCopyToHost);
    glUseProgram(program.GetGLID());
    vyr::gl::BindTexture(0, fullSlot_.Target()->Texture());
    program.SetSampler("src", 0);
    program.Set("origin", float(f.hostViewport[0]), float(f.hostViewport[1]));
    Quad().Draw();
    vyr::gl::UnbindTexture(0);
    glUseProgram(0);
}
