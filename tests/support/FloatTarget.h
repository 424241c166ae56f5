// A float framebuffer standing in for the host's, so shader results can be
// read back exactly (in-process tests only: it uses the plugin's own target).
#pragma once

#include <vector>

#include "platform/gl/Gl.h"
#include "platform/gl/RenderTarget.h"

namespace vyrtest {

// An RGBA32F target to draw into and read back as floats.
class FloatTarget {
public:
    FloatTarget(int width, int height) { target_.Create(width, height, GL_RGBA32F); }
    ~FloatTarget() { target_.Release(); }
    GLuint Fbo() const { return target_.Fbo(); }
    int Width() const { return target_.Width(); }
    int Height() const { return target_.Height(); }
    // RGBA floats, rows bottom-up; leaves framebuffer 0 bound.
    std::vector<float> Read() const {
        std::vector<float> pixels(size_t(Width()) * Height() * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.Fbo());
        glReadPixels(0, 0, Width(), Height(), GL_RGBA, GL_FLOAT, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    }
    const float* Pixel(const std::vector<float>& pixels, int x, int y) const {
        return &pixels[(size_t(y) * Width() + x) * 4];
    }

private:
    vyr::gl::RenderTarget target_;
};

}  // namespace vyrtest
