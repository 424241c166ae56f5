// Linux side of HostPlatform.h: EGL on Mesa's surfaceless platform (no X server,
// no GPU needed) and dlopen.
#include "tools/host/HostPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

// A build whose leaks are checked when the process exits (AddressSanitizer's
// leak checker, which gcc and clang announce differently).
#if defined(__SANITIZE_ADDRESS__)
#define VYR_LEAKS_CHECKED_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYR_LEAKS_CHECKED_AT_EXIT 1
#endif
#endif

namespace vyrhost {
namespace platform {
namespace {

// One EGL display is shared by every context in the process. EGL does not count
// eglInitialize calls, so we count the contexts ourselves and terminate the
// display only when the last one is gone; otherwise destroying one context
// would pull the display out from under the others.
std::mutex g_displayMutex;
// Changes together with g_liveContexts and only under g_displayMutex: outside the lock it is
// EGL_NO_DISPLAY exactly when the count is 0.
EGLDisplay g_display = EGL_NO_DISPLAY;
int g_liveContexts = 0;

// Matches whole names in a space-separated list. A plain strstr would find "EGL_KHR_image" inside
// "EGL_KHR_image_base"; here the character after the match is '_', so endOk is false and the
// search moves on. A null list, which eglQueryString returns on failure, counts as having no
// extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        const bool startOk = (p == list) || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

std::string EglErrorText(EGLint code) {
    switch (code) {
        case EGL_SUCCESS: return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
        default: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "EGL error 0x%04X", unsigned(code));
            return buf;
        }
    }
}

#if VYR_LEAKS_CHECKED_AT_EXIT
// The shared objects mapped into the process, by the names they were loaded by.
std::set<std::string> LoadedModules() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}
#endif

// The GL driver keeps blocks for the life of the process, some of them
// reachable only from its own globals, and eglTerminate unloads it: a leak
// check at exit would then find those blocks unreachable, allocated from a
// module that is no longer there to be named. Where leaks are checked at
// exit, every module the display loaded stays mapped until then, so its
// globals still reach what it keeps and anything it really loses is named by
// its module (SanitizerDefaults.cpp). A real host never unloads its driver
// either; other builds leave the driver's lifetime to EGL.
class DriverResidency {
public:
    void Before() {
#if VYR_LEAKS_CHECKED_AT_EXIT
        before_ = LoadedModules();
#endif
    }
    void After() {
#if VYR_LEAKS_CHECKED_AT_EXIT
        for (const std::string& name : LoadedModules())
            if (!before_.count(name)) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        before_.clear();
#endif
    }

private:
    std::set<std::string> before_;
};

// Called with g_displayMutex held.
EGLDisplay AcquireDisplay(std::string& error) {
    if (g_display != EGL_NO_DISPLAY) {
        ++g_liveContexts;
        return g_display;
    }
    DriverResidency residency;
    residency.Before();
    EGLDisplay dpy = EGL_NO_DISPLAY;
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (dpy == EGL_NO_DISPLAY) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy == EGL_NO_DISPLAY) {
        error = "no EGL display available (" + EglErrorText(eglGetError()) + ")";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    const bool initialised = eglInitialize(dpy, &major, &minor) == EGL_TRUE;
    residency.After();
    if (!initialised) {
        error = "eglInitialize failed (" + EglErrorText(eglGetError()) + ")";
        return EGL_NO_DISPLAY;
    }
    g_display = dpy;
    g_liveContexts = 1;
    return dpy;
}

// Called with g_displayMutex held.
void ReleaseDisplay() {
    // With two contexts the first release takes the count from 2 to 1 and keeps the display; the
    // second reaches 0, terminates it and resets the handle so the next acquire initialises again.
    if (g_liveContexts > 0 && --g_liveContexts == 0 && g_display != EGL_NO_DISPLAY) {
        eglTerminate(g_display);
        g_display = EGL_NO_DISPLAY;
    }
}

}  // namespace

// A successful acquire takes one count. Success passes that count on to the context in out, to be
// given back by DestroyGlContext; every later failure gives it back here and leaves out unchanged.
bool CreateGlContext(int major, int minor, NativeContext& out, std::string& error) {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    EGLDisplay dpy = AcquireDisplay(error);
    if (dpy == EGL_NO_DISPLAY) return false;

    // Reads the EGL error before ReleaseDisplay, whose eglTerminate would replace it. The mutex is
    // already held and is not recursive, so nothing called from here may lock it.
    auto fail = [&](const std::string& what) {
        error = what + " (" + EglErrorText(eglGetError()) + ")";
        ReleaseDisplay();
        return false;
    };

    // The bound API decides what kind of context eglCreateContext makes, and EGL starts each
    // thread on OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("eglBindAPI(EGL_OPENGL_API) failed");

    const char* dpyExt = eglQueryString(dpy, EGL_EXTENSIONS);
    if (!HasExtension(dpyExt, "EGL_KHR_surfaceless_context"))
        return fail("the EGL display cannot make a context current without a surface");

    // We never draw to an EGL surface (the host renders into its own FBOs), so
    // no config is needed when the display allows it.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!HasExtension(dpyExt, "EGL_KHR_no_config_context")) {
        const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                EGL_RED_SIZE,        8,              EGL_GREEN_SIZE,   8,
                                EGL_BLUE_SIZE,       8,              EGL_ALPHA_SIZE,   8,
                                EGL_NONE};
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as
        // well.
        if (!eglChooseConfig(dpy, attrs, &config, 1, &count) || count < 1)
            return fail("no EGL config renders with desktop OpenGL");
    }

    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                               major,
                               EGL_CONTEXT_MINOR_VERSION,
                               minor,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               // A debug context reports every GL error through debug output.
                               EGL_CONTEXT_OPENGL_DEBUG,
                               EGL_TRUE,
                               EGL_NONE};
    // EGL_NO_CONTEXT as the share argument keeps textures, buffers and other GL objects private to
    // each context.
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttrs);
    if (ctx == EGL_NO_CONTEXT)
        return fail("cannot create an OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                    " core context");
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        // Saved first because the two clean-up calls below make EGL calls of their own that
        // overwrite the error; fail() would read it too late.
        const std::string why = EglErrorText(eglGetError());
        eglDestroyContext(dpy, ctx);
        ReleaseDisplay();
        error = "cannot make the OpenGL context current (" + why + ")";
        return false;
    }
    out.display = dpy;
    out.context = ctx;
    return true;
}

bool MakeGlContextCurrent(const NativeContext& ctx) {
    if (!ctx.context) return false;
    // The bound API is per-thread state, and this thread may not be the one that created the
    // context.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(ctx.display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx.context) == EGL_TRUE;
}

// Clearing the handles makes a second call return early, so each context gives back its count
// once. The display is released last because destroying the context still needs it.
void DestroyGlContext(NativeContext& ctx) {
    if (!ctx.context) return;
    std::lock_guard<std::mutex> lock(g_displayMutex);
    // EGL only marks a context for deletion while it is current, so it is unbound first.
    if (eglGetCurrentContext() == ctx.context)
        eglMakeCurrent(ctx.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(ctx.display, ctx.context);
    ctx.context = nullptr;
    ctx.display = nullptr;
    ReleaseDisplay();
}

bool HasCurrentGlContext() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

void* OpenLibrary(const std::string& path, std::string& error) {
    // Discards any message left from an earlier call, so the one read below belongs to this
    // dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved symbol fail here with a message instead of at its first use;
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded later.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = why ? why : "unknown dlopen error";
    }
    return lib;
}

// Null means either no library or no such symbol.
void* FindSymbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void CloseLibrary(void* library) {
    if (library) dlclose(library);
}

// The final 1 replaces a value that is already set.
bool SetEnvironment(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

// The pointer refers to the environment itself, so copy the text if the variable may be changed
// later.
const char* GetEnvironment(const char* name) { return std::getenv(name); }

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

long long GeneratedCode() {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return 0;
    char line[512];
    bool code = false;
    long long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long from = 0, to = 0;
        char perms[8] = {}, path[256] = {};
        // A mapping's header: "from-to perms offset dev inode [path]".
        if (std::sscanf(line, "%llx-%llx %7s %*s %*s %*s %255s", &from, &to, perms, path) >= 3 &&
            std::strchr(line, '-') < std::strchr(line, ' ')) {
            code = std::strchr(perms, 'x') != nullptr && std::strchr(perms, 'w') == nullptr && path[0] == '\0';
            continue;
        }
        long long rss = 0;
        if (code && std::sscanf(line, "Rss: %lld kB", &rss) == 1) kb += rss;
    }
    std::fclose(f);
    return kb * 1024;
}

}  // namespace platform
}  // namespace vyrhost
