// The upscale of a reduced render scale: the reduced-size target drawn over
// the host's viewport, its linear filter doing the work.
#include "fx/pipeline/ToHost.h"
#include "platform/gl/TextureBinding.h"

namespace vyr {

void Upscale(const PassContext& ctx, const Pipeline& pipeline, const gl::RenderTarget& source, const ToHost& out) {
    glViewport(out.viewport[0], out.viewport[1], out.viewport[2], out.viewport[3]);
    ApplyPipeline(pipeline, ctx.state);  // under the host's blending
    gl::Shader& program = *pipeline.program;
    // Over the spans, each grown by two reduced-size texels (a filtered read
    // reaches one texel out): elsewhere every read meets only the
    // transparent black of skipped tiles.
    if (out.spans) ClearHostViewport(out);
    gl::BindTexture(0, source.Texture());
    program.SetSampler("src", 0);
    float window[4];
    source.Window(window);
    program.Set("fxWindow", window[0], window[1], window[2], window[3]);
    program.Set("fxOutput", float(out.viewport[0]), float(out.viewport[1]), float(out.viewport[2]),
                float(out.viewport[3]));
    if (out.spans)
        out.spans->DrawSpans(ctx.quad, program, out.renderWidth, out.renderHeight, 2.0f / float(out.renderWidth),
                             2.0f / float(out.renderHeight));
    else
        ctx.quad.Draw();
    gl::UnbindTexture(0);
    glUseProgram(0);
}

}  // namespace vyr
