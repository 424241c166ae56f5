// A framebuffer with one colour texture (RGBA8, RGBA16F or RGBA32F), linear
// filtering and clamp-to-edge, and a depth buffer where asked.
#pragma once

#include "platform/gl/Gl.h"

namespace vyr::gl {

class RenderTarget {
public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Fails when the target already holds a framebuffer (release it first) or
    // the framebuffer is incomplete; a failed creation leaves the target empty.
    // Restores the framebuffer and texture bindings it found. With depth, a
    // 16-bit depth buffer is attached too (for passes that let the depth test
    // turn away pixels before any shading).
    bool Create(int width, int height, GLenum internalFormat, bool depth = false);
    // The target at exactly this size and format (and with a depth buffer
    // when asked): kept when it already is, made again otherwise. False, and
    // empty, when it cannot be made. The one way a pass sizes its target.
    bool Ensure(int width, int height, GLenum internalFormat, bool depth = false);
    void Release();
    // Names the texture and framebuffer for GPU debuggers and the
    // benchmarks (where the driver offers it); kept across re-creations.
    void SetLabel(const char* label);
    // Binds the target's framebuffer and clears it to transparent black,
    // without touching the clear colour the host may rely on. The caller puts
    // its framebuffer binding back.
    void ClearToTransparent() const;

    bool Exists() const { return fbo_ != 0; }
    bool HasDepth() const { return depth_ != 0; }
    GLuint DepthBuffer() const { return depth_; }  // the renderbuffer, or 0

    // Test seams for what a healthy driver on this machine never does: make
    // the nth creation from now fail (0 the next one, -1 never), and fill
    // every new target with a colour (nullptr: leave it as the driver hands it
    // out, which Mesa zeroes but other drivers need not).
    static void FailCreationForTesting(int nth);
    static void FillNewTargetsForTesting(const float* rgba);
    GLuint Fbo() const { return fbo_; }
    GLuint Texture() const { return texture_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    GLenum Format() const { return format_; }

private:
    GLuint fbo_ = 0;
    GLuint texture_ = 0;
    GLuint depth_ = 0;  // renderbuffer, or 0
    int width_ = 0;
    int height_ = 0;
    GLenum format_ = 0;
    const char* label_ = nullptr;
};

}  // namespace vyr::gl
