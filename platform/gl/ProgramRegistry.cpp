#include "platform/gl/ProgramRegistry.h"

#include <algorithm>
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
    ProgramStatus status;
    // The stages, kept until the program is complete so that their logs can
    // be read when it failed (0 for a stage the program has not).
    GLuint vertex, geometry, fragment;
    int hold;  // polls still answered "building" (test seam)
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

bool g_ignoreParallel = false;
std::function<int(const ProgramSources&)> g_holdPolls;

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

bool Offered() {
    return !g_ignoreParallel && (GLEW_KHR_parallel_shader_compile || GLEW_ARB_parallel_shader_compile);
}

GLuint IssueStage(GLenum stage, const std::string& text) {
    GLuint shader = glCreateShader(stage);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    return shader;
}

// Compile and link issued, nothing asked of the driver yet.
Entry Issue(const ProgramSources& s) {
    Entry e{};
    e.status = ProgramStatus::kBuilding;
    e.vertex = IssueStage(GL_VERTEX_SHADER, s.vertex);
    if (!s.geometry.empty()) e.geometry = IssueStage(GL_GEOMETRY_SHADER, s.geometry);
    e.fragment = IssueStage(GL_FRAGMENT_SHADER, s.fragment);
    e.program = glCreateProgram();
    if (!e.program) return e;
    glAttachShader(e.program, e.vertex);
    if (e.geometry) glAttachShader(e.program, e.geometry);
    glAttachShader(e.program, e.fragment);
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
        glTransformFeedbackVaryings(e.program, GLsizei(ptrs.size()), ptrs.data(), GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(e.program);
    return e;
}

// Writes the log of a stage that did not compile; true when it compiled.
bool StageCompiled(GLuint shader, const char* errorPrefix) {
    if (!shader) return true;
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? size_t(length) : 1, '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, &log[0]);
    log.resize(std::char_traits<char>::length(log.c_str()));
    Report(errorPrefix, log);
    return false;
}

// Asks the driver for the outcome (blocking until it has one), reports a
// failure and lets the stages go. The program object itself lives on until
// its last user releases it.
ProgramStatus Finish(GLuint program, GLuint vertex, GLuint geometry, GLuint fragment) {
    bool ok = StageCompiled(vertex, "Vertex Shader error: ") && StageCompiled(geometry, "Geometry Shader error: ") &&
              StageCompiled(fragment, "Fragment Shader error: ");
    if (ok) {
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            char log[1024] = {0};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            Report("Fragment Shader error: ", log);
            ok = false;
        }
    }
    for (GLuint shader : {vertex, geometry, fragment}) {
        if (!shader) continue;
        glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    return ok ? ProgramStatus::kReady : ProgramStatus::kFailed;
}

Entry* Find(void* context, GLuint program) {
    for (Entry& e : Registry())
        if (e.context == context && e.program == program) return &e;
    return nullptr;
}

// Completes the entry of program if it is still building; block: wait for
// the driver, otherwise only when it says the build is complete.
ProgramStatus Advance(GLuint program, bool block) {
    if (!program) return ProgramStatus::kFailed;
    void* context = os::CurrentGlContext();
    GLuint vertex = 0, geometry = 0, fragment = 0;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        Entry* e = Find(context, program);
        if (!e) return ProgramStatus::kFailed;
        if (e->status != ProgramStatus::kBuilding) return e->status;
        if (!block && e->hold > 0) {
            --e->hold;
            return ProgramStatus::kBuilding;
        }
        vertex = e->vertex;
        geometry = e->geometry;
        fragment = e->fragment;
        // Taken by this caller: another one finds no stages left to finish.
        e->vertex = e->geometry = e->fragment = 0;
        if (!vertex && !fragment) return ProgramStatus::kBuilding;
    }
    if (!block && Offered()) {
        GLint done = GL_FALSE;
        glGetProgramiv(program, GL_COMPLETION_STATUS_KHR, &done);
        if (done != GL_TRUE) {
            std::lock_guard<std::mutex> lock(RegistryMutex());
            if (Entry* e = Find(context, program)) {
                e->vertex = vertex;
                e->geometry = geometry;
                e->fragment = fragment;
            }
            return ProgramStatus::kBuilding;
        }
    }
    const ProgramStatus status = Finish(program, vertex, geometry, fragment);
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (Entry* e = Find(context, program)) e->status = status;
    return status;
}

}  // namespace

SharedProgram StartSharedProgram(const ProgramSources& sources) {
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
    Entry built = Issue(sources);
    if (!built.program) {
        for (GLuint shader : {built.vertex, built.geometry, built.fragment})
            if (shader) glDeleteShader(shader);
        return {};
    }
    built.context = context;
    built.sources = sources;
    built.uses = 1;
    built.values = std::make_shared<UniformValues>();
    built.hold = g_holdPolls ? std::max(0, g_holdPolls(sources)) : 0;
    const GLuint program = built.program;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto& entries = Registry();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            // An entry whose program object died with a lost context is replaced.
            if (it->context == context && SameSources(it->sources, sources)) {
                entries.erase(it);
                break;
            }
        }
        entries.push_back(built);
    }
    // Without background compilation the driver has done the work by now:
    // the outcome is known at once, as before the build was split.
    if (!Offered()) Advance(program, true);
    return {program, built.values};
}

ProgramStatus PollProgram(GLuint program) { return Advance(program, false); }

ProgramStatus WaitProgram(GLuint program) { return Advance(program, true); }

bool ParallelCompileInUse() { return Offered(); }

ParallelCompileScope::ParallelCompileScope() {
    if (!Offered()) return;
    GLint threads = 0;
    glGetIntegerv(GL_MAX_SHADER_COMPILER_THREADS_KHR, &threads);
    if (threads != 0) return;  // on already: the driver's own choice or the host's
    if (GLEW_KHR_parallel_shader_compile)
        glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
    else
        glMaxShaderCompilerThreadsARB(0xFFFFFFFFu);
    restore_ = true;
}

ParallelCompileScope::~ParallelCompileScope() {
    if (!restore_) return;
    if (GLEW_KHR_parallel_shader_compile)
        glMaxShaderCompilerThreadsKHR(0);
    else
        glMaxShaderCompilerThreadsARB(0);
}

void IgnoreParallelCompileForTesting(bool ignore) { g_ignoreParallel = ignore; }
void HoldProgramsForTesting(int polls) {
    if (polls > 0)
        g_holdPolls = [polls](const ProgramSources&) { return polls; };
    else
        g_holdPolls = nullptr;
}
void HoldProgramsForTesting(std::function<int(const ProgramSources&)> pollsFor) { g_holdPolls = std::move(pollsFor); }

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

std::vector<ProgramSources> RegisteredSourcesForTesting() {
    void* context = os::CurrentGlContext();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    std::vector<ProgramSources> out;
    for (const Entry& e : Registry())
        if (e.context == context) out.push_back(e.sources);
    return out;
}

}  // namespace vyr::gl
