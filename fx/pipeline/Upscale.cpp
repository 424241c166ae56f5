// The upscale of a reduced render scale: the reduced-size target drawn over
// the host's viewport, its linear filter doing the work.
#include "fx/FXBase.h"
#include "platform/gl/ScopedBindings.h"

void FXBase::RunUpscale(Frame& f) {
    RestoreHostViewport(f);
    hostState_.UseHostBlending();
    vyr::gl::Shader& program = Program(vyr::ProgramId::kUpscale);
    glUseProgram(program.GetGLID());
    vyr::gl::BindTexture(0, lowResSlot_.Target()->Texture());
    program.SetSampler("src", 0);
    Quad().Draw();
    vyr::gl::UnbindTexture(0);
    glUseProgram(0);
}
