#if !defined(_WIN32)
#include "platform/os/Platform.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vyr::os {

namespace {
typedef void* (*GetCurrentContextFn)();

// GLX is looked up at run time so the plugin does not need libGL's GLX part
// when a host renders through EGL only.
GetCurrentContextFn GlxGetCurrentContext() {
    static GetCurrentContextFn fn = reinterpret_cast<GetCurrentContextFn>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    return fn;
}
}  // namespace

void* CurrentGlContext() {
    EGLContext egl = eglGetCurrentContext();
    if (egl != EGL_NO_CONTEXT) return egl;
    if (GetCurrentContextFn glx = GlxGetCurrentContext()) return glx();
    return nullptr;
}

void DebugOutput(const char*) {}

bool HasEnv(const char* name) { return std::getenv(name) != nullptr; }

bool EnvSwitchOn(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

namespace {
std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Paths are joined with '/' later, so a trailing one would double up.
std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// The desktop keeps the documents folder in user-dirs.dirs as a line
// XDG_DOCUMENTS_DIR="$HOME/..." (or an absolute path); a value of "$HOME/"
// alone means the user switched the folder off.
std::string UserDirsDocuments() {
    const std::string home = WithoutTrailingSlashes(EnvOrEmpty("HOME"));
    std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty()) return std::string();
        config = home + "/.config";
    }
    std::ifstream file(WithoutTrailingSlashes(config) + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t close = line.find('"', key.size());
        if (close == std::string::npos) return std::string();
        std::string value = line.substr(key.size(), close - key.size());
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) return std::string();
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            return std::string();
        }
        value = WithoutTrailingSlashes(value);
        return value == home ? std::string() : value;
    }
    return std::string();
}
}  // namespace

std::string ShellDocumentsFolder() {
    const std::string fromEnv = WithoutTrailingSlashes(EnvOrEmpty("XDG_DOCUMENTS_DIR"));
    if (!fromEnv.empty()) return fromEnv;
    return UserDirsDocuments();
}

std::vector<std::string> EnvironmentDocumentsFolders() {
    std::vector<std::string> folders;
    // An empty HOME names no folder (it would turn into "/Documents").
    const std::string home = EnvOrEmpty("HOME");
    if (!home.empty()) folders.push_back(WithoutTrailingSlashes(home) + "/Documents");
    return folders;
}

bool FileExists(const std::string& utf8Path) {
    struct stat st;
    return ::stat(utf8Path.c_str(), &st) == 0;
}

}  // namespace vyr::os
#endif
