/*
 * Plays the part of an FFGL host without a window: it creates a GL context, loads a plugin
 * library, hands it textures and a framebuffer, and reports the GL state it leaves behind. The
 * calls a Host makes to the plugin all pass through Host::call, which binds the target, runs the
 * plugin's entry point, then compares the context with its default state and collects driver
 * messages as violations. Those messages come through one list shared by the whole process, filled
 * by the debug callback and emptied by TakeGlDebugMessages. A context has to be current before
 * textures and framebuffers are made, and has to outlive them, since their destructors call GL.
 * Helpers that bind something put the earlier binding back, so that a violation points at the
 * plugin.
 */
#include "tools/host/HeadlessHost.h"

#include <GL/glew.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "tools/host/HostPlatform.h"

namespace vyrhost {

// ---------------------------------------------------------------------------
// GlContext

namespace {

// The minor number counts only when the major numbers are equal: for 4.1, a 4.6 context passes on
// its minor and a 5.0 one on its major alone, while 3.3 fails although 3 is more than 1. A query
// that fails leaves the zeros, which fail any real requirement.
bool GlVersionAtLeast(int major, int minor) {
    GLint haveMajor = 0, haveMinor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &haveMajor);
    glGetIntegerv(GL_MINOR_VERSION, &haveMinor);
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

// Loads the GL entry points for the current context. Debian's GLEW is built
// for GLX: under EGL, glewInit loads every core entry point and then fails
// only on its GLX part with GLEW_ERROR_NO_GLX_DISPLAY, which is harmless here
// as long as the context really is new enough.
bool LoadGlEntryPoints(int major, int minor, std::string& error) {
    // Has to be set before glewInit: it makes GLEW load entry points that a core context does not
    // announce in the old extension string.
    glewExperimental = GL_TRUE;
    const GLenum r = glewInit();
    if (r != GLEW_OK && r != GLEW_ERROR_NO_GLX_DISPLAY) {
        error = std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(r));
        return false;
    }
    // glewInit probes extensions the old way, which a core context answers
    // with GL_INVALID_ENUM; that error is ours, not the plugin's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    if (!GlVersionAtLeast(major, minor)) {
        // glGetString may answer null, and building a string from null is undefined, hence the
        // fallback text.
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        error = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is needed, the context has " +
                (version ? version : "an unknown version");
        return false;
    }
    return true;
}

// Every GL error and high-severity driver message, wherever in the process it
// is raised, lands here and is reported by the next host call's check.
std::vector<std::string>& DebugMessages() {
    // A function-local static is built at its first use, so the callback can append at any time
    // without depending on the order in which globals are initialised. The list belongs to the
    // process, not to a context or a Host: whoever takes the messages takes them for everyone.
    static std::vector<std::string> messages;
    return messages;
}

void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                               const GLchar* message, const void*) {
    // An error passes at any severity; other types, such as performance hints, pass only at high
    // severity.
    if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
    // A shader that fails to compile is reported by the plugin itself (and is
    // what some tests provoke); the GL error of using it would still show.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    // At most 64 messages wait at once, so an error repeated every frame cannot grow the list
    // without end. Later ones are dropped until TakeGlDebugMessages empties it. The driver may
    // pass a null message, which becomes empty text.
    if (DebugMessages().size() < 64) DebugMessages().push_back(std::string("GL debug: ") + (message ? message : ""));
}

void InstallDebugOutput() {
    // GLEW leaves this pointer null where the context has no debug output. Errors are then still
    // found, but only through glGetError in CheckDefaultState, without the driver's text.
    if (!glDebugMessageCallback) return;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);  // reported inside the call that raised it
    glDebugMessageCallback(&OnDebugMessage, nullptr);
}

}  // namespace

// The swap hands the messages over and leaves the shared list empty, so each message is reported
// once, to the first caller that asks.
std::vector<std::string> TakeGlDebugMessages() {
    std::vector<std::string> out;
    out.swap(DebugMessages());
    return out;
}

// ok_ becomes true only after the last step; each early return leaves the reason in error_,
// written by the helper that failed.
GlContext::GlContext(int major, int minor) {
    platform::NativeContext native;
    if (!platform::CreateGlContext(major, minor, native, error_)) return;
    // Stored before the entry points are loaded: if that step fails, the context already exists,
    // and the destructor needs these handles to destroy it.
    display_ = native.display;
    context_ = native.context;
    if (!LoadGlEntryPoints(major, minor, error_)) return;
    InstallDebugOutput();
    ok_ = true;
}

GlContext::~GlContext() {
    platform::NativeContext native{display_, context_};
    platform::DestroyGlContext(native);
}

bool GlContext::makeCurrent() { return platform::MakeGlContextCurrent(platform::NativeContext{display_, context_}); }

// ---------------------------------------------------------------------------
// PluginLibrary

PluginLibrary::PluginLibrary(const std::string& path) {
    std::string why;
    handle_ = platform::OpenLibrary(path, why);
    if (!handle_) {
        error_ = "cannot load plugin '" + path + "': " + why;
        return;
    }
    // A missing plugMain is an error, reported below; a missing SetLogCallback is not, and leaves
    // only setLog_ null.
    main_ = reinterpret_cast<FF_Main_FuncPtr>(platform::FindSymbol(handle_, "plugMain"));
    setLog_ = reinterpret_cast<FF_SetLogCallback_FuncPtr>(platform::FindSymbol(handle_, "SetLogCallback"));
    // The library stays open after this error and the destructor still closes it. With main_ null,
    // a Host built on it answers FF_FAIL to each call.
    if (!main_) error_ = "'" + path + "' is not an FFGL plugin: it exports no plugMain";
}

PluginLibrary::~PluginLibrary() {
    // A host says goodbye before unloading, so the plugin can free what it
    // keeps for the whole process (its parameter prototype).
    if (main_) {
        // This goes straight to the entry point, not through a Host, so no target is bound and no
        // state is checked. A plugin that was already told through Host::deinitialise receives the
        // code a second time here. It must come before CloseLibrary, after which main_ points into
        // unloaded code.
        FFMixed none;
        none.PointerValue = nullptr;
        main_(FF_DEINITIALISE, none, nullptr);
    }
    platform::CloseLibrary(handle_);
}

// The environment variable wins, then the path given at build time, then a bare file name. A
// variable that is set but empty counts as not set.
std::string DefaultPluginPath() {
    if (const char* env = platform::GetEnvironment("VYR_PLUGIN"); env && *env) return env;
#ifdef VYR_PLUGIN_PATH
    return VYR_PLUGIN_PATH;
#else
    return "Vyr_Brush.so";
#endif
}

// ---------------------------------------------------------------------------
// Textures and framebuffers. Each helper puts back whatever binding it changed
// so that the host's own bookkeeping never shows up in the contract check.

namespace {

// Saves and restores the 2D binding of whichever texture unit is active, so the active unit must
// not change while a guard lives. Other targets, such as 2D arrays, are not covered.
struct TextureBindingGuard {
    GLint previous = 0;
    TextureBindingGuard() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous); }
    ~TextureBindingGuard() { glBindTexture(GL_TEXTURE_2D, GLuint(previous)); }
};

// Draw and read are kept apart because binding GL_FRAMEBUFFER sets both: restoring through a
// single value would lose a read framebuffer that differs from the draw one.
struct FramebufferBindingGuard {
    GLint draw = 0, read = 0;
    FramebufferBindingGuard() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    ~FramebufferBindingGuard() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    }
};

GLenum InternalFormat(InputKind::Format format) {
    switch (format) {
        case InputKind::kRgba16F: return GL_RGBA16F;
        case InputKind::kRgba32F: return GL_RGBA32F;
        case InputKind::kSrgb8Alpha8: return GL_SRGB8_ALPHA8;
        default: return GL_RGBA8;
    }
}

// Linear filtering always (hosts filter their inputs); the wrap mode as the
// kind says, and none set at all for GL's default.
GLuint MakeTexture(int width, int height, InputKind kind = {}) {
    TextureBindingGuard guard;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // GL's default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (kind.wrap != InputKind::kDefaultWrap) {
        const GLint wrap = kind.wrap == InputKind::kRepeat           ? GL_REPEAT
                           : kind.wrap == InputKind::kMirroredRepeat ? GL_MIRRORED_REPEAT
                                                                     : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    // Start fully transparent: storage allocated without data is undefined.
    std::vector<uint8_t> zeros(size_t(width) * height * 4, 0);
    // The data is described as 8-bit RGBA whatever the internal format; GL converts it to the
    // float formats. The size is widened to size_t before multiplying: 1920 x 1088 takes 8,355,840
    // bytes.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(InternalFormat(kind.format)), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 zeros.data());
    return tex;
}

// An RGBA8 renderbuffer, with this many samples per pixel (0: one); the
// renderbuffer binding is left as it was.
GLuint MakeRenderbuffer(int width, int height, int samples) {
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(bound));
    return renderbuffer;
}

std::string Lower(const std::string& text) {
    std::string s = text;
    // The cast matters: std::tolower is undefined for negative values, which a plain char holds
    // for non-ASCII bytes where char is signed.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ParseFormat compares against these names, so changing one also changes the text it accepts. Here
// kRgba8 is covered by the default.
const char* FormatName(InputKind::Format format) {
    switch (format) {
        case InputKind::kRgba16F: return "RGBA16F";
        case InputKind::kRgba32F: return "RGBA32F";
        case InputKind::kSrgb8Alpha8: return "SRGB8_ALPHA8";
        default: return "RGBA8";
    }
}

const char* WrapName(InputKind::Wrap wrap) {
    switch (wrap) {
        case InputKind::kRepeat: return "repeat";
        case InputKind::kMirroredRepeat: return "mirrored-repeat";
        case InputKind::kDefaultWrap: return "default";
        default: return "clamp-to-edge";
    }
}

// Both sides are lowered, so "rgba16f" and "RGBA16F" both give kRgba16F. On unknown text the
// result is false and out keeps its earlier value.
bool ParseFormat(const std::string& text, InputKind::Format& out) {
    for (InputKind::Format f :
         {InputKind::kRgba8, InputKind::kRgba16F, InputKind::kRgba32F, InputKind::kSrgb8Alpha8})
        if (Lower(text) == Lower(FormatName(f))) {
            out = f;
            return true;
        }
    return false;
}

// Only the input is lowered here, so the names in WrapName must stay in lower case or they would
// never match. As in ParseFormat, out is untouched on failure.
bool ParseWrap(const std::string& text, InputKind::Wrap& out) {
    for (InputKind::Wrap w :
         {InputKind::kClampToEdge, InputKind::kRepeat, InputKind::kMirroredRepeat, InputKind::kDefaultWrap})
        if (Lower(text) == WrapName(w)) {
            out = w;
            return true;
        }
    return false;
}

// The picture's size and the allocated size may differ, as with hosts that pad their textures. A
// hardware size of zero or less means "same as the picture". With 1920 x 1080 in an allocation of
// 1920 x 1088, the 8 rows beyond the picture stay transparent, because upload never writes them.
InputTexture::InputTexture(int width, int height, int hwWidth, int hwHeight, InputKind kind)
    : width_(width),
      height_(height),
      hwWidth_(hwWidth > 0 ? hwWidth : width),
      hwHeight_(hwHeight > 0 ? hwHeight : height),
      kind_(kind) {
    tex_ = MakeTexture(hwWidth_, hwHeight_, kind_);
}

InputTexture::~InputTexture() {
    if (tex_) glDeleteTextures(1, &tex_);
}

// The image must have the picture's size, not the allocated one: for a 1920 x 1080 picture in 1920
// x 1088, an image of 1088 rows is ignored. A mismatch or a too short buffer leaves the earlier
// content in place and reports nothing, so a caller that sees an old picture should check the
// sizes first.
void InputTexture::upload(const Image& img) {
    if (img.width != width_ || img.height != height_ || img.rgba.size() < size_t(width_) * height_ * 4) return;
    TextureBindingGuard guard;
    glBindTexture(GL_TEXTURE_2D, tex_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // Must follow the upload: the smaller levels are computed from level 0 and would otherwise
    // still show the previous picture. Until the first upload only level 0 exists.
    if (kind_.mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
}

// The record carries the GL name, not ownership: it is good only as long as this InputTexture
// lives.
FFGLTextureStruct InputTexture::record() const {
    FFGLTextureStruct t;
    t.Width = uint32_t(width_);
    t.Height = uint32_t(height_);
    t.HardwareWidth = uint32_t(hwWidth_);
    t.HardwareHeight = uint32_t(hwHeight_);
    t.Handle = tex_;
    return t;
}

const char* StorageName(HostFramebuffer::Storage storage) {
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a storage kind is added; the "?" answers values outside the enum.
    switch (storage) {
        case HostFramebuffer::kTexture: return "texture";
        case HostFramebuffer::kRenderbuffer: return "renderbuffer";
        case HostFramebuffer::kMipLevel: return "mip level 1";
        case HostFramebuffer::kMultisampled: return "multisampled renderbuffer";
        case HostFramebuffer::kArrayLayer: return "array layer 1";
    }
    return "?";
}

HostFramebuffer::HostFramebuffer(int width, int height, Storage storage)
    : width_(width), height_(height), storage_(storage) {
    // Declared first, so it is destroyed last: the completeness check below still sees the new
    // framebuffer bound, and the caller's bindings return on leaving the constructor.
    FramebufferBindingGuard guard;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    switch (storage) {
        case kTexture:
            tex_ = MakeTexture(width, height);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
            break;
        case kRenderbuffer:
        case kMultisampled:
            // Both renderbuffer kinds share this path and differ only in the sample count. With 4
            // samples the content cannot be read directly, which is why the read methods pass on
            // whether the storage is multisampled.
            renderbuffer_ = MakeRenderbuffer(width, height, storage == kMultisampled ? 4 : 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
            break;
        case kMipLevel: {
            TextureBindingGuard textureGuard;
            // Level 0 is made twice the size so that level 1, the one drawn to, has exactly the
            // size asked for: 160 x 90 needs a level 0 of 320 x 180. MakeTexture restores the
            // earlier binding before it returns, so the texture has to be bound again for the
            // calls that follow.
            tex_ = MakeTexture(2 * width, 2 * height);
            glBindTexture(GL_TEXTURE_2D, tex_);
            glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // Ends the mip chain at level 1, so the two levels allocated here are a complete set.
            // Otherwise GL would expect further levels down to 1 x 1, and attaching a level other
            // than the base needs a complete chain.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 1);
            break;
        }
        case kArrayLayer: {
            // TextureBindingGuard knows only the 2D target, so the array binding is saved and
            // restored by hand.
            GLint boundArray = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &boundArray);
            glGenTextures(1, &tex_);
            glBindTexture(GL_TEXTURE_2D_ARRAY, tex_);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            // Three layers, of which the middle one is attached below, so drawing has to land in
            // layer 1 and not simply in the first.
            glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, width, height, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, tex_, 0, 1);
            glBindTexture(GL_TEXTURE_2D_ARRAY, GLuint(boundArray));
            break;
        }
    }
    // An incomplete framebuffer is only reported on stderr; the object is still constructed, and
    // drawing to it raises GL errors later.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        std::fprintf(stderr, "vyrhost: host framebuffer %dx%d (%s) is incomplete\n", width, height,
                     StorageName(storage));
}

HostFramebuffer::~HostFramebuffer() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (tex_) glDeleteTextures(1, &tex_);
    if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
}

// The clear colour is context state, so it is put back like the bindings. glClear also obeys the
// scissor test and the colour write mask; the whole target is cleared only when those are at their
// defaults.
void HostFramebuffer::clear(float r, float g, float b, float a) {
    FramebufferBindingGuard guard;
    GLfloat previous[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

namespace {

// Reads a framebuffer's colour; a multisampled one is resolved first, into a
// single-sampled renderbuffer made for the read.
void ReadColour(GLuint fbo, bool multisampled, int width, int height, GLenum type, void* out) {
    FramebufferBindingGuard guard;
    GLuint resolved = 0, storage = 0;
    // glReadPixels refuses a multisampled framebuffer with GL_INVALID_OPERATION, so the samples
    // are first blended into a plain renderbuffer of the same size. A resolving blit needs source
    // and destination rectangles of equal size.
    if (multisampled) {
        storage = MakeRenderbuffer(width, height, 0);
        glGenFramebuffers(1, &resolved);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        // The scissor test clips blits too; left on, it would leave pixels outside the scissor box
        // unresolved. It is switched back on only if it was on before.
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (scissor) glEnable(GL_SCISSOR_TEST);
        fbo = resolved;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // GL delivers the bottom row first. A pixel takes 4 bytes, or 16 as floats, so rows have no
    // padding under the default pack alignment of 4 and exactly fill the callers' buffers of width
    // x height x 4 values.
    glReadPixels(0, 0, width, height, GL_RGBA, type, out);
    if (resolved) {
        // Releases the temporary framebuffer before deleting it; the guard then restores the
        // caller's bindings on return.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &resolved);
        glDeleteRenderbuffers(1, &storage);
    }
}

}  // namespace

Image HostFramebuffer::read() const {
    Image img;
    img.width = width_;
    img.height = height_;
    img.rgba.assign(size_t(width_) * height_ * 4, 0);
    ReadColour(fbo_, storage_ == kMultisampled, width_, height_, GL_UNSIGNED_BYTE, img.rgba.data());
    return img;
}

std::vector<float> HostFramebuffer::readFloat() const {
    std::vector<float> out(size_t(width_) * height_ * 4, 0.f);
    ReadColour(fbo_, storage_ == kMultisampled, width_, height_, GL_FLOAT, out.data());
    return out;
}

// ---------------------------------------------------------------------------
// Host

namespace {

FFMixed MixedU(uint32_t u) {
    FFMixed m;
    m.PointerValue = nullptr;  // clears the upper half on 64-bit builds
    m.UIntValue = u;
    return m;
}

FFMixed MixedP(void* p) {
    FFMixed m;
    m.PointerValue = p;
    return m;
}

// Copies the characters, so the result no longer depends on memory the plugin owns. A null pointer
// gives an empty string, which callers cannot tell from a name that really is empty.
std::string TextOrEmpty(const FFMixed& m) {
    const char* s = static_cast<const char*>(m.PointerValue);
    return s ? std::string(s) : std::string();
}

}  // namespace

// Only the entry point is kept, not the library, so the PluginLibrary must outlive this Host.
Host::Host(const PluginLibrary& lib) : main_(lib.plugMain()) {
    // Messages raised before this host existed are not about its calls.
    TakeGlDebugMessages();
}

// Only remembers the target; nothing is bound until prepare runs ahead of the next call. The same
// values are what check expects to find afterwards.
void Host::setTarget(unsigned fbo, int x, int y, int width, int height) {
    fbo_ = fbo;
    vx_ = x;
    vy_ = y;
    vw_ = width;
    vh_ = height;
}

void Host::prepare() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Has to come second: binding GL_FRAMEBUFFER sets draw and read together and would overwrite a
    // separate read framebuffer bound before it.
    if (separateRead_) glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glViewport(vx_, vy_, vw_, vh_);
}

// Expects exactly what prepare bound. The messages are taken after the state check, so those
// raised by the check's own queries are listed under this code too. One GL error of the plugin can
// appear twice, as a pending error and as a debug message.
void Host::check(uint32_t code) {
    const int viewport[4] = {vx_, vy_, vw_, vh_};
    for (const std::string& line : CheckDefaultState(fbo_, separateRead_ ? readFbo_ : fbo_, viewport))
        violations_.push_back("code " + std::to_string(code) + ": " + line);
    for (const std::string& line : TakeGlDebugMessages())
        violations_.push_back("code " + std::to_string(code) + ": " + line);
}

// The single way from this class into the plugin. Without an entry point it answers FF_FAIL.
// Violations are only recorded and never change the result, so a caller has to look at both.
FFMixed Host::call(uint32_t code, FFMixed input, void* instance) {
    if (!main_) return MixedU(FF_FAIL);
    // A real host always has its context current; without one there is
    // nothing to bind, and nothing meaningful to check.
    const bool haveContext = platform::HasCurrentGlContext();
    if (haveContext) prepare();
    const FFMixed result = main_(code, input, instance);
    // Turning the check off also leaves the debug messages untaken, so they wait in the shared
    // list and are attributed to the next call that is checked.
    if (checking_) {
        if (haveContext)
            check(code);
        else
            violations_.push_back("code " + std::to_string(code) + ": no OpenGL context was current for the call");
    }
    return result;
}

FFMixed Host::callU(uint32_t code, uint32_t u, void* instance) { return call(code, MixedU(u), instance); }

FFMixed Host::callP(uint32_t code, void* p, void* instance) { return call(code, MixedP(p), instance); }

uint32_t Host::initialise() { return callU(FF_INITIALISE_V2, 0).UIntValue; }

uint32_t Host::deinitialise() { return callU(FF_DEINITIALISE, 0).UIntValue; }

void* Host::instantiate(int width, int height) {
    FFGLViewportStruct vp{0, 0, FFGLuint(width), FFGLuint(height)};
    const FFMixed r = callP(FF_INSTANTIATE_GL, &vp);
    // A failure may come back as a null pointer or as FF_FAIL in the integer member of the union;
    // both become null, so callers need only one test.
    if (r.PointerValue == nullptr || r.UIntValue == FF_FAIL) return nullptr;
    return r.PointerValue;
}

uint32_t Host::deinstantiate(void* instance) { return callU(FF_DEINSTANTIATE_GL, 0, instance).UIntValue; }

// The float travels as its bit pattern in the integer member, not as a converted number: 1.0f is
// sent as 0x3F800000, not as 1. getParam undoes this with BitsToFloat.
uint32_t Host::setParam(void* instance, uint32_t index, float value) {
    SetParameterStruct s;
    s.ParameterNumber = index;
    s.NewParameterValue = MixedU(FloatBits(value));
    return callP(FF_SET_PARAMETER, &s, instance).UIntValue;
}

// Looks the name up anew each time, which asks the plugin for its count and then name after name;
// each of these is a full call with its own state check. An unknown name gives FF_FAIL and no
// FF_SET_PARAMETER is sent.
uint32_t Host::setParam(void* instance, const std::string& name, float value) {
    const int index = paramIndex(name);
    return index < 0 ? FF_FAIL : setParam(instance, uint32_t(index), value);
}

uint32_t Host::setParamText(void* instance, uint32_t index, const std::string& text) {
    SetParameterStruct s;
    s.ParameterNumber = index;
    // The cast only satisfies the union's non-const pointer. The characters belong to the caller's
    // string, so the plugin has to copy them if it wants them after the call.
    s.NewParameterValue = MixedP(const_cast<char*>(text.c_str()));
    return callP(FF_SET_PARAMETER, &s, instance).UIntValue;
}

float Host::getParam(void* instance, uint32_t index) {
    return BitsToFloat(callU(FF_GET_PARAMETER, index, instance).UIntValue);
}

uint32_t Host::setTime(void* instance, double seconds) {
    double t = seconds;
    // The time goes as a pointer to a local double, valid only for the duration of the call.
    return callP(FF_SET_TIME, &t, instance).UIntValue;
}

uint32_t Host::setBeat(void* instance, float bpm, float barPhase) {
    SetBeatinfoStruct b{bpm, barPhase};
    return callP(FF_SET_BEATINFO, &b, instance).UIntValue;
}

uint32_t Host::resize(void* instance, int width, int height) {
    FFGLViewportStruct vp{0, 0, FFGLuint(width), FFGLuint(height)};
    return callP(FF_RESIZE, &vp, instance).UIntValue;
}

uint32_t Host::process(void* instance, const std::vector<FFGLTextureStruct*>& inputs) {
    // The struct wants a pointer to non-const elements while inputs is const, hence the copy. It
    // must live until the call returns, since the plugin reads the array through it.
    std::vector<FFGLTextureStruct*> list(inputs);
    ProcessOpenGLStruct p;
    p.numInputTextures = uint32_t(list.size());
    p.inputTextures = list.empty() ? nullptr : list.data();
    // Names the same framebuffer that prepare binds, so a plugin that draws into targets of its
    // own can find its way back.
    p.HostFBO = fbo_;
    return callP(FF_PROCESS_OPENGL, &p, instance).UIntValue;
}

uint32_t Host::process(void* instance, const InputTexture& input) {
    // The record lives on the stack, so the plugin can use its address only during this call.
    FFGLTextureStruct rec = input.record();
    return process(instance, std::vector<FFGLTextureStruct*>{&rec});
}

uint32_t Host::paramCount() { return callU(FF_GET_NUM_PARAMETERS, 0).UIntValue; }

std::string Host::paramName(uint32_t index) { return TextOrEmpty(callU(FF_GET_PARAMETER_NAME, index)); }

int Host::paramIndex(const std::string& name) {
    const uint32_t n = paramCount();
    // FF_FAIL is the largest 32-bit value; taken as a count it would send the loop through more
    // than four billion calls. If two parameters share a name, the lower index is returned.
    if (n == FF_FAIL) return -1;
    for (uint32_t i = 0; i < n; ++i)
        if (paramName(i) == name) return int(i);
    return -1;
}

uint32_t Host::paramType(uint32_t index) { return callU(FF_GET_PARAMETER_TYPE, index).UIntValue; }

float Host::paramDefault(uint32_t index) {
    return BitsToFloat(callU(FF_GET_PARAMETER_DEFAULT, index).UIntValue);
}

std::string Host::paramDisplayName(uint32_t index, void* instance) {
    // The plugin copies at most maxToWrite characters and no terminating NUL,
    // so the buffer starts zeroed and keeps one byte spare.
    char buffer[257];
    std::memset(buffer, 0, sizeof buffer);
    GetStringStruct s;
    s.parameterNumber = index;
    s.stringBuffer.address = buffer;
    s.stringBuffer.maxToWrite = sizeof buffer - 1;
    if (callP(FF_GET_PARAMETER_DISPLAY_NAME, &s, instance).UIntValue != FF_SUCCESS) return std::string();
    return std::string(buffer);
}

// The answer of the call is ignored on purpose of the defaults: a plugin that leaves the struct
// alone gives 0 to 1.
RangeStruct Host::paramRange(uint32_t index) {
    GetRangeStruct r;
    r.parameterNumber = index;
    r.range.min = 0.f;  // what a plugin that does not answer implies
    r.range.max = 1.f;
    callP(FF_GET_RANGE, &r);
    return r.range;
}

uint32_t Host::elementCount(uint32_t index) { return callU(FF_GET_NUM_PARAMETER_ELEMENTS, index).UIntValue; }

std::string Host::elementName(uint32_t index, uint32_t element) {
    ElementQueryStruct q{index, element};
    return TextOrEmpty(callP(FF_GET_PARAMETER_ELEMENT_NAME, &q));
}

float Host::elementValue(uint32_t index, uint32_t element) {
    ElementQueryStruct q{index, element};
    return BitsToFloat(callP(FF_GET_PARAMETER_ELEMENT_VALUE, &q).UIntValue);
}

std::string Host::displayText(void* instance, uint32_t index) {
    return TextOrEmpty(callU(FF_GET_PARAMETER_DISPLAY, index, instance));
}

// ---------------------------------------------------------------------------
// The contract check

namespace {

// GL reuses small values for unrelated names, 0 and 1 among them, so this suits only blend, face
// and polygon state. A value not listed is printed in hex: 2900 becomes 0x0B54.
std::string EnumName(GLint value) {
    switch (GLenum(value)) {
        case GL_ZERO: return "GL_ZERO";
        case GL_ONE: return "GL_ONE";
        case GL_SRC_COLOR: return "GL_SRC_COLOR";
        case GL_ONE_MINUS_SRC_COLOR: return "GL_ONE_MINUS_SRC_COLOR";
        case GL_SRC_ALPHA: return "GL_SRC_ALPHA";
        case GL_ONE_MINUS_SRC_ALPHA: return "GL_ONE_MINUS_SRC_ALPHA";
        case GL_DST_ALPHA: return "GL_DST_ALPHA";
        case GL_ONE_MINUS_DST_ALPHA: return "GL_ONE_MINUS_DST_ALPHA";
        case GL_DST_COLOR: return "GL_DST_COLOR";
        case GL_ONE_MINUS_DST_COLOR: return "GL_ONE_MINUS_DST_COLOR";
        case GL_SRC_ALPHA_SATURATE: return "GL_SRC_ALPHA_SATURATE";
        case GL_CONSTANT_COLOR: return "GL_CONSTANT_COLOR";
        case GL_ONE_MINUS_CONSTANT_COLOR: return "GL_ONE_MINUS_CONSTANT_COLOR";
        case GL_CONSTANT_ALPHA: return "GL_CONSTANT_ALPHA";
        case GL_ONE_MINUS_CONSTANT_ALPHA: return "GL_ONE_MINUS_CONSTANT_ALPHA";
        case GL_FUNC_ADD: return "GL_FUNC_ADD";
        case GL_FUNC_SUBTRACT: return "GL_FUNC_SUBTRACT";
        case GL_FUNC_REVERSE_SUBTRACT: return "GL_FUNC_REVERSE_SUBTRACT";
        case GL_MIN: return "GL_MIN";
        case GL_MAX: return "GL_MAX";
        case GL_CW: return "GL_CW";
        case GL_CCW: return "GL_CCW";
        case GL_POINT: return "GL_POINT";
        case GL_LINE: return "GL_LINE";
        case GL_FILL: return "GL_FILL";
        default: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "0x%04X", unsigned(value));
            return buf;
        }
    }
}

std::string ErrorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
        default: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "0x%04X", unsigned(e));
            return buf;
        }
    }
}

// Reads pending GL errors. A bound on the loop: a lost context may keep
// answering with an error forever.
std::vector<GLenum> DrainErrors() {
    std::vector<GLenum> errors;
    // GL can hold several error flags at once and glGetError returns one per call, so a single
    // read would not clear them all.
    for (int i = 0; i < 64; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        errors.push_back(e);
    }
    return errors;
}

// For states of one value only: GL_VIEWPORT, for example, writes four integers and would overrun
// v. If the query fails, v stays 0, which most checks below read as "nothing bound".
GLint GetInt(GLenum pname) {
    GLint v = 0;
    glGetIntegerv(pname, &v);
    return v;
}

// Pairs the state to query with the target's name for the report; the two differ, as
// GL_TEXTURE_BINDING_2D reads what is bound to GL_TEXTURE_2D.
struct Binding {
    GLenum pname;
    const char* what;
};

const Binding kTextureTargets[] = {
    {GL_TEXTURE_BINDING_1D, "GL_TEXTURE_1D"},
    {GL_TEXTURE_BINDING_2D, "GL_TEXTURE_2D"},
    {GL_TEXTURE_BINDING_3D, "GL_TEXTURE_3D"},
    {GL_TEXTURE_BINDING_1D_ARRAY, "GL_TEXTURE_1D_ARRAY"},
    {GL_TEXTURE_BINDING_2D_ARRAY, "GL_TEXTURE_2D_ARRAY"},
    {GL_TEXTURE_BINDING_RECTANGLE, "GL_TEXTURE_RECTANGLE"},
    {GL_TEXTURE_BINDING_CUBE_MAP, "GL_TEXTURE_CUBE_MAP"},
    {GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, "GL_TEXTURE_CUBE_MAP_ARRAY"},
    {GL_TEXTURE_BINDING_BUFFER, "GL_TEXTURE_BUFFER"},
    {GL_TEXTURE_BINDING_2D_MULTISAMPLE, "GL_TEXTURE_2D_MULTISAMPLE"},
    {GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY, "GL_TEXTURE_2D_MULTISAMPLE_ARRAY"},
};

// The element array binding is part of the bound vertex array object, so this entry tells about
// whichever vertex array is bound at the time of the check.
const Binding kBufferTargets[] = {
    {GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER"},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, "GL_ELEMENT_ARRAY_BUFFER"},
    {GL_UNIFORM_BUFFER_BINDING, "GL_UNIFORM_BUFFER"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "GL_PIXEL_PACK_BUFFER"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "GL_PIXEL_UNPACK_BUFFER"},
    {GL_DRAW_INDIRECT_BUFFER_BINDING, "GL_DRAW_INDIRECT_BUFFER"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "GL_TRANSFORM_FEEDBACK_BUFFER"},
    {GL_COPY_READ_BUFFER_BINDING, "GL_COPY_READ_BUFFER"},
    {GL_COPY_WRITE_BUFFER_BINDING, "GL_COPY_WRITE_BUFFER"},
    {GL_TEXTURE_BUFFER_BINDING, "GL_TEXTURE_BUFFER (buffer target)"},
};

struct Capability {
    GLenum cap;
    const char* what;
};

const Capability kMustBeDisabled[] = {
    {GL_BLEND, "GL_BLEND"},
    {GL_CULL_FACE, "GL_CULL_FACE"},
    {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
    {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"},
    {GL_STENCIL_TEST, "GL_STENCIL_TEST"},
    {GL_FRAMEBUFFER_SRGB, "GL_FRAMEBUFFER_SRGB"},
};

}  // namespace

// For the usual case in which one framebuffer serves for both drawing and reading.
std::vector<std::string> CheckDefaultState(unsigned expectFbo, const int expectViewport[4]) {
    return CheckDefaultState(expectFbo, expectFbo, expectViewport);
}

// Returns one line per deviation, and an empty list when the state is as expected. It stops at
// nothing, so one call lists all the differences it knows how to find. A context must be current.
std::vector<std::string> CheckDefaultState(unsigned expectDrawFbo, unsigned expectReadFbo,
                                           const int expectViewport[4]) {
    std::vector<std::string> out;

    // Errors first, so that they are the caller's and not ours.
    for (GLenum e : DrainErrors()) out.push_back("GL error " + ErrorName(e) + " left pending");

    const GLint program = GetInt(GL_CURRENT_PROGRAM);
    if (program != 0) out.push_back("program " + std::to_string(program) + " left in use (expected 0)");

    // Read before the walk below, which changes the active unit and needs this value to restore
    // it.
    const GLint activeUnit = GetInt(GL_ACTIVE_TEXTURE);
    if (activeUnit != GL_TEXTURE0)
        out.push_back("active texture unit left at GL_TEXTURE" + std::to_string(activeUnit - GL_TEXTURE0) +
                      " (expected GL_TEXTURE0)");

    // Walk every unit; the active unit is put back afterwards so that the
    // check itself changes nothing.
    const GLint units = GetInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint unit = 0; unit < units; ++unit) {
        // Texture and sampler bindings belong to a unit, and a query sees only the active one.
        // That makes 12 queries per unit, 960 on a context with 80 units, so the check costs
        // noticeable time when made after every call.
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        for (const Binding& b : kTextureTargets) {
            const GLint name = GetInt(b.pname);
            if (name != 0)
                out.push_back("texture " + std::to_string(name) + " left bound to " + b.what + " on unit " +
                              std::to_string(unit));
        }
        const GLint sampler = GetInt(GL_SAMPLER_BINDING);
        if (sampler != 0)
            out.push_back("sampler " + std::to_string(sampler) + " left bound on unit " + std::to_string(unit));
    }
    glActiveTexture(GLenum(activeUnit));

    for (const Binding& b : kBufferTargets) {
        const GLint name = GetInt(b.pname);
        if (name != 0) out.push_back("buffer " + std::to_string(name) + " left bound to " + b.what);
    }

    const GLint vao = GetInt(GL_VERTEX_ARRAY_BINDING);
    if (vao != 0) out.push_back("vertex array " + std::to_string(vao) + " left bound");

    for (const Capability& c : kMustBeDisabled)
        if (glIsEnabled(c.cap)) out.push_back(std::string(c.what) + " left enabled");

    struct Expected {
        GLenum pname;
        GLint value;
        const char* what;
    };
    // These are checked even though blending itself must be off: the factors persist, and whoever
    // enables blending next would inherit them.
    const Expected blendState[] = {
        {GL_BLEND_EQUATION_RGB, GL_FUNC_ADD, "blend equation (RGB)"},
        {GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD, "blend equation (alpha)"},
        {GL_BLEND_SRC_RGB, GL_ONE, "blend source factor (RGB)"},
        {GL_BLEND_SRC_ALPHA, GL_ONE, "blend source factor (alpha)"},
        {GL_BLEND_DST_RGB, GL_ZERO, "blend destination factor (RGB)"},
        {GL_BLEND_DST_ALPHA, GL_ZERO, "blend destination factor (alpha)"},
        {GL_FRONT_FACE, GL_CCW, "front face"},
    };
    for (const Expected& e : blendState) {
        const GLint v = GetInt(e.pname);
        if (v != e.value)
            out.push_back(std::string(e.what) + " left at " + EnumName(v) + " (expected " + EnumName(e.value) + ")");
    }

    // A core context reports the front and back polygon modes together.
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    // Both entries start at GL_FILL, so a context that writes only one value causes no false
    // report.
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL)
        out.push_back("polygon mode left at " + EnumName(polygonMode[0]) + "/" + EnumName(polygonMode[1]) +
                      " (expected GL_FILL)");

    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) {
        std::string m;
        // The digits stand for red, green, blue and alpha in that order: a mask with only green
        // off reads 1011.
        for (int i = 0; i < 4; ++i) m += mask[i] ? "1" : "0";
        out.push_back("colour write mask left at " + m + " (expected 1111)");
    }

    const GLint drawFbo = GetInt(GL_DRAW_FRAMEBUFFER_BINDING);
    if (GLuint(drawFbo) != expectDrawFbo)
        out.push_back("draw framebuffer " + std::to_string(drawFbo) + " bound (expected the host's " +
                      std::to_string(expectDrawFbo) + ")");
    const GLint readFbo = GetInt(GL_READ_FRAMEBUFFER_BINDING);
    if (GLuint(readFbo) != expectReadFbo)
        out.push_back("read framebuffer " + std::to_string(readFbo) + " bound (expected the host's " +
                      std::to_string(expectReadFbo) + ")");

    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[0] != expectViewport[0] || vp[1] != expectViewport[1] || vp[2] != expectViewport[2] ||
        vp[3] != expectViewport[3]) {
        // Position first, then size: a viewport at the origin reads "0,0 1920x1080".
        auto text = [](const int* v) {
            return std::to_string(v[0]) + "," + std::to_string(v[1]) + " " + std::to_string(v[2]) + "x" +
                   std::to_string(v[3]);
        };
        out.push_back("viewport left at " + text(vp) + " (expected " + text(expectViewport) + ")");
    }

    // Anything raised now came from the queries above: a host bug, but worth
    // seeing rather than silently carrying into the next call.
    for (GLenum e : DrainErrors()) out.push_back("the state check itself raised " + ErrorName(e));
    return out;
}

}  // namespace vyrhost
