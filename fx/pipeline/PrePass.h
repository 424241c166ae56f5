// The pre pass, for effects that ask for it (FXBase::EnablePre): the smooth,
// costly part of the effect drawn once per frame at a smaller size (or at a
// fixed size, in RGBA32F), for the state and main passes to read. A unit
// that owns its target.
//
// Usage, one frame:
//   pre.Prepare(width, height, format);        // the plan; a size of 0 leaves the pass out
//   pre.Draw(pass, pipeline, send, reads, renderWidth, renderHeight);
// then Texture(), Width(), Height() for the readers; Release() when frames are forgotten.
#pragma once

#include "fx/pipeline/MemoryReads.h"
#include "fx/pipeline/PassKit.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/Shader.h"

namespace vyr {

class PrePass {
public:
    PrePass() { target_.SetLabel("vyr pre"); }
    void Prepare(int width, int height, GLenum format);
    void Draw(const PassContext& pass, const Pipeline& pipeline, const SendParameters& send, const MemoryReads& reads,
              int renderWidth, int renderHeight);
    void Release();

    int Width() const { return width_; }
    int Height() const { return height_; }
    GLuint Texture() const { return target_.Texture(); }

private:
    gl::RenderTarget target_;
    int width_ = 0, height_ = 0;
};

}  // namespace vyr
