// A minimal FFGL effect used to test the headless host and the render command
// without the real plugin: it draws its input through unchanged (scaled by
// "Amount"), answers the parameter queries the host makes, logs what time and
// beat it is sent, and on request ("Leak") breaks the host contract on
// purpose so that the host's check can be seen to catch it.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ffgl/FFGLTypes.h"

namespace {

// Shared by the whole plugin rather than held per instance. It stays null until SetLogCallback is
// called, and Log drops its text while it is null.
FFGLLogCallback g_log = nullptr;

void Log(const std::string& text) {
    if (g_log) g_log(text.c_str());
}

// The values index both kParams and Instance::values, so a new entry needs its place in all three.
// kParamCount sizes those arrays and is the bound that plugMain checks host indices against.
enum Param : uint32_t { kAmount, kPalette, kLeak, kLabel, kRenderScale, kParamCount };

struct ParamInfo {
    const char* name;
    uint32_t type;
    float def;
};
// For an option the default is an element index: 1 for Render_Scale picks "100%". Instance::values
// repeats these defaults, so change both together. Palette and Render_Scale are stored and
// reported but do not affect what Process draws.
const ParamInfo kParams[kParamCount] = {
    {"Amount", FF_TYPE_STANDARD, 1.f},
    {"Palette", FF_TYPE_OPTION, 0.f},
    {"Leak", FF_TYPE_BOOLEAN, 0.f},
    {"Label", FF_TYPE_TEXT, 0.f},
    {"Render_Scale", FF_TYPE_OPTION, 1.f},
};
const char* const kPaletteNames[] = {"Blue", "Red", "Gold"};
const char* const kScaleNames[] = {"50%", "100%"};

struct Instance {
    GLuint program = 0, vao = 0;
    int width = 0, height = 0;
    // The kLabel slot is never written after construction, because the text goes into label
    // instead.
    float values[kParamCount] = {1.f, 0.f, 0.f, 0.f, 1.f};
    std::string label;
    // Backs the pointer returned for FF_GET_PARAMETER_DISPLAY, so that text lasts only until the
    // next such query rewrites it or the instance is deleted.
    std::string display;
    double time = 0.0;
    float bpm = 0.f, barPhase = 0.f;
};

// Builds one triangle covering the whole viewport from gl_VertexID, with no vertex buffer: ids 0,
// 1 and 2 land at (-1,-1), (3,-1) and (-1,3) in clip space.
const char* kVertex = R"(#version 410 core
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The fragment position divided by the output size runs from 0 to 1, and uUvScale then narrows it
// to the part of the texture that holds the picture. Without an input the result is transparent
// black. Alpha is scaled by uAmount along with the colour.
const char* kFragment = R"(#version 410 core
uniform sampler2D uInput;
uniform vec2 uOutSize;
uniform vec2 uUvScale;
uniform float uAmount;
uniform int uHasInput;
out vec4 fragColor;
void main() {
    vec2 uv = gl_FragCoord.xy / uOutSize * uUvScale;
    fragColor = (uHasInput != 0 ? texture(uInput, uv) : vec4(0.0)) * uAmount;
}
)";

GLuint Compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    // A failed compile is only logged here. The shader is still returned, the link then fails, and
    // Setup reports that to its caller.
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        Log(std::string("stub: shader error: ") + log);
    }
    return s;
}

// Needs the host's GL context to be current, since it loads the GL entry points and creates
// objects in that context.
bool Setup(Instance& in) {
    glewExperimental = GL_TRUE;
    const GLenum r = glewInit();
    // glewInit can leave GL errors behind in a core profile context. They are drained here so that
    // a later glGetError does not blame them on other calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    // GLEW reports a missing GLX display when the context was not made through X11, for instance
    // with EGL. The core entry points are already loaded by then, so this result counts as
    // success.
    if (r != GLEW_OK && r != GLEW_ERROR_NO_GLX_DISPLAY) return false;
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    in.program = glCreateProgram();
    glAttachShader(in.program, vs);
    glAttachShader(in.program, fs);
    glLinkProgram(in.program);
    // Deleting an attached shader only marks it; it goes away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(in.program, GL_LINK_STATUS, &ok);
    // A core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes.
    glGenVertexArrays(1, &in.vao);
    return ok != 0;
}

// Draws one frame from the first input texture, using the time and beat that earlier calls stored
// in the instance. The log line is written before any drawing. The viewport is used as the host
// set it.
uint32_t Process(Instance& in, const ProcessOpenGLStruct* p) {
    if (!p) return FF_FAIL;
    const FFGLTextureStruct* tex = (p->numInputTextures > 0 && p->inputTextures) ? p->inputTextures[0] : nullptr;
    char line[160];
    std::snprintf(line, sizeof line, "stub: frame time=%.4f bpm=%.1f bar=%.4f", in.time, in.bpm, in.barPhase);
    Log(line);

    glBindFramebuffer(GL_FRAMEBUFFER, p->HostFBO);
    glUseProgram(in.program);
    glBindVertexArray(in.vao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->Handle : 0);
    glUniform2f(glGetUniformLocation(in.program, "uOutSize"), float(in.width), float(in.height));
    // A texture may be larger than its picture: 1920 used columns out of 2048 give a scale of
    // 0.9375. The test also avoids dividing by zero.
    if (tex && tex->HardwareWidth && tex->HardwareHeight)
        glUniform2f(glGetUniformLocation(in.program, "uUvScale"), float(tex->Width) / float(tex->HardwareWidth),
                    float(tex->Height) / float(tex->HardwareHeight));
    glUniform1f(glGetUniformLocation(in.program, "uAmount"), in.values[kAmount]);
    glUniform1i(glGetUniformLocation(in.program, "uHasInput"), tex ? 1 : 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // Hand the context back as we got it.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    // Comes after the draw, so this frame's own picture is not affected by it.
    if (in.values[kLeak] > 0.5f) glEnable(GL_BLEND);
    return FF_SUCCESS;
}

// Static because FF_GET_INFO hands out its address, which must stay valid after the call returns.
PluginInfoStruct g_info;

// The pointer is cleared first because the 32-bit value fills only half of the union on a 64-bit
// platform, and the rest would otherwise be indeterminate.
FFMixed U(uint32_t u) {
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = u;
    return m;
}
FFMixed P(const void* p) {
    FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
}

// Zero means the parameter has no elements, also for an unknown index. The counts must match the
// lengths of the name arrays, as ElementName relies on them for its bounds.
uint32_t ElementCount(uint32_t param) {
    if (param == kPalette) return 3;
    if (param == kRenderScale) return 2;
    return 0;
}

const char* ElementName(uint32_t param, uint32_t element) {
    if (element >= ElementCount(param)) return nullptr;
    return param == kPalette ? kPaletteNames[element] : kScaleNames[element];
}

}  // namespace

FF_EXPORT void FF_CALL SetLogCallback(FFGLLogCallback log) { g_log = log; }

// The first switch answers what needs no instance, including creating one; remaining codes fall
// through to the null check and the second switch. Depending on the code, the result carries a
// status, a number, a pointer or the bits of a float.
FF_EXPORT FFMixed FF_CALL plugMain(uint32_t code, FFMixed input, void* instance) {
    Instance* in = static_cast<Instance*>(instance);
    switch (code) {
        case FF_GET_INFO:
            std::memset(&g_info, 0, sizeof g_info);
            g_info.APIMajorVersion = 2;
            g_info.APIMinorVersion = 1;
            std::memcpy(g_info.PluginUniqueID, "VSTB", 4);
            std::memcpy(g_info.PluginName, "Vyr Stub", 8);
            g_info.PluginType = FF_EFFECT;
            return P(&g_info);
        case FF_INITIALISE_V2:
        case FF_DEINITIALISE:
            return U(FF_SUCCESS);
        case FF_GET_NUM_PARAMETERS:
            return U(kParamCount);
        case FF_GET_PARAMETER_NAME:
            return P(input.UIntValue < kParamCount ? kParams[input.UIntValue].name : nullptr);
        case FF_GET_PARAMETER_TYPE:
            return U(input.UIntValue < kParamCount ? kParams[input.UIntValue].type : FF_FAIL);
        case FF_GET_PARAMETER_DEFAULT:
            return U(input.UIntValue < kParamCount ? FloatBits(kParams[input.UIntValue].def) : FF_FAIL);
        case FF_GET_NUM_PARAMETER_ELEMENTS:
            return U(ElementCount(input.UIntValue));
        case FF_GET_PARAMETER_ELEMENT_NAME: {
            auto* q = static_cast<ElementQueryStruct*>(input.PointerValue);
            return P(q ? ElementName(q->ParameterNumber, q->ElementNumber) : nullptr);
        }
        case FF_GET_PARAMETER_ELEMENT_VALUE: {
            auto* q = static_cast<ElementQueryStruct*>(input.PointerValue);
            if (!q || !ElementName(q->ParameterNumber, q->ElementNumber)) return U(FF_FAIL);
            // An element's value is its own index, so "Gold" is 2. FF_GET_RANGE and the rounding
            // in FF_GET_PARAMETER_DISPLAY depend on this.
            return U(FloatBits(float(q->ElementNumber)));
        }
        case FF_GET_RANGE: {
            auto* r = static_cast<GetRangeStruct*>(input.PointerValue);
            if (!r || r->parameterNumber >= kParamCount) return U(FF_FAIL);
            r->range.min = 0.f;
            // Options end at their last index, 2 for Palette and 1 for Render_Scale; the others
            // run from 0 to 1.
            r->range.max = ElementCount(r->parameterNumber) ? float(ElementCount(r->parameterNumber) - 1) : 1.f;
            return U(FF_SUCCESS);
        }
        case FF_GET_PARAMETER_DISPLAY_NAME: {
            auto* s = static_cast<GetStringStruct*>(input.PointerValue);
            if (!s || s->parameterNumber >= kParamCount || !s->stringBuffer.address) return U(FF_FAIL);
            std::string name = kParams[s->parameterNumber].name;
            // Makes the display name differ from the plain one: "Render_Scale" is shown as "Render
            // Scale".
            for (char& c : name)
                if (c == '_') c = ' ';
            std::memcpy(s->stringBuffer.address, name.data(), std::min<size_t>(name.size(), s->stringBuffer.maxToWrite));
            return U(FF_SUCCESS);
        }
        case FF_GET_PLUGIN_CAPS:
            switch (input.UIntValue) {
                case FF_CAP_SET_TIME: return U(1);
                case FF_CAP_MINIMUM_INPUT_FRAMES: return U(1);
                case FF_CAP_MAXIMUM_INPUT_FRAMES: return U(1);
                default: return U(0);
            }
        case FF_INSTANTIATE_GL: {
            auto* vp = static_cast<FFGLViewportStruct*>(input.PointerValue);
            // A width of 4096 is accepted and 4097 refused, which gives a host a simple way to
            // meet a failed instantiation.
            if (!vp || vp->width == 0 || vp->height == 0 || vp->width > 4096) return U(FF_FAIL);
            if (const char* clock = std::getenv("FX_DEMO_CLOCK")) Log(std::string("stub: FX_DEMO_CLOCK=") + clock);
            auto* created = new Instance;
            created->width = int(vp->width);
            created->height = int(vp->height);
            if (!Setup(*created)) {
                delete created;
                return U(FF_FAIL);
            }
            return P(created);
        }
        default:
            break;
    }

    if (!in) return U(FF_FAIL);
    switch (code) {
        case FF_DEINSTANTIATE_GL:
            // The context that Setup ran in must be current here too. Text pointers handed out
            // earlier die with the instance.
            glDeleteProgram(in->program);
            glDeleteVertexArrays(1, &in->vao);
            delete in;
            return U(FF_SUCCESS);
        case FF_SET_PARAMETER: {
            auto* s = static_cast<SetParameterStruct*>(input.PointerValue);
            if (!s || s->ParameterNumber >= kParamCount) return U(FF_FAIL);
            if (s->ParameterNumber == kLabel) {
                const char* text = static_cast<const char*>(s->NewParameterValue.PointerValue);
                // The text is copied, so the host's buffer need not outlive the call; a null
                // pointer empties the label.
                in->label = text ? text : "";
            } else {
                in->values[s->ParameterNumber] = BitsToFloat(s->NewParameterValue.UIntValue);
            }
            return U(FF_SUCCESS);
        }
        case FF_GET_PARAMETER:
            if (input.UIntValue >= kParamCount) return U(FF_FAIL);
            if (input.UIntValue == kLabel) return P(in->label.c_str());
            return U(FloatBits(in->values[input.UIntValue]));
        case FF_GET_PARAMETER_DISPLAY: {
            if (input.UIntValue >= kParamCount) return P(nullptr);
            if (input.UIntValue == kLabel) return P(in->label.c_str());
            const uint32_t i = input.UIntValue;
            if (ElementCount(i)) {
                // Rounds to the nearest index: 1.6 shows "Gold", while 2.5 becomes 3, which has no
                // name and shows "?".
                const char* n = ElementName(i, uint32_t(in->values[i] + 0.5f));
                in->display = n ? n : "?";
            } else {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2f", in->values[i]);
                in->display = buf;
            }
            return P(in->display.c_str());
        }
        case FF_SET_TIME: {
            auto* t = static_cast<double*>(input.PointerValue);
            if (!t) return U(FF_FAIL);
            in->time = *t;
            return U(FF_SUCCESS);
        }
        case FF_SET_BEATINFO: {
            auto* b = static_cast<SetBeatinfoStruct*>(input.PointerValue);
            if (!b) return U(FF_FAIL);
            in->bpm = b->bpm;
            in->barPhase = b->barPhase;
            return U(FF_SUCCESS);
        }
        case FF_RESIZE: {
            auto* vp = static_cast<FFGLViewportStruct*>(input.PointerValue);
            if (!vp) return U(FF_FAIL);
            // Only the uOutSize uniform depends on the size, so no GL object has to be rebuilt.
            in->width = int(vp->width);
            in->height = int(vp->height);
            return U(FF_SUCCESS);
        }
        case FF_GET_INPUT_STATUS:
            return U(input.UIntValue == 0 ? FF_INPUT_IN_USE : FF_INPUT_NOT_IN_USE);
        case FF_PROCESS_OPENGL:
            return U(Process(*in, static_cast<ProcessOpenGLStruct*>(input.PointerValue)));
        default:
            return U(FF_FAIL);
    }
}
