#include "platform/gl/ProgramRegistry.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/os/Platform.h"

namespace vyr::gl {

namespace {

struct Entry {
    void* context;
    ProgramSources sources;
    GLuint program;
    int uses;
    std::shared_ptr<UniformValues> values;
};

// The only lock of the plugin: instances may be created from several host
// threads, each with its own context. It is held while the list is searched or
// changed, never while compiling.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::vector<Entry>& Registry() {
    static std::vector<Entry> entries;
    return entries;
}

bool SameSources(const ProgramSources& a, const ProgramSources& b) {
    return a.vertex == b.vertex && a.geometry == b.geometry && a.fragment == b.fragment && a.varyings == b.varyings;
}

void Report(const char* prefix, const std::string& log) {
    std::string message = std::string(prefix) + log;
    os::DebugOutput(message.c_str());
    os::DebugOutput("\n");
    std::fputs(message.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

GLuint CompileStage(GLenum stage, const std::string& text, const char* errorPrefix) {
    GLuint shader = glCreateShader(stage);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? size_t(length) : 1, '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, &log[0]);
    log.resize(std::char_traits<char>::length(log.c_str()));
    Report(errorPrefix, log);
    glDeleteShader(shader);
    return 0;
}

GLuint Build(const ProgramSources& s) {
    GLuint vs = CompileStage(GL_VERTEX_SHADER, s.vertex, "Vertex Shader error: ");
    if (!vs) return 0;
    GLuint gs = 0;
    if (!s.geometry.empty()) {
        gs = CompileStage(GL_GEOMETRY_SHADER, s.geometry, "Geometry Shader error: ");
        if (!gs) {
            glDeleteShader(vs);
            return 0;
        }
    }
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, s.fragment, "Fragment Shader error: ");
    if (!fs) {
        glDeleteShader(vs);
        if (gs) glDeleteShader(gs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    if (gs) glAttachShader(program, gs);
    glAttachShader(program, fs);
    if (!s.varyings.empty()) {
        std::vector<std::string> names;
        size_t start = 0;
        while (start <= s.varyings.size()) {
            size_t end = s.varyings.find('\n', start);
            if (end == std::string::npos) end = s.varyings.size();
            if (end > start) names.push_back(s.varyings.substr(start, end - start));
            start = end + 1;
        }
        std::vector<const char*> ptrs;
        for (auto& n : names) ptrs.push_back(n.c_str());
        glTransformFeedbackVaryings(program, GLsizei(ptrs.size()), ptrs.data(), GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDeleteShader(vs);
    if (gs) {
        glDetachShader(program, gs);
        glDeleteShader(gs);
    }
    glDetachShader(program, fs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {0};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        Report("Fragment Shader error: ", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

GLuint AcquireProgram(const ProgramSources& sources) { return AcquireSharedProgram(sources).program; }

SharedProgram AcquireSharedProgram(const ProgramSources& sources) {
    void* context = os::CurrentGlContext();
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        for (Entry& e : Registry()) {
            if (e.context == context && SameSources(e.sources, sources) && glIsProgram(e.program)) {
                ++e.uses;
                return {e.program, e.values};
            }
        }
    }
    GLuint program = Build(sources);
    if (!program) return {};
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& entries = Registry();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // An entry whose program object died with a lost context is replaced.
        if (it->context == context && SameSources(it->sources, sources)) {
            entries.erase(it);
            break;
        }
    }
    auto values = std::make_shared<UniformValues>();
    entries.push_back(Entry{context, sources, program, 1, values});
    return {program, values};
}

void ReleaseProgram(GLuint program) {
    if (!program) return;
    void* context = os::CurrentGlContext();
    bool remove = false;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto& entries = Registry();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->context == context && it->program == program) {
                if (--it->uses <= 0) {
                    entries.erase(it);
                    remove = true;
                }
                break;
            }
        }
    }
    if (remove) glDeleteProgram(program);
}

std::size_t RegisteredProgramCount() {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry().size();
}

}  // namespace vyr::gl
