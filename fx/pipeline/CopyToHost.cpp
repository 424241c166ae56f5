// The copy of the full-size target the main pass drew into while skipping
// empty tiles: texel for texel into the host's framebuffer, under its
// blending, so the host receives what a draw straight into it would give.
#include "fx/pipeline/ToHost.h"
#include "platform/gl/TextureBinding.h"

namespace vyr {

void CopyToHost(const PassContext& ctx, const Pipeline& pipeline, const gl::RenderTarget& source,
                const ToHost& out) {
    glViewport(out.viewport[0], out.viewport[1], out.viewport[2], out.viewport[3]);
    ApplyPipeline(pipeline, ctx.state);  // under the host's blending
    gl::Shader& program = *pipeline.program;
    // Over the spans only: the same pixels, without copying the empty ones.
    if (out.spans) ClearHostViewport(out);
    gl::BindTexture(0, source.Texture());
    program.SetSampler("src", 0);
    program.Set("origin", float(out.viewport[0]), float(out.viewport[1]));
    if (out.spans)
        out.spans->DrawSpans(ctx.quad, program, out.renderWidth, out.renderHeight, 0.0f, 0.0f);
    else
        ctx.quad.Draw();
    gl::UnbindTexture(0);
    glUseProgram(0);
}

}  // namespace vyr
