// Real hosts do not always hand over the default GL state: some leave
// blending, scissor, colour masks, sampler objects or sRGB writes on. The
// framework's own passes must not inherit any of that, while the final draw
// into the host's framebuffer keeps the host's state (its blending decides how
// the effect lands). This records what the host had, switches to a clean
// state for the plugin's own passes, hands the host's blending back for the
// final draw, and gives everything back at the end.
//
// Beyond what decides the picture, every piece of state a driver compiles a
// program's machine code for is the plugin's own while it draws (dither,
// depth clamp, clip distances, polygon offset, alpha to coverage, the sample
// mask, sample shading, multisampling, the logic op, rasterizer discard, the
// polygon mode, the provoking vertex, clip control where the driver has
// it): a host that leaves any of them set neither changes the picture nor
// makes the driver compile a variant the instance did not prepare.
#pragma once

#include "platform/gl/BorrowedFramebuffer.h"
#include "platform/gl/Gl.h"

namespace vyr {

// The fixed-function states the plugin draws under, each declared once (the
// table in HostGlState.cpp). With a draw's program, targets and textures,
// these are what a driver compiles the program's machine code for: a pass
// names the mode it draws under and the state between draws is set in one
// place, here.
enum class DrawMode {
    kOwn,          // the plugin's own passes: no depth test, no blending, every colour channel written
    kDepthMarks,   // depth only: every fragment writes its depth (test always passes), no colour
    kOnMarks,      // colour where the marks lie at a full-screen quad's depth (equal), depth kept
    kHostBlend,    // into the host's framebuffer under its own blending (the effect lands as it decides)
};

class HostGlState {
public:
    // Units whose sampler objects are cleared while the plugin samples its
    // textures (every unit a pass of the plugin binds lies below this).
    static constexpr int kUnits = 16;

    // The sampler the plugin reads the host's input through, and the units
    // (bit n for unit n) where a pass may bind the host's texture: while the
    // plugin draws, that sampler is bound there, whatever the host left
    // bound or set on its texture. 0: none.
    void SetInputSampler(GLuint sampler, unsigned units) {
        inputSampler_ = sampler;
        inputUnits_ = sampler ? units : 0u;
    }

    // Reads the host's state; call once at the start of a frame. Sampler
    // objects are looked at on the units of the mask (bit n for unit n): the
    // units the plugin's programs sample.
    void Capture(unsigned units = 0xFFFFu);
    // The framebuffer the host draws into (its read framebuffer may differ).
    GLuint DrawFramebuffer() const { return drawFbo_; }
    // Whether the host had blending on: then every pixel of the output must
    // be drawn (a transparent pixel blended in is not a cleared one).
    bool HostBlends() const { return enabled_[kBlend] != GL_FALSE; }
    // Whether the host draws into 8-bit unsigned normalised colour, one
    // sample per pixel (an RGBA8 framebuffer object): a picture drawn into an
    // RGBA8 target first and copied lands there with exactly the same values.
    bool DrawsEightBit() const { return drawColour_.type != GL_NONE; }
    // What the host's framebuffer object has attached where it draws (its
    // first draw buffer), found where it draws 8-bit colour as above; type
    // GL_NONE otherwise.
    const gl::ColourAttachment& DrawColour() const { return drawColour_; }
    // Blending, scissor, depth, stencil and culling off, every colour channel
    // writable, sRGB writes off, no sampler objects but the input sampler on
    // its units: for the plugin's targets.
    void UseOwnState();
    // The fixed-function state of the mode (DrawMode), applied where it
    // differs from the current one.
    void Use(DrawMode mode);
    // Everything as it was found, sampler objects and both framebuffer
    // bindings included.
    void Restore();

    // The capabilities taken over, each with the value the plugin draws
    // under (GL's default), in one table (HostGlState.cpp).
    struct Capability {
        GLenum cap;
        GLboolean own;
    };
    static const Capability kCapabilities[];
    static const int kCapabilityCount;

private:
    static constexpr int kBlend = 0;  // blending is the table's first capability
    static constexpr int kMaxCaps = 32;
    GLboolean enabled_[kMaxCaps] = {};
    GLboolean colourMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // Non-capability state that reaches the draws, with GL's defaults.
    GLint polygonMode_ = GL_FILL;
    GLint provokingVertex_ = GL_LAST_VERTEX_CONVENTION;
    GLint clipOrigin_ = GL_LOWER_LEFT, clipDepth_ = GL_NEGATIVE_ONE_TO_ONE;
    bool clipControl_ = false;  // the driver has glClipControl
    // Passes bind their targets for drawing and reading alike; the host's two
    // bindings are put back one by one.
    GLuint drawFbo_ = 0, readFbo_ = 0;
    gl::ColourAttachment drawColour_;
    GLint depthFunc_ = GL_LESS;
    GLboolean depthMask_ = GL_TRUE;
    GLuint samplers_[kUnits] = {};
    GLuint inputSampler_ = 0;
    unsigned inputUnits_ = 0;
    bool hostClean_ = true;  // the host's state already equals the clean one
    DrawMode mode_ = DrawMode::kOwn;
};

}  // namespace vyr
