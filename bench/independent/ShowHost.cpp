// vyr_show_host: a small FFGL 2 host of its own that plays a short "show" on
// the built plugin and times every moment a VJ would notice: a new instance,
// each feature switched on or off, a resize, a second instance on the same
// context. It measures from the outside, the way another host would drive the
// library: nothing of the project is linked or included, only EGL, OpenGL and
// dlopen, and the binary records are declared here from the interface facts.
//
// Each event changes parameters, then times one frame, then the next N steady
// frames; the ratio of the event frame to their median is the stall a viewer
// sees. Times are wall clock from a glFinish before the process call to a
// glFinish after it, so the driver's deferred work (shader compilation at the
// first draw, on Mesa) lands inside the frame that caused it.
//
// Linux only (surfaceless EGL).

#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifndef VYR_SHOW_HOST_DEFAULT_PLUGIN
#define VYR_SHOW_HOST_DEFAULT_PLUGIN "Vyr_Brush.so"
#endif

namespace {

// ---------------------------------------------------------------------------
// The binary interface, as a host sees it. Field order is the memory layout.

union FFMixed {
  uint32_t u;
  void* p;
};
static_assert(sizeof(FFMixed) == sizeof(void*), "FFMixed is pointer-sized");

using PlugMainFn = FFMixed (*)(uint32_t code, FFMixed input, void* instance);
using SetLogCallbackFn = void (*)(void (*log)(const char* text));

constexpr uint32_t kFail = 0xFFFFFFFFu;

enum Request : uint32_t {
  kGetInfo = 0,
  kDeinitialise = 2,
  kParameterCount = 4,
  kParameterName = 5,
  kSetParameter = 8,
  kParameterType = 15,
  kProcessOpenGL = 17,
  kInstantiateGL = 18,
  kDeinstantiateGL = 19,
  kSetTime = 20,
  kResize = 23,
  kInitialise = 34,
  kElementName = 35,
  kBeatInfo = 38,
};

constexpr uint32_t kParamTypeOption = 11;

struct PluginInfo {
  uint32_t apiMajor;
  uint32_t apiMinor;
  char uniqueId[4];
  char name[16];
  uint32_t pluginType;
};

struct ViewportRecord {
  GLuint x, y, width, height;
};

struct TextureRecord {
  uint32_t width, height;
  uint32_t hardwareWidth, hardwareHeight;
  GLuint handle;
};

struct ProcessFrameRecord {
  uint32_t inputCount;
  TextureRecord** inputs;
  GLuint hostFbo;
};

struct SetParameterRecord {
  uint32_t index;
  FFMixed value;
};

struct BeatInfoRecord {
  float bpm;
  float barPhase;
};

struct ElementQuery {
  uint32_t paramIndex;
  uint32_t elementIndex;
};

FFMixed mixedU(uint32_t u) {
  FFMixed m;
  m.p = nullptr;  // clears the upper half as well
  m.u = u;
  return m;
}

FFMixed mixedP(void* p) {
  FFMixed m;
  m.p = p;
  return m;
}

FFMixed mixedF(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return mixedU(bits);
}

// ---------------------------------------------------------------------------
// Options

struct Size {
  int w = 0, h = 0;
};

struct Options {
  std::string plugin = VYR_SHOW_HOST_DEFAULT_PLUGIN;
  Size size{640, 360};
  std::string format = "rgba8";
  std::string wrap = "default";
  int steadyFrames = 6;
  bool rehearsal = true;
  bool announce = false;
  Size announceSize;
};

bool parseSize(const char* text, Size& out) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
  out = {w, h};
  return true;
}

void usage(FILE* to) {
  std::fprintf(to,
               "usage: vyr_show_host [--plugin PATH] [--size WxH] [--format rgba8|rgba16f|rgba32f]\n"
               "                     [--wrap default|clamp|repeat|mirrored] [--frames-steady N]\n"
               "                     [--no-rehearsal] [--announce WxH]\n");
}

// Returns 0 to go on, otherwise the exit status.
int parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      usage(stdout);
      return -1;
    } else if (a == "--plugin") {
      const char* v = value("--plugin");
      if (!v) return 2;
      o.plugin = v;
    } else if (a == "--size") {
      const char* v = value("--size");
      if (!v || !parseSize(v, o.size)) {
        std::fprintf(stderr, "--size takes WxH, e.g. 640x360\n");
        return 2;
      }
    } else if (a == "--format") {
      const char* v = value("--format");
      if (!v) return 2;
      o.format = v;
      if (o.format != "rgba8" && o.format != "rgba16f" && o.format != "rgba32f") {
        std::fprintf(stderr, "--format takes rgba8, rgba16f or rgba32f\n");
        return 2;
      }
    } else if (a == "--wrap") {
      const char* v = value("--wrap");
      if (!v) return 2;
      o.wrap = v;
      if (o.wrap != "default" && o.wrap != "clamp" && o.wrap != "repeat" && o.wrap != "mirrored") {
        std::fprintf(stderr, "--wrap takes default, clamp, repeat or mirrored\n");
        return 2;
      }
    } else if (a == "--frames-steady") {
      const char* v = value("--frames-steady");
      if (!v) return 2;
      o.steadyFrames = std::atoi(v);
      if (o.steadyFrames < 1 || o.steadyFrames > 1000) {
        std::fprintf(stderr, "--frames-steady takes a count from 1 to 1000\n");
        return 2;
      }
    } else if (a == "--no-rehearsal") {
      o.rehearsal = false;
    } else if (a == "--announce") {
      const char* v = value("--announce");
      if (!v || !parseSize(v, o.announceSize)) {
        std::fprintf(stderr, "--announce takes WxH, e.g. 1280x720\n");
        return 2;
      }
      o.announce = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      usage(stderr);
      return 2;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// A surfaceless EGL context: OpenGL 4.1 core, as the plugin's hosts provide.

struct GlContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;

  bool create() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      std::fprintf(stderr, "EGL has no eglGetPlatformDisplayEXT\n");
      return false;
    }
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
      std::fprintf(stderr, "no surfaceless EGL display\n");
      return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
      std::fprintf(stderr, "EGL cannot bind the OpenGL API\n");
      return false;
    }
    // eglChooseConfig's default surface type is a window, which a surfaceless
    // display has none of; nothing here draws to an EGL surface anyway.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
      config = nullptr;  // EGL_KHR_no_config_context, which Mesa has
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
      std::fprintf(stderr, "no OpenGL 4.1 core context (EGL error 0x%x)\n", eglGetError());
      return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      std::fprintf(stderr, "cannot make the context current without a surface\n");
      return false;
    }
    // A core context needs the experimental switch for GLEW to load every
    // entry point. GLEW built for GLX then fails to find an X display after
    // it has loaded the GL functions; that part does not concern an EGL host.
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
    const bool glewUsable = glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY;
#else
    const bool glewUsable = glew == GLEW_OK;
#endif
    if (!glewUsable || !glGenFramebuffers || !glGenVertexArrays) {
      std::fprintf(stderr, "GLEW could not load OpenGL (%u)\n", glew);
      return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
  }

  void destroy() {
    if (display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    eglTerminate(display);
    display = EGL_NO_DISPLAY;
    context = EGL_NO_CONTEXT;
  }
};

// ---------------------------------------------------------------------------
// The host's own targets: the output framebuffer (RGBA8, as a host composites
// in) and the input texture in the chosen format, both exactly picture-sized.

struct HostTargets {
  Size size;
  GLuint outputTexture = 0;
  GLuint fbo = 0;
  GLuint inputTexture = 0;

  bool create(Size s, const Options& o) {
    size = s;
    glGenTextures(1, &outputTexture);
    glBindTexture(GL_TEXTURE_2D, outputTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.w, s.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTexture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);

    GLenum internal = GL_RGBA8, type = GL_UNSIGNED_BYTE;
    if (o.format == "rgba16f") {
      internal = GL_RGBA16F;
      type = GL_HALF_FLOAT;
    } else if (o.format == "rgba32f") {
      internal = GL_RGBA32F;
      type = GL_FLOAT;
    }
    glGenTextures(1, &inputTexture);
    glBindTexture(GL_TEXTURE_2D, inputTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, s.w, s.h, 0, GL_RGBA, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Many hosts never touch the wrap mode and leave GL's repeat; "default"
    // is that host.
    GLint wrap = 0;
    if (o.wrap == "clamp") wrap = GL_CLAMP_TO_EDGE;
    if (o.wrap == "repeat") wrap = GL_REPEAT;
    if (o.wrap == "mirrored") wrap = GL_MIRRORED_REPEAT;
    if (wrap != 0) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    // The plugin is handed the context in its default state.
    glBindTexture(GL_TEXTURE_2D, 0);
    bool ok = status == GL_FRAMEBUFFER_COMPLETE;
    GLenum err;
    while ((err = glGetError()) != GL_NO_ERROR) {
      std::fprintf(stderr, "GL error 0x%x making the host's targets\n", err);
      ok = false;
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) std::fprintf(stderr, "host framebuffer incomplete (0x%x)\n", status);
    return ok;
  }

  void destroy() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (outputTexture) glDeleteTextures(1, &outputTexture);
    if (inputTexture) glDeleteTextures(1, &inputTexture);
    fbo = outputTexture = inputTexture = 0;
  }
};

// ---------------------------------------------------------------------------
// The performer: a soft opaque body and a head on a transparent background,
// premultiplied, drifting a few pixels a frame so that every motion-driven
// part of the effect has something to follow.

class Performer {
 public:
  static constexpr double kTau = 6.283185307179586;

  void paint(Size s, uint64_t frame) {
    pixels_.assign(static_cast<size_t>(s.w) * s.h * 4, 0);
    const double t = static_cast<double>(frame);
    const double cx = s.w * (0.5 + 0.25 * std::sin(t * kTau / 240.0));
    const double bob = s.h * 0.02 * std::sin(t * kTau / 50.0);
    // Row 0 is the bottom of the picture, as GL reads an upload.
    const double bodyY = s.h * 0.36 + bob;
    const double bodyRx = s.w * 0.085, bodyRy = s.h * 0.27;
    const double headR = s.h * 0.075;
    const double headY = bodyY + bodyRy + headR * 0.9;
    const double headX = cx + s.w * 0.01 * std::sin(t * kTau / 37.0);
    shape(s, cx, bodyY, bodyRx, bodyRy, 176, 96, 72);
    shape(s, headX, headY, headR, headR, 224, 180, 150);
  }

  const uint8_t* data() const { return pixels_.data(); }

 private:
  // An ellipse whose edge fades over a few pixels, composited "over" what is
  // already there (both premultiplied).
  void shape(Size s, double cx, double cy, double rx, double ry, int r, int g, int b) {
    const double feather = 3.0;  // pixels
    const int x0 = std::max(0, static_cast<int>(cx - rx - feather - 1));
    const int x1 = std::min(s.w - 1, static_cast<int>(cx + rx + feather + 1));
    const int y0 = std::max(0, static_cast<int>(cy - ry - feather - 1));
    const int y1 = std::min(s.h - 1, static_cast<int>(cy + ry + feather + 1));
    const double soft = feather / std::min(rx, ry);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        const double d = std::sqrt(dx * dx + dy * dy);
        double a = (1.0 + soft * 0.5 - d) / soft;
        if (a <= 0.0) continue;
        a = std::min(1.0, a);
        uint8_t* p = &pixels_[(static_cast<size_t>(y) * s.w + x) * 4];
        const double keep = 1.0 - a;
        p[0] = static_cast<uint8_t>(std::lround(r * a + p[0] * keep));
        p[1] = static_cast<uint8_t>(std::lround(g * a + p[1] * keep));
        p[2] = static_cast<uint8_t>(std::lround(b * a + p[2] * keep));
        p[3] = static_cast<uint8_t>(std::lround(255.0 * a + p[3] * keep));
      }
    }
  }

  std::vector<uint8_t> pixels_;
};

// ---------------------------------------------------------------------------
// The state the host expects back after every request. Only the cheap queries:
// a host cannot afford a full state audit per call, and these are the ones
// whose loss shows at once in its own drawing.

class ContractCheck {
 public:
  void expect(GLuint fbo, Size viewport) {
    fbo_ = fbo;
    viewport_ = viewport;
  }

  void check(uint32_t code, const char* during) {
    ++calls_;
    GLenum err;
    while ((err = glGetError()) != GL_NO_ERROR) {
      char text[32];
      std::snprintf(text, sizeof text, "GL error 0x%04x", err);
      record(text, code, during);
    }
    GLint program = -1, active = -1, draw = -1, vp[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_VIEWPORT, vp);
    if (program != 0) record("program left current", code, during);
    if (active != GL_TEXTURE0) record("active texture not unit 0", code, during);
    if (draw != static_cast<GLint>(fbo_)) record("host framebuffer not bound", code, during);
    if (vp[0] != 0 || vp[1] != 0 || vp[2] != viewport_.w || vp[3] != viewport_.h)
      record("viewport changed", code, during);
    // Our own queries must not hide the next call's errors.
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void report() const {
    std::printf("\nContract checks: %llu calls, %llu violations\n", static_cast<unsigned long long>(calls_),
                static_cast<unsigned long long>(total_));
    for (const auto& kv : counts_) std::printf("- %s: %d\n", kv.first.c_str(), kv.second);
    for (const auto& line : firsts_) std::printf("  %s\n", line.c_str());
  }

 private:
  void record(const std::string& what, uint32_t code, const char* during) {
    ++total_;
    ++counts_[what];
    if (firsts_.size() < 12) {
      char line[256];
      std::snprintf(line, sizeof line, "first seen: %s after request %u (%s)", what.c_str(), code, during);
      firsts_.push_back(line);
    }
  }

  GLuint fbo_ = 0;
  Size viewport_;
  uint64_t calls_ = 0, total_ = 0;
  std::map<std::string, int> counts_;
  std::vector<std::string> firsts_;
};

// ---------------------------------------------------------------------------

double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void pluginLog(const char* text) { std::fprintf(stderr, "[plugin] %s\n", text ? text : "(null)"); }

struct EventResult {
  std::string name;
  double frameMs = 0, steadyMs = 0;
  double ratio() const { return steadyMs > 0 ? frameMs / steadyMs : 0.0; }
};

struct ParamChange {
  const char* name;
  float value;
};

class ShowHost {
 public:
  ShowHost(const Options& o, PlugMainFn plugMain) : o_(o), plugMain_(plugMain) {}

  // Every request goes through here: the host's framebuffer and viewport are
  // set first, as a host does before it hands the context over, and the
  // contract is checked after.
  FFMixed call(uint32_t code, FFMixed input, void* instance) {
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.fbo);
    glViewport(0, 0, targets_.size.w, targets_.size.h);
    while (glGetError() != GL_NO_ERROR) {
    }
    const FFMixed r = plugMain_(code, input, instance);
    contract_.check(code, phase_.c_str());
    return r;
  }

  int run() {
    if (!targets_.create(o_.size, o_)) return 1;
    contract_.expect(targets_.fbo, targets_.size);
    phase_ = "setup";

    const FFMixed infoResult = call(kGetInfo, mixedU(0), nullptr);
    const auto* info = static_cast<const PluginInfo*>(infoResult.p);
    if (!info) {
      std::fprintf(stderr, "the plugin gave no information record\n");
      return 1;
    }
    const std::string pluginName(info->name, strnlen(info->name, sizeof info->name));
    if (call(kInitialise, mixedU(0), nullptr).u != 0) {
      std::fprintf(stderr, "the plugin failed to initialise\n");
      return 1;
    }
    mapParameters();

    std::printf("# Show timeline: %s (FFGL %u.%u, type %u)\n\n", pluginName.c_str(), info->apiMajor, info->apiMinor,
                info->pluginType);
    std::printf("- renderer: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::printf("- picture %dx%d, input %s, wrap %s, rehearsal %s", o_.size.w, o_.size.h, o_.format.c_str(),
                o_.wrap.c_str(), o_.rehearsal ? "on" : "off (FX_NO_REHEARSAL=1)");
    if (o_.announce) std::printf(", announced viewport %dx%d", o_.announceSize.w, o_.announceSize.h);
    std::printf(", %d steady frames per event\n\n", o_.steadyFrames);
    std::fflush(stdout);

    // 1. A new instance and its first frame.
    phase_ = "instantiate";
    double instantiateMs = 0;
    void* first = instantiate(&instantiateMs);
    if (!first) {
      std::fprintf(stderr, "the plugin failed to instantiate\n");
      call(kDeinitialise, mixedU(0), nullptr);
      return 1;
    }
    instances_.push_back(first);
    event("first frame of a new instance", first, {});

    // 2. Debris with every material in turn.
    event("Debris 1, Material " + entryName("Material", 1), first, {{"Debris", 1.0f}, {"Material", 1.0f}});
    for (int m = 2; m <= 11; ++m)
      event("Material " + entryName("Material", m), first, {{"Material", static_cast<float>(m)}});
    event("Material " + entryName("Material", 0), first, {{"Material", 0.0f}});

    // 3. The motion reveal.
    event("Motion_Mode " + entryName("Motion_Mode", 1), first, {{"Motion_Mode", 1.0f}});
    event("Motion_Mode " + entryName("Motion_Mode", 0), first, {{"Motion_Mode", 0.0f}});

    // 4. The reduced render scale.
    event("Render_Scale " + entryName("Render_Scale", 3), first, {{"Render_Scale", 3.0f}});
    event("Render_Scale " + entryName("Render_Scale", 0), first, {{"Render_Scale", 0.0f}});

    // 5. The 3D looks.
    event("Studio_3D 1", first, {{"Studio_3D", 1.0f}});
    event("Volume_3D 1", first, {{"Volume_3D", 1.0f}});
    event("Studio_3D 0, Volume_3D 0", first, {{"Studio_3D", 0.0f}, {"Volume_3D", 0.0f}});

    // 6. Stabilisation, mask and scope.
    event("Edge_Smooth 0", first, {{"Edge_Smooth", 0.0f}});
    event("Edge_Smooth 0.8, Mask_Source " + entryName("Mask_Source", 1), first,
          {{"Edge_Smooth", 0.8f}, {"Mask_Source", 1.0f}});
    event("Mask_Source " + entryName("Mask_Source", 0) + ", Scope " + entryName("Scope", 0), first,
          {{"Mask_Source", 0.0f}, {"Scope", 0.0f}});
    event("Studio_3D 1 on the full frame", first, {{"Studio_3D", 1.0f}});
    event("Studio_3D 0, Scope " + entryName("Scope", 1), first, {{"Studio_3D", 0.0f}, {"Scope", 1.0f}});

    // 7. A resize to 5/4 and back.
    const Size base = o_.size;
    const Size bigger{base.w * 5 / 4, base.h * 5 / 4};
    double resizeUpMs = 0, resizeBackMs = 0;
    if (!resize(first, bigger, &resizeUpMs)) return finish(1);
    event("resize to " + sizeText(bigger), first, {});
    if (!resize(first, base, &resizeBackMs)) return finish(1);
    event("resize back to " + sizeText(base), first, {});

    // 8. A second instance on the same context, as a second layer: the first
    // one keeps playing in every frame, only the new one is timed.
    phase_ = "second instantiate";
    double secondInstantiateMs = 0;
    void* second = instantiate(&secondInstantiateMs);
    if (!second) {
      std::fprintf(stderr, "the plugin failed to make a second instance\n");
      return finish(1);
    }
    instances_.push_back(second);
    event("first frame of a second instance", second, {});

    printReport(instantiateMs, secondInstantiateMs, resizeUpMs, resizeBackMs);
    return finish(0);
  }

 private:
  void mapParameters() {
    const uint32_t count = call(kParameterCount, mixedU(0), nullptr).u;
    if (count == kFail) return;
    for (uint32_t i = 0; i < count; ++i) {
      const auto* name = static_cast<const char*>(call(kParameterName, mixedU(i), nullptr).p);
      if (!name) continue;
      params_[name] = i;
      types_[i] = call(kParameterType, mixedU(i), nullptr).u;
    }
  }

  // The entry's name for option parameters (for the report), else the number.
  std::string entryName(const char* param, int entry) {
    const auto it = params_.find(param);
    if (it != params_.end() && types_[it->second] == kParamTypeOption) {
      ElementQuery q{it->second, static_cast<uint32_t>(entry)};
      const auto* name = static_cast<const char*>(call(kElementName, mixedP(&q), nullptr).p);
      if (name) return std::string("\"") + name + "\"";
    }
    return std::to_string(entry);
  }

  static std::string sizeText(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

  Size announced() const {
    if (!o_.announce) return targets_.size;
    // The announced size follows the host's own through a resize, in proportion.
    return {o_.announceSize.w * targets_.size.w / o_.size.w, o_.announceSize.h * targets_.size.h / o_.size.h};
  }

  void* instantiate(double* ms) {
    const Size a = announced();
    ViewportRecord vp{0, 0, static_cast<GLuint>(a.w), static_cast<GLuint>(a.h)};
    glFinish();
    const double t0 = nowMs();
    const FFMixed r = call(kInstantiateGL, mixedP(&vp), nullptr);
    glFinish();
    *ms = nowMs() - t0;
    // Failure is the pointer value FF_FAIL; hosts compare the low 32 bits.
    if (!r.p || r.u == kFail) return nullptr;
    return r.p;
  }

  bool resize(void* instance, Size s, double* ms) {
    phase_ = "resize to " + sizeText(s);
    // The host remakes its own targets at the new size first; the plugin sees
    // them from the next request on.
    targets_.destroy();
    if (!targets_.create(s, o_)) return false;
    contract_.expect(targets_.fbo, targets_.size);
    const Size a = announced();
    ViewportRecord vp{0, 0, static_cast<GLuint>(a.w), static_cast<GLuint>(a.h)};
    glFinish();
    const double t0 = nowMs();
    const uint32_t r = call(kResize, mixedP(&vp), instance).u;
    glFinish();
    *ms = nowMs() - t0;
    if (r != 0) std::fprintf(stderr, "resize to %s answered %u\n", sizeText(s).c_str(), r);
    return true;
  }

  void setParameters(void* instance, const std::vector<ParamChange>& changes) {
    for (const auto& c : changes) {
      const auto it = params_.find(c.name);
      if (it == params_.end()) {
        std::fprintf(stderr, "the plugin has no parameter %s\n", c.name);
        continue;
      }
      SetParameterRecord rec{it->second, mixedF(c.value)};
      glFinish();
      const double t0 = nowMs();
      const uint32_t r = call(kSetParameter, mixedP(&rec), instance).u;
      glFinish();
      const double ms = nowMs() - t0;
      worstSetParameterMs_ = std::max(worstSetParameterMs_, ms);
      if (r != 0) std::fprintf(stderr, "setting %s to %g answered %u\n", c.name, c.value, r);
    }
  }

  // One host frame: a new picture, then every live instance gets the time,
  // the beat and the process call. Only `timed`'s process call is measured.
  double frame(void* timed) {
    painter_.paint(targets_.size, frameIndex_);
    glBindTexture(GL_TEXTURE_2D, targets_.inputTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, targets_.size.w, targets_.size.h, GL_RGBA, GL_UNSIGNED_BYTE,
                    painter_.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    double seconds = static_cast<double>(frameIndex_) / 60.0;
    // 120 bpm in 4/4: a bar every two seconds.
    BeatInfoRecord beat{120.0f, static_cast<float>(std::fmod(seconds / 2.0, 1.0))};
    TextureRecord input{static_cast<uint32_t>(targets_.size.w), static_cast<uint32_t>(targets_.size.h),
                        static_cast<uint32_t>(targets_.size.w), static_cast<uint32_t>(targets_.size.h),
                        targets_.inputTexture};
    TextureRecord* inputs[1] = {&input};
    ProcessFrameRecord pf{1, inputs, targets_.fbo};

    double timedMs = 0;
    for (void* instance : instances_) {
      call(kSetTime, mixedP(&seconds), instance);
      call(kBeatInfo, mixedP(&beat), instance);
      glFinish();
      const double t0 = nowMs();
      const uint32_t r = call(kProcessOpenGL, mixedP(&pf), instance).u;
      glFinish();
      const double ms = nowMs() - t0;
      if (r != 0) ++failedFrames_;
      if (instance == timed) timedMs = ms;
    }
    ++frameIndex_;
    return timedMs;
  }

  void event(const std::string& name, void* instance, const std::vector<ParamChange>& changes) {
    phase_ = name;
    setParameters(instance, changes);
    EventResult e;
    e.name = name;
    e.frameMs = frame(instance);
    std::vector<double> steady;
    for (int i = 0; i < o_.steadyFrames; ++i) steady.push_back(frame(instance));
    e.steadyMs = median(steady);
    results_.push_back(e);
    std::fprintf(stderr, "%-48s %9.2f ms  steady %7.2f ms  x%.2f\n", name.c_str(), e.frameMs, e.steadyMs,
                 e.ratio());
  }

  void printReport(double instantiateMs, double secondInstantiateMs, double resizeUpMs, double resizeBackMs) {
    std::printf("| event | frame ms | steady ms | x steady |\n");
    std::printf("|---|---:|---:|---:|\n");
    double worst = 0, stalls = 0;
    std::string worstName;
    int above = 0;
    for (const auto& e : results_) {
      std::printf("| %s | %.2f | %.2f | %.2f |\n", e.name.c_str(), e.frameMs, e.steadyMs, e.ratio());
      if (e.ratio() > worst) {
        worst = e.ratio();
        worstName = e.name;
      }
      if (e.ratio() > 1.5) ++above;
      stalls += std::max(0.0, e.frameMs - e.steadyMs);
    }
    std::printf("\n- instantiate (first instance): %.1f ms\n", instantiateMs);
    std::printf("- instantiate (second instance, same context): %.1f ms\n", secondInstantiateMs);
    std::printf("- resize calls: %.1f ms up, %.1f ms back\n", resizeUpMs, resizeBackMs);
    std::printf("- slowest set-parameter call: %.2f ms\n", worstSetParameterMs_);
    std::printf("- worst ratio: %.2f x (%s)\n", worst, worstName.c_str());
    std::printf("- events above 1.5 x steady: %d of %zu\n", above, results_.size());
    std::printf("- sum of stalls (event - steady, when above): %.1f ms\n", stalls);
    if (failedFrames_) std::printf("- process calls that failed: %d\n", failedFrames_);
  }

  int finish(int status) {
    phase_ = "teardown";
    for (auto it = instances_.rbegin(); it != instances_.rend(); ++it) call(kDeinstantiateGL, mixedU(0), *it);
    instances_.clear();
    call(kDeinitialise, mixedU(0), nullptr);
    contract_.report();
    targets_.destroy();
    return status;
  }

  const Options& o_;
  PlugMainFn plugMain_;
  HostTargets targets_;
  ContractCheck contract_;
  Performer painter_;
  std::map<std::string, uint32_t> params_;
  std::map<uint32_t, uint32_t> types_;
  std::vector<void*> instances_;
  std::vector<EventResult> results_;
  std::string phase_;
  uint64_t frameIndex_ = 0;
  int failedFrames_ = 0;
  double worstSetParameterMs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int status = parseOptions(argc, argv, o)) return status < 0 ? 0 : status;

  // Before the driver and the plugin read their environment: no shader cache,
  // so every compile is paid for as on a fresh machine, and the effect's clock
  // follows the host time given with each frame.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("FX_DEMO_CLOCK", "1", 1);
  if (o.rehearsal)
    unsetenv("FX_NO_REHEARSAL");
  else
    setenv("FX_NO_REHEARSAL", "1", 1);

  GlContext gl;
  if (!gl.create()) {
    gl.destroy();
    return 1;
  }

  void* library = dlopen(o.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s: %s\n", o.plugin.c_str(), dlerror());
    gl.destroy();
    return 1;
  }
  auto plugMain = reinterpret_cast<PlugMainFn>(dlsym(library, "plugMain"));
  if (!plugMain) {
    std::fprintf(stderr, "%s exports no plugMain\n", o.plugin.c_str());
    dlclose(library);
    gl.destroy();
    return 1;
  }
  if (auto setLog = reinterpret_cast<SetLogCallbackFn>(dlsym(library, "SetLogCallback"))) setLog(&pluginLog);

  int status;
  {
    ShowHost host(o, plugMain);
    status = host.run();
  }
  std::fflush(stdout);
  // The context goes first: the driver may still hold objects the plugin
  // made, and the library stays loaded until after that.
  gl.destroy();
  dlclose(library);
  return status;
}
