// The upscale of a reduced render scale: the reduced-size target drawn over
// the host's viewport, its linear filter doing the work.
#include "fx/FXBase.h"
#include "platform/gl/TextureBinding.h"

void FXBase::RunUpscale(Frame& f) {
    RestoreHostViewport(f);
    hostState_.Use(vyr::DrawMode::kHostBlend);
    // Where the host does not blend, only the spans of tiles that can show
    // something are drawn, each grown by two reduced-size texels (a filtered
    // read reaches one texel out), and the rest is cleared: there every read
    // meets only the transparent black of skipped tiles.
    if (f.plan.spans) ClearHostViewport(f);
    vyr::gl::Shader& program = Program(f.plan.spans ? vyr::ProgramId::kUpscaleSpans : vyr::ProgramId::kUpscale);
    glUseProgram(program.GetGLID());
    vyr::gl::BindTexture(0, lowResSlot_.Target()->Texture());
    program.SetSampler("src", 0);
    float window[4];
    lowResSlot_.Target()->Window(window);
    program.Set("fxWindow", window[0], window[1], window[2], window[3]);
    program.Set("fxOutput", float(f.plan.hostViewport[0]), float(f.plan.hostViewport[1]), float(f.plan.hostViewport[2]),
                float(f.plan.hostViewport[3]));
    if (f.plan.spans)
        DrawTileSpans(program, f.plan.renderWidth, f.plan.renderHeight, 2.0f / float(f.plan.renderWidth),
                      2.0f / float(f.plan.renderHeight));
    else
        Quad().Draw();
    vyr::gl::UnbindTexture(0);
    glUseProgram(0);
}
