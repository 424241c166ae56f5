// The OpenGL counting layer. The plugin reaches OpenGL two ways, and both are
// counted:
//  - entry points beyond 1.1 through GLEW's global function pointers in the
//    shared libGLEW: after glewInit each pointer the plugin imports is swapped
//    for a trampoline that counts and jumps on;
//  - OpenGL 1.1 functions it imports straight from libOpenGL: this program
//    defines them itself and exports them (it is linked with -rdynamic), so the
//    dynamic linker binds the dlopen'ed plugin to these, which count and call
//    the next definition (libOpenGL's) found with dlsym(RTLD_NEXT).
// The list of entries comes from the built plugin's own import table
// (PluginGlImports.h, generated at build time).
#include <GL/glew.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/Counting.h"
#include "bench/CountingInternal.h"

namespace vyrbench {

// Read by the allocation layer too, through CountingInternal.h. Being thread_local, it starts
// closed on each new thread, so a thread that never calls SetGate adds nothing to the tallies.
thread_local int t_gate = kGateOff;

namespace {
// Scenes: runs of draws and clears into one framebuffer. llvmpipe bins each
// such run and wakes every rasterizer thread for it; a GPU drains and sets up
// per dependent pass. The draw framebuffer is followed through every bind
// (the host's too, gate or not); a counted draw or clear into another one
// than the last starts a scene. Opening the gate starts afresh.
GLuint g_drawFbo = 0;
constexpr GLuint kNoScene = ~GLuint(0);
GLuint g_sceneFbo = kNoScene;
uint64_t g_scenes = 0;

template <typename Target, typename Fbo>
void OnBindFramebuffer(Target target, Fbo fbo) {
    if (GLenum(target) == GL_FRAMEBUFFER || GLenum(target) == GL_DRAW_FRAMEBUFFER) g_drawFbo = GLuint(fbo);
}
void OnDrawOrClear() {
    if (g_sceneFbo == g_drawFbo) return;
    g_sceneFbo = g_drawFbo;
    ++g_scenes;
}
}  // namespace

void SetGate(Gate gate) {
    if (gate != kGateOff && t_gate == kGateOff) g_sceneFbo = kNoScene;
    t_gate = gate;
}

namespace {

// How a call matters beyond being counted.
enum class Kind {
    Plain,
    Lookup,       // uniform or attribute location by name
    StateQuery,   // glGet*/glIs*: answered at once, but a round trip on threaded drivers
    QueryObject,  // glGetQueryObject*: waits when it asks for GL_QUERY_RESULT
    Wait,         // waits until the GPU has finished the work before it
};

// Calls the pass-timer capture and the draw profiler below need to see.
enum class Watch { None, GenQueries, QueryResult64, UseProgram, ClearBuffer, Draw, BindFramebuffer, Blit };
constexpr Watch WatchOf(std::string_view n) {
    if (n == "GenQueries") return Watch::GenQueries;
    if (n == "BindFramebuffer") return Watch::BindFramebuffer;
    if (n == "BlitFramebuffer") return Watch::Blit;
    if (n.substr(0, 10) == "DrawArrays" || n.substr(0, 12) == "DrawElements") return Watch::Draw;
    if (n == "GetQueryObjectui64v") return Watch::QueryResult64;
    if (n == "UseProgram") return Watch::UseProgram;
    if (n.substr(0, 11) == "ClearBuffer") return Watch::ClearBuffer;
    return Watch::None;
}

// Names without the "gl" prefix.
constexpr Kind KindOf(std::string_view n) {
    // The order of the tests matters: these names, the query-object ones and several of the
    // waiting ones also begin with "Get", and would end up as StateQuery if the general prefix
    // test came first.
    if (n == "GetUniformLocation" || n == "GetAttribLocation" || n == "GetUniformBlockIndex" ||
        n == "GetFragDataLocation" || n == "GetUniformIndices")
        return Kind::Lookup;
    // Whether such a call waits depends on its arguments, so the name alone cannot settle it; the
    // trampoline looks at the second argument and GlCounts sorts out the rest.
    if (n.substr(0, 14) == "GetQueryObject") return Kind::QueryObject;
    if (n == "Finish" || n == "ReadPixels" || n == "GetTexImage" || n == "GetCompressedTexImage" ||
        n == "GetnTexImage" || n == "ClientWaitSync" || n == "GetBufferSubData" || n == "MapBuffer" ||
        n == "MapBufferRange" || n == "GetSynciv")
        return Kind::Wait;
    // What is left of the "Get" and "Is" names: "GetIntegerv" and "IsEnabled" land here, while
    // "GetTexImage" has already left as Wait.
    if (n.substr(0, 3) == "Get" || n.substr(0, 2) == "Is") return Kind::StateQuery;
    return Kind::Plain;
}

// ---------------------------------------------------------------------------
// The entries: GLEW pointers first, then the OpenGL 1.1 functions.

// Every OpenGL 1.1 function a core profile still has. X(return, name, params, args)
#define VYR_GL11_FUNCTIONS(X)                                                                                    \
    X(void, glBindTexture, (GLenum a, GLuint b), (a, b))                                                         \
    X(void, glBlendFunc, (GLenum a, GLenum b), (a, b))                                                           \
    X(void, glClear, (GLbitfield a), (a))                                                                        \
    X(void, glClearColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                            \
    X(void, glClearDepth, (GLclampd a), (a))                                                                     \
    X(void, glClearStencil, (GLint a), (a))                                                                      \
    X(void, glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d))                     \
    X(void, glCopyTexImage1D, (GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLint g),               \
      (a, b, c, d, e, f, g))                                                                                     \
    X(void, glCopyTexImage2D, (GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLsizei g, GLint h),    \
      (a, b, c, d, e, f, g, h))                                                                                  \
    X(void, glCopyTexSubImage1D, (GLenum a, GLint b, GLint c, GLint d, GLint e, GLsizei f), (a, b, c, d, e, f))  \
    X(void, glCopyTexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h),  \
      (a, b, c, d, e, f, g, h))                                                                                  \
    X(void, glCullFace, (GLenum a), (a))                                                                         \
    X(void, glDeleteTextures, (GLsizei a, const GLuint* b), (a, b))                                              \
    X(void, glDepthFunc, (GLenum a), (a))                                                                        \
    X(void, glDepthMask, (GLboolean a), (a))                                                                     \
    X(void, glDepthRange, (GLclampd a, GLclampd b), (a, b))                                                      \
    X(void, glDisable, (GLenum a), (a))                                                                          \
    X(void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))                                             \
    X(void, glDrawBuffer, (GLenum a), (a))                                                                       \
    X(void, glDrawElements, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d))                        \
    X(void, glEnable, (GLenum a), (a))                                                                           \
    X(void, glFinish, (void), ())                                                                                \
    X(void, glFlush, (void), ())                                                                                 \
    X(void, glFrontFace, (GLenum a), (a))                                                                        \
    X(void, glGenTextures, (GLsizei a, GLuint* b), (a, b))                                                       \
    X(void, glGetBooleanv, (GLenum a, GLboolean* b), (a, b))                                                     \
    X(void, glGetDoublev, (GLenum a, GLdouble* b), (a, b))                                                       \
    X(GLenum, glGetError, (void), ())                                                                            \
    X(void, glGetFloatv, (GLenum a, GLfloat* b), (a, b))                                                         \
    X(void, glGetIntegerv, (GLenum a, GLint* b), (a, b))                                                         \
    X(void, glGetPointerv, (GLenum a, void** b), (a, b))                                                         \
    X(const GLubyte*, glGetString, (GLenum a), (a))                                                              \
    X(void, glGetTexImage, (GLenum a, GLint b, GLenum c, GLenum d, void* e), (a, b, c, d, e))                    \
    X(void, glGetTexLevelParameterfv, (GLenum a, GLint b, GLenum c, GLfloat* d), (a, b, c, d))                   \
    X(void, glGetTexLevelParameteriv, (GLenum a, GLint b, GLenum c, GLint* d), (a, b, c, d))                     \
    X(void, glGetTexParameterfv, (GLenum a, GLenum b, GLfloat* c), (a, b, c))                                    \
    X(void, glGetTexParameteriv, (GLenum a, GLenum b, GLint* c), (a, b, c))                                      \
    X(void, glHint, (GLenum a, GLenum b), (a, b))                                                                \
    X(GLboolean, glIsEnabled, (GLenum a), (a))                                                                   \
    X(GLboolean, glIsTexture, (GLuint a), (a))                                                                   \
    X(void, glLineWidth, (GLfloat a), (a))                                                                       \
    X(void, glLogicOp, (GLenum a), (a))                                                                          \
    X(void, glPixelStoref, (GLenum a, GLfloat b), (a, b))                                                        \
    X(void, glPixelStorei, (GLenum a, GLint b), (a, b))                                                          \
    X(void, glPointSize, (GLfloat a), (a))                                                                       \
    X(void, glPolygonMode, (GLenum a, GLenum b), (a, b))                                                         \
    X(void, glPolygonOffset, (GLfloat a, GLfloat b), (a, b))                                                     \
    X(void, glReadBuffer, (GLenum a), (a))                                                                       \
    X(void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void* g),                 \
      (a, b, c, d, e, f, g))                                                                                     \
    X(void, glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                                   \
    X(void, glStencilFunc, (GLenum a, GLint b, GLuint c), (a, b, c))                                             \
    X(void, glStencilMask, (GLuint a), (a))                                                                      \
    X(void, glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))                                              \
    X(void, glTexImage1D, (GLenum a, GLint b, GLint c, GLsizei d, GLint e, GLenum f, GLenum g, const void* h),   \
      (a, b, c, d, e, f, g, h))                                                                                  \
    X(void, glTexImage2D,                                                                                        \
      (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void* i),            \
      (a, b, c, d, e, f, g, h, i))                                                                               \
    X(void, glTexParameterf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                                         \
    X(void, glTexParameterfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                                 \
    X(void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))                                           \
    X(void, glTexParameteriv, (GLenum a, GLenum b, const GLint* c), (a, b, c))                                   \
    X(void, glTexSubImage1D, (GLenum a, GLint b, GLint c, GLsizei d, GLenum e, GLenum f, const void* g),         \
      (a, b, c, d, e, f, g))                                                                                     \
    X(void, glTexSubImage2D,                                                                                     \
      (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h, const void* i),            \
      (a, b, c, d, e, f, g, h, i))                                                                               \
    X(void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))

// The import header is a list of macro calls, included again for each table with other macro
// bodies. Here a GLEW import becomes an index and a 1.1 import expands to nothing. The tables
// below rely on the header giving the same order each time.
enum GlewId : size_t {
#define VYR_GLEW_ENTRY(n) kGlew_##n,
#define VYR_GL11_ENTRY(n)
#include "PluginGlImports.h"
#undef VYR_GLEW_ENTRY
#undef VYR_GL11_ENTRY
    kGlewCount
};

// Numbered from 0 in list order. The index in the shared tables is kGlewCount plus this value.
enum Gl11Id : size_t {
#define X(ret, name, params, args) k11_##name,
    VYR_GL11_FUNCTIONS(X)
#undef X
        kGl11Count
};

// An OpenGL 1.1 function the plugin imports but the list above lacks would
// go uncounted; this stops the build instead.
#define VYR_GLEW_ENTRY(n)
// A name missing from the list has no k11_ enumerator, so this line does not compile for it.
#define VYR_GL11_ENTRY(n) static_assert(k11_##n < kGl11Count, "add " #n " to VYR_GL11_FUNCTIONS");
#include "PluginGlImports.h"
#undef VYR_GLEW_ENTRY
#undef VYR_GL11_ENTRY

// One index space for both kinds. With 40 GLEW imports, for example, glBindTexture (k11 value 0)
// sits at 40 and glBlendFunc at 41. kNames, kKinds and g_calls are laid out this way.
constexpr size_t kEntryCount = kGlewCount + kGl11Count;

// Must list GLEW imports first and the 1.1 functions after them, in the order of the enums, or
// counts would be reported under the wrong names.
const char* const kNames[kEntryCount] = {
#define VYR_GLEW_ENTRY(n) "gl" #n,
#define VYR_GL11_ENTRY(n)
#include "PluginGlImports.h"
#undef VYR_GLEW_ENTRY
#undef VYR_GL11_ENTRY
#define X(ret, name, params, args) #name,
    VYR_GL11_FUNCTIONS(X)
#undef X
};

// KindOf wants names without "gl". The import header gives GLEW names that way; the 1.1 names lose
// two characters here, so "glReadPixels" is looked up as "ReadPixels" and becomes Wait.
constexpr Kind kKinds[kEntryCount] = {
#define VYR_GLEW_ENTRY(n) KindOf(#n),
#define VYR_GL11_ENTRY(n)
#include "PluginGlImports.h"
#undef VYR_GLEW_ENTRY
#undef VYR_GL11_ENTRY
#define X(ret, name, params, args) KindOf(std::string_view(#name).substr(2)),
    VYR_GL11_FUNCTIONS(X)
#undef X
};

// Covers GLEW entries only; the 1.1 interposers use IsProfiledCall instead. The extra None at the
// end keeps the array from having zero length when the plugin imports nothing through GLEW.
constexpr Watch kWatches[kGlewCount + 1] = {
#define VYR_GLEW_ENTRY(n) WatchOf(#n),
#define VYR_GL11_ENTRY(n)
#include "PluginGlImports.h"
#undef VYR_GLEW_ENTRY
#undef VYR_GL11_ENTRY
    Watch::None,
};

// Touched only by the thread whose gate is open.
uint64_t g_calls[kEntryCount] = {};
// The part of the QueryObject calls that asked for GL_QUERY_RESULT. They are in g_calls as well,
// so GlCounts moves them from one total to the other instead of adding them.
uint64_t g_queryWaits = 0;
int64_t g_glNanos = 0;  // wall time spent inside counted calls

// Adds the wall time of one counted call (the driver's work and waits) to
// g_glNanos, so that what remains of plugMain is the plugin's own code.
class CallTimer {
public:
    // The gate is sampled once, so the destructor reads the clock only if start_ was set. With the
    // gate closed neither clock read happens.
    CallTimer() : on_(t_gate != 0) {
        if (on_) start_ = std::chrono::steady_clock::now();
    }
    // Runs when the wrapper returns, after the real call and any profiling or capture work, so the
    // extra glFinish waits of the draw profiler are part of glMs while it is on.
    ~CallTimer() {
        if (on_) g_glNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    bool on_;
    std::chrono::steady_clock::time_point start_;
};

// The pass timer's queries: it makes its eight with one glGenQueries call
// (one per timing group, in group order) and reads each group's result with
// glGetQueryObjectui64v(GL_QUERY_RESULT) at the end of every render call.
bool g_capture = false;
// The position is the timing group: the query name at index 3 belongs to group 3.
GLuint g_groupQueries[kPassGroups] = {};
// Set by the first matching glGenQueries and not cleared again, so it stays true after capturing
// is switched off.
bool g_haveGroupQueries = false;
// Running sums in milliseconds, emptied by TakePassTimes.
double g_groupMs[kPassGroups] = {};

// The draw profiler: each draw and clear is put between two real glFinish
// calls, so its own GPU time is measured alone, and charged to the program
// bound for it. Exact on any driver, at the price of all overlap.
bool g_profile = false;
// The last program passed to glUseProgram with the gate open. It is followed even while profiling
// is off, so a draw is charged correctly when profiling starts after the program was bound.
GLuint g_program = 0;
std::vector<std::pair<GLuint, double>> g_drawMs;  // program (0: clears), milliseconds
// Found through RTLD_NEXT to bypass this program's own glFinish, which would add the profiler's
// waits to the plugin's call counts.
void (*g_finish)() = nullptr;

// Runs work at once, so the callers' lambdas may capture their arguments by reference. It must be
// the only place that issues the call, or the draw would happen twice.
template <typename F>
void Profiled(GLuint program, F&& work) {
    if (!g_finish) g_finish = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glFinish"));
    // Finishes what was queued before, which would otherwise be charged to this draw.
    g_finish();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    // The draw call itself may return before the GPU has done the work; only after this wait does
    // the clock cover it.
    g_finish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // One entry per program: two draws with program 7 taking 0.4 and 0.6 ms leave a single (7,
    // 1.0). A linear search does, as the list grows by programs and not by draws.
    for (auto& e : g_drawMs)
        if (e.first == program) {
            e.second += ms;
            return;
        }
    g_drawMs.push_back({program, ms});
}

template <typename N, typename P>
void OnGenQueries(N n, P ids) {
    // A batch of exactly eight is taken for the pass timer's; other sizes are ignored. A later
    // batch of eight replaces the names, as a newly loaded plugin copy would need.
    if (!g_capture || n != GLsizei(kPassGroups) || !ids) return;
    for (int k = 0; k < kPassGroups; ++k) g_groupQueries[k] = ids[k];
    g_haveGroupQueries = true;
}

template <typename Id, typename Name, typename P>
void OnQueryResult(Id id, Name pname, P result) {
    // Polls for GL_QUERY_RESULT_AVAILABLE return a flag and not a time, so they are left out, as
    // is a read with no result pointer.
    if (!g_capture || !g_haveGroupQueries || GLenum(pname) != GL_QUERY_RESULT || !result) return;
    // Elapsed-time queries report nanoseconds: 2500000 adds 2.5 ms to its group. A query name
    // outside the eight matches no group and is dropped.
    for (int k = 0; k < kPassGroups; ++k)
        if (g_groupQueries[k] == GLuint(id)) g_groupMs[k] += double(*result) / 1e6;
}

// ---------------------------------------------------------------------------
// GLEW trampolines

void* g_glewReal[kGlewCount + 1] = {};

// Picks pname out of a glGetQueryObject* argument pack. It needs two arguments or more, so it may
// only be instantiated for entries of that kind.
template <typename T0, typename T1, typename... Rest>
GLenum SecondArgument(T0, T1 second, Rest...) {
    return GLenum(second);
}

// Declared without a body, so an entry whose type does not fit the function-pointer specialisation
// below stops the build.
template <size_t Id, typename Fn>
struct GlewTrampoline;

template <size_t Id, typename R, typename... A>
struct GlewTrampoline<Id, R(GLAPIENTRY*)(A...)> {
    static R GLAPIENTRY Call(A... a) {
        const CallTimer timer;
        if (t_gate) {
            ++g_calls[Id];
            if constexpr (kKinds[Id] == Kind::QueryObject) {
                if (SecondArgument(a...) == GL_QUERY_RESULT) ++g_queryWaits;
            }
        }
        const auto real = reinterpret_cast<R(GLAPIENTRY*)(A...)>(g_glewReal[Id]);
        if constexpr (kWatches[Id] == Watch::Draw || kWatches[Id] == Watch::ClearBuffer ||
                      kWatches[Id] == Watch::Blit) {
            if (t_gate) OnDrawOrClear();
        }
        if constexpr (kWatches[Id] == Watch::UseProgram) {
            if (t_gate) g_program = GLuint(a...);
            real(a...);
        } else if constexpr (kWatches[Id] == Watch::BindFramebuffer) {
            OnBindFramebuffer(a...);
            real(a...);
        } else if constexpr (kWatches[Id] == Watch::ClearBuffer) {
            if (t_gate && g_profile)
                Profiled(0, [&] { real(a...); });
            else
                real(a...);
        } else if constexpr (kWatches[Id] == Watch::Draw) {
            // Instanced draws (the tiled passes) are charged to their program
            // like the plain draws of OpenGL 1.1 below.
            if (t_gate && g_profile)
                Profiled(g_program, [&] { real(a...); });
            else
                real(a...);
        } else if constexpr (kWatches[Id] == Watch::GenQueries) {
            real(a...);
            OnGenQueries(a...);
        } else if constexpr (kWatches[Id] == Watch::QueryResult64) {
            real(a...);
            OnQueryResult(a...);
        } else {
            return real(a...);
        }
    }
};

// The address of one of GLEW's global pointers and the value to put there.
struct GlewSlot {
    void** pointer;
    void* trampoline;
};

// Indexed by GlewId. Taking each trampoline's address here is what instantiates it. The closing
// null pair only keeps the array non-empty; WrapGlewEntryPoints stops before it.
const GlewSlot kGlewSlots[kGlewCount + 1] = {
#define VYR_GLEW_ENTRY(n) \
    {reinterpret_cast<void**>(&__glew##n), reinterpret_cast<void*>(&GlewTrampoline<kGlew_##n, decltype(__glew##n)>::Call)},
#define VYR_GL11_ENTRY(n)
#include "PluginGlImports.h"
#undef VYR_GLEW_ENTRY
#undef VYR_GL11_ENTRY
    {nullptr, nullptr},
};

// ---------------------------------------------------------------------------
// OpenGL 1.1 interposers

void* NextDefinition(const char* name) {
    // RTLD_NEXT starts the search after this program, so it skips the interposer of the same name
    // exported here; an ordinary lookup could return that one and recurse.
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "vyr_bench: no OpenGL definition of %s after this program's\n", name);
        // With nothing to forward to, the interposer could only call a null pointer, so the run
        // ends here with the name on standard error.
        std::abort();
    }
    return f;
}

}  // namespace

void WrapGlewEntryPoints() {
    for (size_t i = 0; i < kGlewCount; ++i) {
        // A null pointer is an entry GLEW did not load. It stays null, so code that tests the
        // pointer for availability still gets the true answer.
        void* current = *kGlewSlots[i].pointer;
        // Wrapping twice would store the trampoline as its own target and make the next call
        // recurse without end.
        if (!current || current == kGlewSlots[i].trampoline) continue;
        // Saved before the pointer is swapped, since the trampoline forwards through this slot. A
        // pointer rewritten by a later glewInit replaces the old value.
        g_glewReal[i] = current;
        *kGlewSlots[i].pointer = kGlewSlots[i].trampoline;
    }
}

GlTally GlCounts() {
    GlTally t;
    t.perEntry.assign(g_calls, g_calls + kEntryCount);
    for (size_t i = 0; i < kEntryCount; ++i) {
        const uint64_t n = g_calls[i];
        t.calls += n;
        switch (kKinds[i]) {
            case Kind::Lookup: t.lookups += n; break;
            case Kind::StateQuery: t.stateQueries += n; break;
            case Kind::Wait: t.waits += n; break;
            case Kind::QueryObject: t.stateQueries += n; break;  // the waiting ones move below
            case Kind::Plain: break;
        }
    }
    t.stateQueries -= g_queryWaits;
    t.waits += g_queryWaits;
    t.glMs = double(g_glNanos) / 1e6;
    t.scenes = g_scenes;
    return t;
}

GlTally operator-(const GlTally& a, const GlTally& b) {
    GlTally d;
    d.calls = a.calls - b.calls;
    d.lookups = a.lookups - b.lookups;
    d.waits = a.waits - b.waits;
    d.stateQueries = a.stateQueries - b.stateQueries;
    d.glMs = a.glMs - b.glMs;
    d.scenes = a.scenes - b.scenes;
    d.perEntry.resize(a.perEntry.size());
    for (size_t i = 0; i < a.perEntry.size(); ++i)
        d.perEntry[i] = a.perEntry[i] - (i < b.perEntry.size() ? b.perEntry[i] : 0);
    return d;
}

// Must be on when the plugin creates its queries, or their names are missed and later results are
// ignored. Switching it off keeps the names and the sums gathered so far.
void CapturePassTimer(bool on) { g_capture = on; }

// Reads and clears in one step, so each result is handed out once. The array is filled even when
// the answer is false, and then holds zeros.
bool TakePassTimes(double (&ms)[kPassGroups]) {
    for (int k = 0; k < kPassGroups; ++k) {
        ms[k] = g_groupMs[k];
        g_groupMs[k] = 0.0;
    }
    return g_haveGroupQueries;
}

// Clears the list when switching off as well as on, so TakeDrawProfile has to be called before
// ProfileDraws(false).
void ProfileDraws(bool on) {
    g_profile = on;
    g_drawMs.clear();
}

// Entries come in the order the programs were first drawn with since the last clearing. Profiling
// stays on and the tracked program is kept.
std::vector<std::pair<unsigned, double>> TakeDrawProfile() {
    std::vector<std::pair<unsigned, double>> out(g_drawMs.begin(), g_drawMs.end());
    g_drawMs.clear();
    return out;
}

size_t GlEntryCount() { return kEntryCount; }
// Takes the same index as GlTally::perEntry; one past the end gives "?" instead of reading outside
// the table.
const char* GlEntryName(size_t index) { return index < kEntryCount ? kNames[index] : "?"; }

}  // namespace vyrbench

// The interposers themselves, with the C names the plugin imports. Draws and
// clears go through the draw profiler when it is on.
namespace vyrbench {
namespace {
constexpr bool IsProfiledCall(std::string_view n) { return n == "glDrawArrays" || n == "glDrawElements" || n == "glClear"; }
}  // namespace
}  // namespace vyrbench

#define X(ret, name, params, args)                                                                        \
    ret GLAPIENTRY name params {                                                                          \
        static const auto real = reinterpret_cast<ret(GLAPIENTRY*) params>(                               \
            vyrbench::NextDefinition(#name));                                                             \
        const vyrbench::CallTimer timer;                                                                  \
        if (vyrbench::t_gate) {                                                                           \
            ++vyrbench::g_calls[vyrbench::kGlewCount + vyrbench::k11_##name];                             \
            if constexpr (vyrbench::IsProfiledCall(#name)) vyrbench::OnDrawOrClear();                     \
            if constexpr (vyrbench::IsProfiledCall(#name)) {                                            \
                if (vyrbench::g_profile) {                                                                \
                    const GLuint program = std::string_view(#name) == "glClear" ? 0 : vyrbench::g_program; \
                    vyrbench::Profiled(program, [&] { real args; });                                      \
                    return decltype(real args)();                                                         \
                }                                                                                         \
            }                                                                                             \
        }                                                                                                 \
        return real args;                                                                                 \
    }
VYR_GL11_FUNCTIONS(X)
#undef X
