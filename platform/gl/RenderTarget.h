// A framebuffer with one colour texture (RGBA8, RGBA16F or RGBA32F), linear
// filtering and clamp-to-edge, and a depth buffer where asked.
#pragma once

#include "platform/gl/Gl.h"

namespace vyr::gl {

// How a target's texture is allocated around the size it is asked for.
// Drivers compile a program's code for the textures it samples, and a side
// that is a power of two is a class of its own to them (llvmpipe keys every
// sampler on it): a target whose size follows the host's would make every
// program that reads it a new variant, compiled in the middle of a show, at
// the sizes where a side is 1, 2, 4, ... texels. kNeverPowerOfTwo allocates
// such a side one texel (or two) longer; the target keeps its asked size as
// Width() x Height(), where its passes draw, and the texels beyond stay
// transparent black. Only for targets whose readers find their texels by
// index or by the allocated size (textureSize), never by uv across the
// whole texture.
enum class Extent { kExact, kNeverPowerOfTwo };

// A side of so many texels is a class of its own to the driver.
constexpr bool IsPowerOfTwo(long long side) { return side > 0 && (side & (side - 1)) == 0; }
// Which sides of a texture are a power of two: bit 0 the width, bit 1 the
// height (the class a driver keys a sampled texture on).
constexpr int PowerOfTwoSides(long long width, long long height) {
    return (IsPowerOfTwo(width) ? 1 : 0) | (IsPowerOfTwo(height) ? 2 : 0);
}

// The side allocated for a side of so many texels: the side itself, or the
// next longer one that is not a power of two (1 and 2 become 3).
constexpr int NeverPowerOfTwo(int side) {
    int n = side;
    while (IsPowerOfTwo(n)) ++n;
    return n;
}
constexpr int AllocatedSide(int side, Extent extent) {
    return extent == Extent::kNeverPowerOfTwo ? NeverPowerOfTwo(side) : side;
}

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
    bool Create(int width, int height, GLenum internalFormat, bool depth = false, Extent extent = Extent::kExact);
    // The target at exactly this size and format (and with a depth buffer
    // when asked): kept when it already is, made again otherwise. False, and
    // empty, when it cannot be made. The one way a pass sizes its target.
    bool Ensure(int width, int height, GLenum internalFormat, bool depth = false, Extent extent = Extent::kExact);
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
    int Width() const { return width_; }  // the asked size, where passes draw
    int Height() const { return height_; }
    // The texture's own size (Extent).
    int AllocatedWidth() const { return AllocatedSide(width_, extent_); }
    int AllocatedHeight() const { return AllocatedSide(height_, extent_); }
    // For a program that samples the target by uv across the part its passes
    // draw (fx/shaders/sampled_window.glsl, fxWindow): that part's size over
    // the allocated size, then the largest uv to read, the centre of the
    // part's last texel where the texture is larger and 2 (no clamp) where
    // it is not.
    void Window(float out[4]) const {
        const int aw = AllocatedWidth(), ah = AllocatedHeight();
        out[0] = aw != width_ ? float(width_) / float(aw) : 1.0f;
        out[1] = ah != height_ ? float(height_) / float(ah) : 1.0f;
        out[2] = aw != width_ ? (float(width_) - 0.5f) / float(aw) : 2.0f;
        out[3] = ah != height_ ? (float(height_) - 0.5f) / float(ah) : 2.0f;
    }
    GLenum Format() const { return format_; }

private:
    GLuint fbo_ = 0;
    GLuint texture_ = 0;
    GLuint depth_ = 0;  // renderbuffer, or 0
    int width_ = 0;
    int height_ = 0;
    GLenum format_ = 0;
    Extent extent_ = Extent::kExact;
    const char* label_ = nullptr;
};

}  // namespace vyr::gl
