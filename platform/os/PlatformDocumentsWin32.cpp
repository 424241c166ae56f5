// Windows side of the documents-folder and file-existence services of
// Platform.h. Paths travel through the plugin as UTF-8 and reach the file
// system through the wide calls, so folders with non-ASCII names work.
#if defined(_WIN32)
#include "platform/os/Platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <wchar.h>

namespace vyr::os {

namespace {

std::string WideToUtf8(const wchar_t* wide) {
    if (!wide || !*wide) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &out[0], n, nullptr, nullptr);
    out.resize(size_t(n - 1));  // drop the terminator the call counted
    return out;
}

std::wstring ConvertToWide(UINT codePage, DWORD flags, const std::string& text) {
    const int n = MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(size_t(n), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), &out[0], n) != n) return std::wstring();
    return out;
}

// Environment values are read from the process environment itself, wide, so
// that a value the host set after the C runtime took its copy still counts and
// a user name outside the ANSI code page survives; "set" includes set to an
// empty value.
bool WideEnv(const wchar_t* name, std::string& value) {
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        value.clear();
        return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    }
    std::wstring wide(size_t(size), L'\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name, &wide[0], size);
    if (length >= size) return false;  // grew between the two calls: leave it out
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    wide.resize(size_t(length));
    value = WideToUtf8(wide.c_str());
    return true;
}

typedef HRESULT(WINAPI* SHGetFolderPathWFn)(HWND, int, HANDLE, DWORD, LPWSTR);

}  // namespace

std::wstring Utf8ToWide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    std::wstring wide = ConvertToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    if (wide.empty()) wide = ConvertToWide(CP_ACP, 0, utf8);
    return wide;
}

std::string ShellDocumentsFolder() {
    // shell32 is loaded on demand so that the plugin does not pull it (and its
    // dependencies) into every host process that only enumerates plugins.
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell) return std::string();
    std::string result;
    SHGetFolderPathWFn getFolderPath =
        reinterpret_cast<SHGetFolderPathWFn>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
    if (getFolderPath) {
        const int kCsidlPersonal = 5;      // the user's documents
        const DWORD kTypeCurrent = 0;      // where it is now, not the default
        wchar_t path[260] = {};            // MAX_PATH, the size the call expects
        if (SUCCEEDED(getFolderPath(nullptr, kCsidlPersonal, nullptr, kTypeCurrent, path))) {
            path[259] = L'\0';
            result = WideToUtf8(path);
        }
    }
    FreeLibrary(shell);
    return result;
}

std::vector<std::string> EnvironmentDocumentsFolders() {
    std::vector<std::string> folders;
    const wchar_t* const names[] = {L"OneDrive", L"USERPROFILE", L"PUBLIC"};
    for (const wchar_t* name : names) {
        std::string value;
        if (WideEnv(name, value)) folders.push_back(value + "\\Documents");
    }
    return folders;
}

bool FileExists(const std::string& utf8Path) {
    struct _stat64 st;
    return _wstat64(Utf8ToWide(utf8Path).c_str(), &st) == 0;
}

}  // namespace vyr::os
#endif
