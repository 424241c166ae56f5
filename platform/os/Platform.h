// The few operating-system services the plugin needs, behind one small
// interface so that each platform supplies its own (Linux here, Windows later).
#pragma once

#include <string>
#include <vector>

namespace vyr::os {

// Handle of the OpenGL rendering context current on this thread (WGL on
// Windows; EGL, else GLX, on Linux), or nullptr when none is current. Used as
// the key under which GL objects may be shared between plugin instances.
void* CurrentGlContext();

// Writes text to the debugger's output (OutputDebugStringA on Windows; Linux
// has no equivalent, so there it goes nowhere).
void DebugOutput(const char* text);

// True when the environment variable exists, whatever its value (also empty).
bool HasEnv(const char* name);
// True when the environment variable is set to anything but "" or "0": the
// switches that turn a behaviour off or on for diagnosis.
bool EnvSwitchOn(const char* name);

// What separates folder names in a path on this system.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The user's documents folder as the desktop names it (SHGetFolderPathW on
// Windows; XDG_DOCUMENTS_DIR, else the user-dirs file, on Linux), in UTF-8 as
// the system gives it (normally without a trailing separator), or "" when the
// desktop names none. Asks the system every time; callers cache it.
std::string ShellDocumentsFolder();

// Documents folders derived from the environment, in the order worth trying
// after ShellDocumentsFolder (OneDrive, USERPROFILE, PUBLIC on Windows; HOME on
// Linux), each without a trailing separator. Duplicates are kept.
std::vector<std::string> EnvironmentDocumentsFolders();

// True when a file-status query of the path (UTF-8) succeeds.
bool FileExists(const std::string& utf8Path);

#if defined(_WIN32)
// UTF-8 to UTF-16 for the wide file calls: strict UTF-8 first, the system ANSI
// code page when that fails (text that came from narrow Windows calls); ""
// gives "".
std::wstring Utf8ToWide(const std::string& utf8);
#endif

}  // namespace vyr::os
