/*
 * Saves the host's OpenGL state before the plugin draws, replaces it with one fixed state, and
 * puts the host's values back afterwards. Capture must come first, since every later step compares
 * against or restores what it recorded; UseOwnState then sets the plugin's values and Use moves
 * between the depth and blending modes during the frame. One flag, hostClean_, says that the host
 * already matched the plugin's values, which lets both the switch and the restoration skip that
 * state. Restore leaves the depth test, function and write mask of a depth mode alone, so a mode
 * without the depth test has to be current again before it runs.
 */
#include "fx/pipeline/HostGlState.h"

#include "platform/gl/TextureBinding.h"

namespace vyr {

// Each row pairs a capability with the value the plugin draws under. enabled_ runs parallel to
// this table, and Use reads the host's blending from it at kBlend, so the GL_BLEND row must stay
// at that index.
const HostGlState::Capability HostGlState::kCapabilities[] = {
    // Decide the picture: blending is handed back for the final draw.
    {GL_BLEND, GL_FALSE},
    {GL_SCISSOR_TEST, GL_FALSE},
    {GL_DEPTH_TEST, GL_FALSE},
    {GL_STENCIL_TEST, GL_FALSE},
    {GL_CULL_FACE, GL_FALSE},
    {GL_FRAMEBUFFER_SRGB, GL_FALSE},
    // Reach the compiled variant, or the picture in ways no host means.
    {GL_DITHER, GL_TRUE},
    {GL_DEPTH_CLAMP, GL_FALSE},
    {GL_POLYGON_OFFSET_FILL, GL_FALSE},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, GL_FALSE},
    {GL_SAMPLE_ALPHA_TO_ONE, GL_FALSE},
    {GL_SAMPLE_COVERAGE, GL_FALSE},
    {GL_SAMPLE_MASK, GL_FALSE},
    {GL_SAMPLE_SHADING, GL_FALSE},
    {GL_MULTISAMPLE, GL_TRUE},
    {GL_COLOR_LOGIC_OP, GL_FALSE},
    {GL_RASTERIZER_DISCARD, GL_FALSE},
    {GL_CLIP_DISTANCE0, GL_FALSE},
    {GL_CLIP_DISTANCE1, GL_FALSE},
    {GL_CLIP_DISTANCE2, GL_FALSE},
    {GL_CLIP_DISTANCE3, GL_FALSE},
    {GL_CLIP_DISTANCE4, GL_FALSE},
    {GL_CLIP_DISTANCE5, GL_FALSE},
    {GL_CLIP_DISTANCE0 + 6, GL_FALSE},
    {GL_CLIP_DISTANCE0 + 7, GL_FALSE},
};
const int HostGlState::kCapabilityCount = int(sizeof kCapabilities / sizeof kCapabilities[0]);
static_assert(sizeof HostGlState::kCapabilities / sizeof HostGlState::kCapabilities[0] <= 32,
              "enabled_ holds every capability");

namespace {

void SetCap(GLenum cap, GLboolean on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}
}  // namespace

void HostGlState::Capture(unsigned units) {
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    drawFbo_ = GLuint(draw);
    readFbo_ = GLuint(read);
    drawColour_ = gl::ColourAttachment();
    // With the default framebuffer bound (name 0) the lookup is skipped and drawColour_ stays
    // empty. It is filled in only for a single-sampled texture or renderbuffer with 8-bit
    // normalised red: an RGBA8 attachment passes, while RGBA16F reports 16 bits of float and does
    // not.
    if (drawFbo_ != 0) {
        GLint buffer = GL_NONE, object = GL_NONE, red = 0, type = GL_NONE;
        glGetIntegerv(GL_DRAW_BUFFER0, &buffer);
        const GLenum attachment = GLenum(buffer);
        auto query = [attachment](GLenum what, GLint* value) {
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, what, value);
        };
        // Sizes and names are asked only of an attachment that holds
        // something: of an empty one GL reports an error instead.
        if (buffer >= GL_COLOR_ATTACHMENT0 && buffer <= GL_COLOR_ATTACHMENT15)
            query(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &object);
        if (object == GL_TEXTURE || object == GL_RENDERBUFFER) {
            query(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
            query(GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &type);
        }
        // A multisampled buffer shades each pixel at other points than a
        // single-sampled target of the plugin's own would: only a single-
        // sampled one counts as taking the copy's values.
        GLint samples = 0;
        if (red == 8 && type == GL_UNSIGNED_NORMALIZED) glGetIntegerv(GL_SAMPLES, &samples);
        if (red == 8 && type == GL_UNSIGNED_NORMALIZED && samples == 0) {
            GLint name = 0, level = 0;
            query(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
            if (object == GL_TEXTURE) query(GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
            drawColour_ = gl::ColourAttachment{GLenum(object), GLuint(name), level};
        }
    }
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc_);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
    hostClean_ = true;
    for (int i = 0; i < kCapabilityCount; ++i) {
        enabled_[i] = glIsEnabled(kCapabilities[i].cap);
        // One differing value is enough to clear the flag. For example, a host with only GL_BLEND
        // on is not clean, and UseOwnState then turns off that capability alone.
        if (enabled_[i] != kCapabilities[i].own) hostClean_ = false;
    }
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
    for (GLboolean m : colourMask_)
        if (!m) hostClean_ = false;
    // A core context reports the front and back polygon modes as one value.
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    polygonMode_ = modes[0];
    glGetIntegerv(GL_PROVOKING_VERTEX, &provokingVertex_);
    if (polygonMode_ != GL_FILL || provokingVertex_ != GL_LAST_VERTEX_CONVENTION) hostClean_ = false;
    clipControl_ = GLEW_VERSION_4_5 || GLEW_ARB_clip_control;
    // The clip queries are valid only with GL 4.5 or the extension; without them clipOrigin_ and
    // clipDepth_ are not written, so every later use of them tests clipControl_ first.
    if (clipControl_) {
        glGetIntegerv(GL_CLIP_ORIGIN, &clipOrigin_);
        glGetIntegerv(GL_CLIP_DEPTH_MODE, &clipDepth_);
        if (clipOrigin_ != GL_LOWER_LEFT || clipDepth_ != GL_NEGATIVE_ONE_TO_ONE) hostClean_ = false;
    }
    gl::BeginUnitTracking();
    // UseOwnState binds a sampler on the input units whatever the caller asked for, so the host's
    // samplers there must be recorded too.
    units |= inputUnits_;
    for (int unit = 0; unit < kUnits; ++unit) {
        samplers_[unit] = 0;
        // A unit outside the mask is recorded as 0 and its sampler is neither removed nor
        // restored. With units 0b101 and no input units, only units 0 and 2 are queried.
        if (!(units & (1u << unit))) continue;
        gl::ActivateUnit(GLuint(unit));
        GLint sampler = 0;
        // This query answers for the active unit, hence the activation before it.
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        samplers_[unit] = GLuint(sampler);
    }
    gl::ActivateUnit(0);
}

void HostGlState::UseOwnState() {
    mode_ = DrawMode::kOwn;
    for (int unit = 0; unit < kUnits; ++unit) {
        if (inputUnits_ & (1u << unit))
            glBindSampler(GLuint(unit), inputSampler_);
        else if (samplers_[unit])
            glBindSampler(GLuint(unit), 0);
    }
    if (!hostClean_) {
        for (int i = 0; i < kCapabilityCount; ++i)
            if (enabled_[i] != kCapabilities[i].own) SetCap(kCapabilities[i].cap, kCapabilities[i].own);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (polygonMode_ != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (provokingVertex_ != GL_LAST_VERTEX_CONVENTION) glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
        if (clipControl_ && (clipOrigin_ != GL_LOWER_LEFT || clipDepth_ != GL_NEGATIVE_ONE_TO_ONE))
            glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
}

namespace {

struct ModeRow {
    DrawMode mode;
    bool depthTest;
    GLenum depthFunc;  // with the test on
    GLboolean depthWrite;
    GLboolean colourWrite;
    bool hostBlend;  // the host's blending, where it had it on
};
// In the order of DrawMode. Without the depth test the host's depth function
// and write mask stand (the test off, neither reaches a draw).
constexpr ModeRow kModes[] = {
    {DrawMode::kOwn, false, GL_LESS, GL_TRUE, GL_TRUE, false},
    {DrawMode::kDepthMarks, true, GL_ALWAYS, GL_TRUE, GL_FALSE, false},
    {DrawMode::kOnMarks, true, GL_EQUAL, GL_FALSE, GL_TRUE, false},
    {DrawMode::kHostBlend, false, GL_LESS, GL_TRUE, GL_TRUE, true},
};

// RowOf indexes the table by the mode's value, so a reordered row would silently apply another
// mode's state; this turns that into a compile error.
constexpr bool InModeOrder() {
    for (int i = 0; i < int(sizeof kModes / sizeof kModes[0]); ++i)
        if (int(kModes[i].mode) != i) return false;
    return true;
}
static_assert(InModeOrder(), "one row per mode, in the order of DrawMode");

const ModeRow& RowOf(DrawMode mode) { return kModes[int(mode)]; }

}  // namespace

// Applies only the difference between two rows. From kDepthMarks to kOnMarks the test stays on,
// the function goes from GL_ALWAYS to GL_EQUAL, depth writes stop and colour writes resume.
void HostGlState::Use(DrawMode mode) {
    if (mode == mode_) return;
    const ModeRow& to = RowOf(mode);
    const ModeRow& from = RowOf(mode_);
    if (to.depthTest != from.depthTest) SetCap(GL_DEPTH_TEST, to.depthTest ? GL_TRUE : GL_FALSE);
    if (to.depthTest) {
        glDepthFunc(to.depthFunc);
        glDepthMask(to.depthWrite);
    } else if (from.depthTest) {
        // Leaving the depth modes hands back the host's function and write mask here, because
        // Restore does not set them.
        glDepthFunc(GLenum(depthFunc_));
        glDepthMask(depthMask_);
    }
    if (to.colourWrite != from.colourWrite) glColorMask(to.colourWrite, to.colourWrite, to.colourWrite, to.colourWrite);
    // Blending is switched on only if the host had it on; otherwise kHostBlend draws unblended,
    // just as kOwn does.
    if (to.hostBlend != from.hostBlend && enabled_[kBlend]) SetCap(GL_BLEND, to.hostBlend ? GL_TRUE : GL_FALSE);
    mode_ = mode;
}

void HostGlState::Restore() {
    gl::EndUnitTracking();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    if (!hostClean_) {
        // Values equal to the plugin's own were not changed by UseOwnState, so only the differing
        // ones are written back.
        for (int i = 0; i < kCapabilityCount; ++i)
            if (enabled_[i] != kCapabilities[i].own) SetCap(kCapabilities[i].cap, enabled_[i]);
        glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
        if (polygonMode_ != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, GLenum(polygonMode_));
        if (provokingVertex_ != GL_LAST_VERTEX_CONVENTION) glProvokingVertex(GLenum(provokingVertex_));
        if (clipControl_ && (clipOrigin_ != GL_LOWER_LEFT || clipDepth_ != GL_NEGATIVE_ONE_TO_ONE))
            glClipControl(GLenum(clipOrigin_), GLenum(clipDepth_));
    }
    for (int unit = 0; unit < kUnits; ++unit)
        if (samplers_[unit] || (inputUnits_ & (1u << unit))) glBindSampler(GLuint(unit), samplers_[unit]);
}

}  // namespace vyr
