// A headless FFGL host of our own: loads the built plugin, gives it an OpenGL 4.1
// core context without any window system, and drives it exactly as a VJ host
// does. Used by the end-to-end tests, the render command and the benchmarks.
//
// After every plugMain call the host checks its side of the contract: the GL
// state must be back at its default, the host framebuffer and viewport restored,
// and no GL error raised. Violations are collected, never thrown, so a test can
// report all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ffgl/FFGLTypes.h"

namespace vyrhost {

// Owns an OpenGL 4.1 core context created through EGL's surfaceless platform.
class GlContext {
public:
    // Creates and makes current. On failure ok() is false and error() says why.
    GlContext(int major = 4, int minor = 1);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    bool makeCurrent();
    void* handle() const { return context_; }

private:
    bool ok_ = false;
    std::string error_;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

// The loaded plugin library (dlopen on Linux).
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool ok() const { return main_ != nullptr; }
    const std::string& error() const { return error_; }
    FF_Main_FuncPtr plugMain() const { return main_; }
    FF_SetLogCallback_FuncPtr setLogCallback() const { return setLog_; }

private:
    void* handle_ = nullptr;
    FF_Main_FuncPtr main_ = nullptr;
    FF_SetLogCallback_FuncPtr setLog_ = nullptr;
    std::string error_;
};

// Path of the plugin built alongside the tools: $VYR_PLUGIN when set, else the
// compiled-in build location.
std::string DefaultPluginPath();

// Premultiplied RGBA8 picture, rows bottom-up (OpenGL order), width*height*4 bytes.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// How a host makes its input texture. Hosts differ: a 16-bit or float
// pipeline hands over RGBA16F or RGBA32F, a colour-managed one sRGB, and a
// host that sets only the filters leaves GL's default wrap (repeat), and one
// that scales its layers down keeps a mipmap chain on its textures.
struct InputKind {
    enum Format { kRgba8, kRgba16F, kRgba32F, kSrgb8Alpha8 };
    enum Wrap { kClampToEdge, kRepeat, kMirroredRepeat, kDefaultWrap };
    Format format = kRgba8;
    Wrap wrap = kClampToEdge;
    bool mipmapped = false;  // every level down to 1 x 1, made again on each upload
};
const char* FormatName(InputKind::Format format);  // "RGBA8", "RGBA16F", ...
const char* WrapName(InputKind::Wrap wrap);        // "clamp-to-edge", "repeat", ...
// Parses the names above, case-insensitively ("rgba16f", "mirrored-repeat",
// "default"); false for anything else.
bool ParseFormat(const std::string& text, InputKind::Format& out);
bool ParseWrap(const std::string& text, InputKind::Wrap& out);

// An input texture the host owns: allocated hwWidth x hwHeight, with the visible
// picture in the lower-left width x height corner.
class InputTexture {
public:
    InputTexture(int width, int height, int hwWidth = 0, int hwHeight = 0, InputKind kind = {});
    ~InputTexture();
    InputTexture(const InputTexture&) = delete;
    InputTexture& operator=(const InputTexture&) = delete;

    // Uploads the visible picture (img must be width x height); the rest of the
    // allocated area stays transparent black.
    void upload(const Image& img);
    FFGLTextureStruct record() const;
    unsigned glName() const { return tex_; }
    const InputKind& kind() const { return kind_; }

private:
    int width_, height_, hwWidth_, hwHeight_;
    InputKind kind_;
    unsigned tex_ = 0;
};

// The host's output framebuffer (an RGBA8 FBO that stands for the host's own).
class HostFramebuffer {
public:
    // What hosts attach as their colour buffer: a texture (most), a
    // renderbuffer, the second mip level of a texture twice the size, a
    // renderbuffer with 4 samples per pixel (read back resolved), or the
    // second layer of a 2D array texture.
    enum Storage { kTexture, kRenderbuffer, kMipLevel, kMultisampled, kArrayLayer };
    HostFramebuffer(int width, int height, Storage storage = kTexture);
    ~HostFramebuffer();
    HostFramebuffer(const HostFramebuffer&) = delete;
    HostFramebuffer& operator=(const HostFramebuffer&) = delete;

    unsigned fbo() const { return fbo_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void clear(float r, float g, float b, float a);
    Image read() const;
    // Reads the framebuffer as floats (RGBA, rows bottom-up).
    std::vector<float> readFloat() const;

private:
    int width_, height_;
    Storage storage_;
    unsigned fbo_ = 0, tex_ = 0, renderbuffer_ = 0;
};

const char* StorageName(HostFramebuffer::Storage storage);

std::vector<std::string> TakeGlDebugMessages();

// Drives one loaded plugin on the current context and checks the host contract
// after every call.
class Host {
public:
    explicit Host(const PluginLibrary& lib);
    // Drives an entry point linked into the test itself.
    explicit Host(FF_Main_FuncPtr plugMain) : main_(plugMain) { TakeGlDebugMessages(); }

    // Raw request: binds the host framebuffer and viewport first (as a host does
    // before handing over the context), calls plugMain, then checks the contract.
    FFMixed call(uint32_t code, FFMixed input, void* instance);
    FFMixed callU(uint32_t code, uint32_t u, void* instance = nullptr);
    FFMixed callP(uint32_t code, void* p, void* instance = nullptr);

    // The framebuffer and viewport this host binds before each call and expects
    // back afterwards. Defaults: framebuffer 0 and viewport 0,0,1,1.
    void setTarget(unsigned fbo, int x, int y, int width, int height);
    void setTarget(const HostFramebuffer& fb) { setTarget(fb.fbo(), 0, 0, fb.width(), fb.height()); }
    // A host may read from another framebuffer than it draws into; both
    // bindings must come back. By default the read binding is the draw one.
    void setReadTarget(unsigned readFbo) {
        readFbo_ = readFbo;
        separateRead_ = true;
    }

    // Convenience wrappers around call().
    uint32_t initialise();    // code 34, sent once before the first instance
    uint32_t deinitialise();  // code 2, sent once after the last instance
    void* instantiate(int width, int height);  // nullptr on failure
    uint32_t deinstantiate(void* instance);
    uint32_t setParam(void* instance, uint32_t index, float value);
    // By the parameter's name; FF_FAIL when the plugin has no such parameter.
    uint32_t setParam(void* instance, const std::string& name, float value);
    // Text parameters (type 100) take a pointer to a NUL-terminated string.
    uint32_t setParamText(void* instance, uint32_t index, const std::string& text);
    float getParam(void* instance, uint32_t index);
    uint32_t setTime(void* instance, double seconds);
    uint32_t setBeat(void* instance, float bpm, float barPhase);
    uint32_t resize(void* instance, int width, int height);
    uint32_t process(void* instance, const std::vector<FFGLTextureStruct*>& inputs);
    uint32_t process(void* instance, const InputTexture& input);

    uint32_t paramCount();
    std::string paramName(uint32_t index);  // "" when none
    int paramIndex(const std::string& name);  // -1 when absent
    uint32_t paramType(uint32_t index);
    float paramDefault(uint32_t index);
    std::string paramDisplayName(uint32_t index, void* instance = nullptr);
    RangeStruct paramRange(uint32_t index);
    uint32_t elementCount(uint32_t index);
    std::string elementName(uint32_t index, uint32_t element);
    float elementValue(uint32_t index, uint32_t element);
    std::string displayText(void* instance, uint32_t index);

    // Contract violations seen so far ("code 17: GL_BLEND left enabled", ...).
    const std::vector<std::string>& violations() const { return violations_; }
    void clearViolations() { violations_.clear(); }
    // Turns the check off for calls that deliberately run without a context.
    void setChecking(bool on) { checking_ = on; }

private:
    void prepare();
    void check(uint32_t code);

    FF_Main_FuncPtr main_;
    unsigned fbo_ = 0;
    unsigned readFbo_ = 0;
    bool separateRead_ = false;
    int vx_ = 0, vy_ = 0, vw_ = 1, vh_ = 1;
    bool checking_ = true;
    std::vector<std::string> violations_;
};

// Lists every way the current GL state differs from the default state a host
// hands over (program, texture units and targets, samplers, buffers, vertex
// array, blend, cull, polygon mode, depth, scissor, stencil, colour mask, sRGB
// writes), plus a framebuffer or viewport other than the expected ones and any
// pending GL error. Empty when the state is clean.
std::vector<std::string> CheckDefaultState(unsigned expectFbo, const int expectViewport[4]);
// The same for a host whose read framebuffer differs from its draw framebuffer.
std::vector<std::string> CheckDefaultState(unsigned expectDrawFbo, unsigned expectReadFbo,
                                           const int expectViewport[4]);

// GL errors and high-severity messages the driver reported through debug
// output since the last call (every context this library creates has it on);
// the host's check reports them as violations.
std::vector<std::string> TakeGlDebugMessages();

}  // namespace vyrhost
