// The blits into the host's framebuffer, after a main pass that drew into a
// target of the plugin's own: the upscale of a reduced render scale
// (Upscale.cpp) and the copy of the full-size target (CopyToHost.cpp). Both
// land under the host's blending. Where the host does not blend and tiles
// were skipped (spans), only the spans of tiles that can show something are
// drawn and the rest of the host's viewport is cleared to the transparent
// black the skipped tiles hold.
//
// Usage:
//   ToHost out{viewport, spans ? &tileMap : nullptr, renderWidth, renderHeight};
//   Upscale(pass, pipeline, lowResTarget, out);   or
//   CopyToHost(pass, pipeline, fullSizeTarget, out);
#pragma once

#include "fx/pipeline/PassKit.h"
#include "fx/pipeline/TileMap.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/Shader.h"

namespace vyr {

struct ToHost {
    GLint viewport[4] = {0, 0, 0, 0};  // the host's GL viewport
    const TileMap* spans = nullptr;    // the frame's tile map, where only its spans are drawn
    int renderWidth = 0, renderHeight = 0;  // the main pass's output, over which the spans lie
};

// The reduced-size target over the host's viewport, its linear filter doing
// the work; the pipeline is the upscale's, its span variant with spans.
void Upscale(const PassContext& pass, const Pipeline& pipeline, const gl::RenderTarget& source, const ToHost& out);
// The full-size target texel for texel into the host's framebuffer, so the
// host receives what a draw straight into it would give.
void CopyToHost(const PassContext& pass, const Pipeline& pipeline, const gl::RenderTarget& source,
                const ToHost& out);
// The host's viewport to transparent black (the frame's spans then draw
// over it).
void ClearHostViewport(const ToHost& out);

}  // namespace vyr
