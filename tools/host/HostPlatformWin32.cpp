// Windows side of HostPlatform.h: WGL on a hidden window (Windows has no
// context without one) and LoadLibrary.
#include "tools/host/HostPlatform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vyrhost {
namespace platform {
namespace {

// WGL_ARB_create_context and WGL_ARB_create_context_profile: the only way to
// ask for a core profile of a given version.
const int kWglContextMajorVersion = 0x2091;
const int kWglContextMinorVersion = 0x2092;
const int kWglContextProfileMask = 0x9126;
const int kWglContextCoreProfileBit = 0x0001;
typedef HGLRC(WINAPI* CreateContextAttribsFn)(HDC, HGLRC, const int*);

const wchar_t kWindowClass[] = L"VyrHeadlessHostWindow";

// Every context draws through one hidden window's device context (all share
// its pixel format, so any of them can be made current on it). The window
// lives as long as some context does, counted like the EGL display on Linux.
std::mutex g_windowMutex;
HWND g_window = nullptr;
HDC g_dc = nullptr;
int g_liveContexts = 0;
CreateContextAttribsFn g_createContextAttribs = nullptr;

std::string LastErrorText(const char* what) {
    const DWORD code = GetLastError();
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = std::string(what) + " (error " + std::to_string(code);
    if (text) {
        std::string t(text);
        LocalFree(text);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
        if (!t.empty()) message += ": " + t;
    }
    return message + ")";
}

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
    return out;
}

// Called with g_windowMutex held.
void ReleaseWindow() {
    if (g_liveContexts > 0 && --g_liveContexts > 0) return;
    if (g_window) {
        if (g_dc) ReleaseDC(g_window, g_dc);
        DestroyWindow(g_window);
    }
    g_window = nullptr;
    g_dc = nullptr;
}

// Called with g_windowMutex held. Creates the window on first use, sets its
// pixel format and, through a throwaway legacy context, fetches
// wglCreateContextAttribsARB (WGL hands out extension entry points only while
// some context is current).
HDC AcquireWindow(std::string& error) {
    if (g_dc) {
        ++g_liveContexts;
        return g_dc;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error = LastErrorText("cannot register the window class");
        return nullptr;
    }
    // Never shown: it only carries the pixel format the contexts render with.
    g_window = CreateWindowExW(0, kWindowClass, L"Vyr headless host", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS |
                               WS_CLIPCHILDREN, 0, 0, 64, 64, nullptr, nullptr, instance, nullptr);
    if (!g_window) {
        error = LastErrorText("cannot create the hidden window for OpenGL");
        return nullptr;
    }
    g_dc = GetDC(g_window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = g_dc ? ChoosePixelFormat(g_dc, &pfd) : 0;
    if (format == 0 || !SetPixelFormat(g_dc, format, &pfd)) {
        error = LastErrorText("no OpenGL pixel format for the hidden window");
        g_liveContexts = 1;
        ReleaseWindow();
        return nullptr;
    }
    if (!g_createContextAttribs) {
        HGLRC legacy = wglCreateContext(g_dc);
        if (legacy && wglMakeCurrent(g_dc, legacy)) {
            g_createContextAttribs =
                reinterpret_cast<CreateContextAttribsFn>(reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
            wglMakeCurrent(nullptr, nullptr);
        }
        if (legacy) wglDeleteContext(legacy);
        if (!g_createContextAttribs) {
            error = "the OpenGL driver offers no wglCreateContextAttribsARB, so no core profile";
            g_liveContexts = 1;
            ReleaseWindow();
            return nullptr;
        }
    }
    g_liveContexts = 1;
    return g_dc;
}

}  // namespace

bool CreateGlContext(int major, int minor, NativeContext& out, std::string& error) {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    HDC dc = AcquireWindow(error);
    if (!dc) return false;
    const int attrs[] = {kWglContextMajorVersion, major, kWglContextMinorVersion, minor,
                         kWglContextProfileMask, kWglContextCoreProfileBit, 0};
    HGLRC ctx = g_createContextAttribs(dc, nullptr, attrs);
    if (!ctx) {
        error = LastErrorText(("cannot create an OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                               " core context").c_str());
        ReleaseWindow();
        return false;
    }
    if (!wglMakeCurrent(dc, ctx)) {
        error = LastErrorText("cannot make the OpenGL context current");
        wglDeleteContext(ctx);
        ReleaseWindow();
        return false;
    }
    out.display = dc;
    out.context = ctx;
    return true;
}

bool MakeGlContextCurrent(const NativeContext& ctx) {
    if (!ctx.context) return false;
    return wglMakeCurrent(static_cast<HDC>(ctx.display), static_cast<HGLRC>(ctx.context)) == TRUE;
}

void DestroyGlContext(NativeContext& ctx) {
    if (!ctx.context) return;
    std::lock_guard<std::mutex> lock(g_windowMutex);
    if (wglGetCurrentContext() == static_cast<HGLRC>(ctx.context)) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(static_cast<HGLRC>(ctx.context));
    ctx.context = nullptr;
    ctx.display = nullptr;
    ReleaseWindow();
}

bool HasCurrentGlContext() { return wglGetCurrentContext() != nullptr; }

void* OpenLibrary(const std::string& path, std::string& error) {
    // LoadLibrary wants backslashes; build systems hand out forward slashes.
    std::wstring wide = Widen(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    // Dependencies of the library are looked up next to it first, as a host
    // loading a plugin from its folder does.
    const bool hasFolder = wide.find(L'\\') != std::wstring::npos;
    HMODULE lib = LoadLibraryExW(wide.c_str(), nullptr, hasFolder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    if (!lib) error = LastErrorText("LoadLibrary failed");
    return lib;
}

void* FindSymbol(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

bool SetEnvironment(const char* name, const char* value) {
    // The process environment (what a plugin reads through
    // GetEnvironmentVariable) and the C runtime's copy (what GetEnvironment
    // reads) are separate; keep both. The runtime cannot hold an empty value
    // and removes the variable instead, which reads back as unset, as empty does.
    const bool os = SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str()) != 0;
    return _putenv_s(name, value) == 0 && os;
}

const char* GetEnvironment(const char* name) { return std::getenv(name); }

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

long long GeneratedCode() { return -1; }

}  // namespace platform
}  // namespace vyrhost
