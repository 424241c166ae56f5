/*
 * Turns the OpenGL state in force at a draw into one line of text and gathers the distinct lines
 * in a set. CurrentDrawState asks the driver for the program, its samplers, the draw targets,
 * blending, fixed state and vertex attributes, and each helper appends its part to the same
 * string. Textures and targets are described by format and settings, not by object name, so draws
 * that differ only in which texture they read give the same line. Start empties the set, Record
 * adds one line per call and Stop hands the set over. The queries need the GL context current.
 */
#include "platform/gl/DrawState.h"

#include <cstdio>
#include <string>

#include "platform/gl/Gl.h"

namespace vyr::gl {

// Set by Start and cleared by Stop; Record does not test it.
bool DrawStateLog::armed_ = false;
// A plain pointer, not a copy: the text must stay alive until Record has read it.
const char* DrawStateLog::name_ = nullptr;

namespace {

// A function-local static, so the set is built on first use and does not depend on the order in
// which static objects are initialised.
std::set<std::string>& Seen() {
    static std::set<std::string> seen;
    return seen;
}

// Values are written in hexadecimal without a prefix: 0x2601 under the name min becomes "
// min=2601". Longer text would be cut to fit the buffer, so names must stay short.
void Add(std::string& out, const char* name, long long value) {
    char text[64];
    std::snprintf(text, sizeof text, " %s=%llx", name, value);
    out += text;
}

// Starts from 0 because a query the driver rejects writes nothing. For names that return a single
// value only; GL_POLYGON_MODE, for one, is read separately.
GLint Integer(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. Zero and
// negative sizes count as no.
bool PowerOfTwo(GLint n) { return n > 0 && (n & (n - 1)) == 0; }

// A sampler uniform's type, the texture target it reads and that target's binding.
struct SamplerKind {
    GLenum type, target, binding;
};
// Doubles as the filter for DescribeSamplers: a uniform whose type has no row here is left out of
// the description.
const SamplerKind kSamplerKinds[] = {
    {GL_SAMPLER_2D, GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_INT_SAMPLER_2D, GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_UNSIGNED_INT_SAMPLER_2D, GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_SAMPLER_2D_SHADOW, GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_SAMPLER_3D, GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
    {GL_SAMPLER_2D_ARRAY, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY},
    {GL_SAMPLER_CUBE, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_SAMPLER_2D_RECT, GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE},
    {GL_SAMPLER_1D, GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
};

const SamplerKind* KindOf(GLenum type) {
    for (const SamplerKind& k : kSamplerKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// What the program samples on one unit: the texture and its sampler.
void DescribeUnit(std::string& out, GLint unit, const SamplerKind& kind) {
    // Level, parameter and binding queries below all act on the active unit. It is left changed;
    // DescribeSamplers puts the old one back after its loop.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    const GLint texture = Integer(kind.binding);
    char head[48];
    std::snprintf(head, sizeof head, " | u%d %x", unit, kind.target);
    out += head;
    if (texture == 0) {
        out += " empty";
        return;
    }
    // Level queries on a cube map must name a face, so the first one stands for all six. Parameter
    // queries still take the cube map target itself.
    const GLenum levelTarget = kind.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : kind.target;
    GLint base = 0, format = 0, w = 0, h = 0, d = 0;
    glGetTexParameteriv(kind.target, GL_TEXTURE_BASE_LEVEL, &base);
    glGetTexLevelParameteriv(levelTarget, base, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(levelTarget, base, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(levelTarget, base, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(levelTarget, base, GL_TEXTURE_DEPTH, &d);
    Add(out, "fmt", format);
    // One bit each for width, height and depth: a 512 by 300 texture of depth 1 gives 1 + 4 = 5.
    Add(out, "pot", (PowerOfTwo(w) ? 1 : 0) | (PowerOfTwo(h) ? 2 : 0) | (PowerOfTwo(d) ? 4 : 0));
    // Levels the sampler may reach: one level or several.
    GLint maxLevel = 0, immutable = 0;
    glGetTexParameteriv(kind.target, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    glGetTexParameteriv(kind.target, GL_TEXTURE_IMMUTABLE_LEVELS, &immutable);
    GLint level1 = 0;
    // A level without an image reports width 0, so a texture with a high maximum level but a
    // single image still counts as one level.
    if (maxLevel > base) glGetTexLevelParameteriv(levelTarget, base + 1, GL_TEXTURE_WIDTH, &level1);
    Add(out, "levels", level1 > 0 ? 2 : 1);
    GLint swizzle[4] = {0, 0, 0, 0};
    glGetTexParameteriv(kind.target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    // The low four bits tell the swizzle values apart: red, green, blue and alpha end in 3, 4, 5
    // and 6, zero and one in 0 and 1. The unchanged order therefore reads swz=6543.
    Add(out, "swz", (long long)(swizzle[0] & 0xF) | (swizzle[1] & 0xF) << 4 | (swizzle[2] & 0xF) << 8 |
                        (swizzle[3] & 0xF) << 12);
    // A sampler object bound to the unit overrides the texture's own parameters, so the values are
    // read from whichever of the two applies.
    const GLint sampler = Integer(GL_SAMPLER_BINDING);
    const GLenum params[] = {GL_TEXTURE_WRAP_S,     GL_TEXTURE_WRAP_T,       GL_TEXTURE_WRAP_R,
                             GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER,   GL_TEXTURE_COMPARE_MODE,
                             GL_TEXTURE_COMPARE_FUNC};
    const char* names[] = {"ws", "wt", "wr", "min", "mag", "cmp", "cmpf"};
    for (int i = 0; i < 7; ++i) {
        GLint v = 0;
        if (sampler)
            glGetSamplerParameteriv(GLuint(sampler), params[i], &v);
        else
            glGetTexParameteriv(kind.target, params[i], &v);
        Add(out, names[i], v);
    }
    // Only whether each level-of-detail control is in use reaches the code.
    const GLenum lods[] = {GL_TEXTURE_MIN_LOD, GL_TEXTURE_MAX_LOD, GL_TEXTURE_LOD_BIAS};
    // The GL defaults, in the order of lods. A texture with only its maximum level of detail
    // changed gives lod=2.
    const float unset[] = {-1000.0f, 1000.0f, 0.0f};
    int lodBits = 0;
    for (int i = 0; i < 3; ++i) {
        GLfloat v = 0.0f;
        if (sampler)
            glGetSamplerParameterfv(GLuint(sampler), lods[i], &v);
        else
            glGetTexParameterfv(kind.target, lods[i], &v);
        if (v != unset[i]) lodBits |= 1 << i;
    }
    Add(out, "lod", lodBits);
}

void DescribeSamplers(std::string& out, GLuint program) {
    GLint count = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::string name(size_t(longest > 0 ? longest : 1) + 16, '\0');
    // Ordered by unit and free of duplicates, so neither the order of the uniforms nor two
    // samplers of one type sharing a unit changes the text.
    std::set<std::pair<GLint, GLenum>> units;  // unit, sampler type
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &length, &size, &type, &name[0]);
        if (!KindOf(type)) continue;
        std::string base(name.c_str(), size_t(length));
        // An array is reported once, with [0] after its name. Cutting that off lets each element
        // be asked for by index, as elements may read different units: tex[0] of size 3 becomes
        // tex[0], tex[1] and tex[2].
        const size_t bracket = base.find('[');
        if (bracket != std::string::npos) base.resize(bracket);
        for (GLint e = 0; e < size; ++e) {
            const std::string element = size > 1 ? base + "[" + std::to_string(e) + "]" : base;
            const GLint location = glGetUniformLocation(program, element.c_str());
            if (location < 0) continue;
            GLint unit = 0;
            glGetUniformiv(program, location, &unit);
            units.insert({unit, type});
        }
    }
    const GLint active = Integer(GL_ACTIVE_TEXTURE);
    // KindOf cannot return null here, since only types it knows were put in the set.
    for (const auto& [unit, type] : units) DescribeUnit(out, unit, *KindOf(type));
    glActiveTexture(GLenum(active));
}

void DescribeAttachment(std::string& out, GLenum attachment) {
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    // With nothing attached the queries below would be GL errors, so a dash stands for the empty
    // slot.
    if (type == GL_NONE) {
        out += " -";
        return;
    }
    const GLenum params[] = {GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                             GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE,       GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE,      GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,     GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE};
    out += " [";
    for (GLenum p : params) {
        GLint v = 0;
        // A combined depth-stencil attachment has no single component type.
        if (p == GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE && attachment == GL_DEPTH_STENCIL_ATTACHMENT) continue;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, p, &v);
        out += std::to_string(v) + ",";
    }
    out += "]";
}

void DescribeTargets(std::string& out) {
    const GLint fbo = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
    // The default framebuffer has no attachment points of the kind asked for below, so only its
    // sample count is added.
    if (fbo == 0) {
        out += " | fb default";
    } else {
        out += " | fb";
        const GLint buffers = Integer(GL_MAX_DRAW_BUFFERS);
        for (GLint i = 0; i < buffers; ++i) {
            // The value is the attachment that shader output i writes to, which need not be
            // attachment i.
            const GLint buffer = Integer(GLenum(GL_DRAW_BUFFER0 + i));
            if (buffer == GL_NONE) continue;
            out += " c" + std::to_string(i);
            DescribeAttachment(out, GLenum(buffer));
        }
        out += " depth";
        DescribeAttachment(out, GL_DEPTH_ATTACHMENT);
        out += " stencil";
        DescribeAttachment(out, GL_STENCIL_ATTACHMENT);
    }
    Add(out, "samples", Integer(GL_SAMPLES));
}

void DescribeBlend(std::string& out) {
    const GLint buffers = Integer(GL_MAX_DRAW_BUFFERS);
    for (GLint i = 0; i < buffers; ++i) {
        const bool on = glIsEnabledi(GL_BLEND, GLuint(i));
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleani_v(GL_COLOR_WRITEMASK, GLuint(i), mask);
        const int maskBits = (mask[0] ? 1 : 0) | (mask[1] ? 2 : 0) | (mask[2] ? 4 : 0) | (mask[3] ? 8 : 0);
        // A buffer with blending off and all four channels written is in the default state and
        // adds nothing. Writing red, green and blue only would give mask=7.
        if (!on && maskBits == 15) continue;
        out += " | b" + std::to_string(i);
        Add(out, "mask", maskBits);
        if (!on) continue;
        const GLenum params[] = {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA,
                                 GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA};
        // All six values carry the same label, so only their order in params tells them apart.
        for (GLenum p : params) {
            GLint v = 0;
            glGetIntegeri_v(p, GLuint(i), &v);
            Add(out, "f", v);
        }
    }
}

void DescribeFixedState(std::string& out) {
    const GLenum switches[] = {GL_DEPTH_TEST,          GL_STENCIL_TEST,           GL_CULL_FACE,
                               GL_COLOR_LOGIC_OP,      GL_DITHER,                 GL_SAMPLE_ALPHA_TO_COVERAGE,
                               GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE,        GL_SAMPLE_MASK,
                               GL_SAMPLE_SHADING,      GL_MULTISAMPLE,            GL_DEPTH_CLAMP,
                               GL_POLYGON_OFFSET_FILL, GL_RASTERIZER_DISCARD,     GL_FRAMEBUFFER_SRGB,
                               GL_POLYGON_SMOOTH,      GL_PROGRAM_POINT_SIZE,     GL_PRIMITIVE_RESTART,
                               GL_CLIP_DISTANCE0,      GL_CLIP_DISTANCE1,         GL_CLIP_DISTANCE2,
                               GL_CLIP_DISTANCE3,      GL_CLIP_DISTANCE4,         GL_CLIP_DISTANCE5,
                               GL_CLIP_DISTANCE0 + 6,  GL_CLIP_DISTANCE0 + 7};
    long long bits = 0;
    // Each bit is a position in switches, so reordering the list changes what the number means.
    // Depth test (0) and face culling (2) alone give 5.
    for (size_t i = 0; i < sizeof switches / sizeof switches[0]; ++i)
        if (glIsEnabled(switches[i])) bits |= 1LL << i;
    Add(out, " | on", bits);
    // Settings of a switched-off test have no effect on the draw, so they are left out and cannot
    // make two equal draws look different.
    if (glIsEnabled(GL_DEPTH_TEST)) {
        Add(out, "zf", Integer(GL_DEPTH_FUNC));
        GLboolean write = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
        Add(out, "zw", write ? 1 : 0);
    }
    if (glIsEnabled(GL_STENCIL_TEST))
        for (GLenum p : {GL_STENCIL_FUNC, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS,
                         GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL,
                         GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK})
            Add(out, "s", Integer(p));
    if (glIsEnabled(GL_CULL_FACE)) {
        Add(out, "cull", Integer(GL_CULL_FACE_MODE));
        Add(out, "front", Integer(GL_FRONT_FACE));
    }
    if (glIsEnabled(GL_COLOR_LOGIC_OP)) Add(out, "logic", Integer(GL_LOGIC_OP_MODE));
    // Room for two values, as some contexts return a front and a back mode.
    GLint polygonMode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    Add(out, "poly", polygonMode[0]);
    Add(out, "provoking", Integer(GL_PROVOKING_VERTEX));
    // Without this version or extension the two names are unknown to the driver and asking would
    // raise a GL error.
    if (GLEW_VERSION_4_5 || GLEW_ARB_clip_control) {
        Add(out, "origin", Integer(GL_CLIP_ORIGIN));
        Add(out, "zmode", Integer(GL_CLIP_DEPTH_MODE));
    }
}

void DescribeVertexArray(std::string& out) {
    out += " | va";
    const GLint attributes = Integer(GL_MAX_VERTEX_ATTRIBS);
    for (GLint i = 0; i < attributes; ++i) {
        GLint on = 0;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        if (!on) continue;
        GLint size = 0, type = 0, normalized = 0, integer = 0;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
        // Decimal here, unlike Add: two floats, not normalised and not integer, at attribute 0
        // read a0:2,5126,00. Buffer, stride and offset are not part of the text.
        out += " a" + std::to_string(i) + ":" + std::to_string(size) + "," + std::to_string(type) + "," +
               std::to_string(normalized) + std::to_string(integer);
    }
}

}  // namespace

std::string CurrentDrawState() {
    std::string out;
    const GLint program = Integer(GL_CURRENT_PROGRAM);
    char label[128] = {};
    GLsizei length = 0;
    // The entry point exists only with these versions or extensions. Otherwise length stays 0 and
    // the label is written as empty quotes.
    if (program && (GLEW_KHR_debug || GLEW_VERSION_4_3) && glGetObjectLabel)
        glGetObjectLabel(GL_PROGRAM, GLuint(program), GLsizei(sizeof label), &length, label);
    out += "program " + std::to_string(program) + " \"" + std::string(label, size_t(length)) + "\"";
    if (program) DescribeSamplers(out, GLuint(program));
    DescribeTargets(out);
    DescribeBlend(out);
    DescribeFixedState(out);
    DescribeVertexArray(out);
    return out;
}

void DrawStateLog::Start() {
    Seen().clear();
    // Drops a name left from before, which would otherwise be attached to the first line recorded.
    name_ = nullptr;
    armed_ = true;
}

std::set<std::string> DrawStateLog::Stop() {
    armed_ = false;
    std::set<std::string> seen;
    // The swap hands the lines over without copying them and leaves the shared set empty.
    seen.swap(Seen());
    return seen;
}

void DrawStateLog::Record() {
    // A line already in the set is not added again, so the set holds distinct states rather than a
    // count of draws.
    Seen().insert(CurrentDrawState() + " | pipeline " + (name_ ? name_ : "-"));
    // A name serves one record; a draw that follows without a new name is written with a dash.
    name_ = nullptr;
}

}  // namespace vyr::gl
