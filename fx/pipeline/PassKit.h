// Small building blocks of the render passes: ping-pong pairs, warm-up
// counters, and a scope that binds a pass's target, applies its pipeline,
// binds its textures and undoes it all.
#pragma once

#include <vector>

#include "fx/pipeline/Pipeline.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"

namespace vyr {

// Two targets used ping-pong; index names the one holding the newest result.
struct TargetPair {
    gl::RenderTarget t[2];
    int index = 0;
    gl::RenderTarget& Newest() { return t[index]; }
    gl::RenderTarget& Other() { return t[index ^ 1]; }
    const gl::RenderTarget& Newest() const { return t[index]; }
    const gl::RenderTarget& Other() const { return t[index ^ 1]; }
    void Flip() { index ^= 1; }
    void Release() {
        t[0].Release();
        t[1].Release();
    }
};

// Makes the first two runs of a temporal stage after a (re)start ignore its
// history: warm is 0 until the counter has run down. A new counter starts
// there, as a stage that never ran.
struct WarmUp {
    int count = 2;
    void Restart() { count = 2; }
    float Warm() const { return count <= 0 ? 1.0f : 0.0f; }
    void Ran() {
        if (count > 0) --count;
    }
};

struct PassContext;

// One pass: binds the target (viewport 0,0,w,h), applies the pipeline
// (ApplyPipeline: its program and draw mode) and binds the textures given to
// it, and on destruction unbinds them, binds program 0 and puts the host's
// framebuffer back.
class PassScope {
public:
    PassScope(GLuint fbo, int width, int height, const Pipeline& pipeline, const PassContext& context);
    ~PassScope();
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

    // Binds a texture on a unit and points the named sampler at it (one of
    // the pipeline's bindings).
    void Texture(unsigned unit, const char* sampler, GLuint texture);
    gl::Shader& Program() { return *pipeline_.program; }
    void Draw();

private:
    const Pipeline& pipeline_;
    const gl::ScreenQuad& quad_;
    GLuint restoreFbo_;
    unsigned units_ = 0;  // bit per bound unit (units 0..31)
};

// What a pass draws with beyond its own target and pipeline: the quad, the
// host's framebuffer to bind again after it, and the GL state record that
// applies draw modes (none: the pass's modes are left as they are, for
// tests that draw a unit alone).
struct PassContext {
    const gl::ScreenQuad& quad;
    GLuint hostFbo;
    HostGlState* state = nullptr;
    PassScope Pass(const gl::RenderTarget& target, const Pipeline& pipeline) const {
        return PassScope(target.Fbo(), target.Width(), target.Height(), pipeline, *this);
    }
};

}  // namespace vyr
