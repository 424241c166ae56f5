// Windows side of the context key, the debugger output and the environment
// query of Platform.h (the documents folder and file paths live in
// PlatformDocumentsWin32.cpp).
#if defined(_WIN32)
#include "platform/os/Platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vyr::os {

void* CurrentGlContext() { return wglGetCurrentContext(); }

void DebugOutput(const char* text) {
    if (text) OutputDebugStringA(text);
}

bool HasEnv(const char* name) {
    if (!name || !*name) return false;
    // The process environment itself, not the C runtime's copy of it: a host
    // (or a DLL with its own runtime) may have set the variable after the
    // runtime took its copy. Names are ASCII; widen them byte by byte.
    std::wstring wide;
    for (const char* p = name; *p; ++p) wide.push_back(wchar_t(static_cast<unsigned char>(*p)));
    SetLastError(ERROR_SUCCESS);
    // With no buffer the call answers the size the value needs (at least 1 for
    // the terminator, so an empty value counts as set), or 0 when it is unset.
    if (GetEnvironmentVariableW(wide.c_str(), nullptr, 0) != 0) return true;
    return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

bool EnvSwitchOn(const char* name) {
    if (!name || !*name) return false;
    std::wstring wide;
    for (const char* p = name; *p; ++p) wide.push_back(wchar_t(static_cast<unsigned char>(*p)));
    wchar_t value[4] = {0};
    const DWORD length = GetEnvironmentVariableW(wide.c_str(), value, 4);
    if (length == 0) return false;                      // unset or empty
    if (length >= 4) return true;                       // longer than "0"
    return !(length == 1 && value[0] == L'0');
}

}  // namespace vyr::os
#endif
