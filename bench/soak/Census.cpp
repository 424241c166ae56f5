#include "bench/soak/Census.h"

#include <GL/glew.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vyrsoak {

const char* const kKindNames[kKinds] = {"textures", "framebuffers", "renderbuffers", "programs", "shaders",
                                        "buffers",  "vertex arrays", "queries",      "samplers"};

namespace {

using GenNames = void(GLAPIENTRY*)(GLsizei, GLuint*);
using DeleteNames = void(GLAPIENTRY*)(GLsizei, const GLuint*);

GLuint FreshName(GenNames gen, DeleteNames del) {
    GLuint n = 0;
    gen(1, &n);
    del(1, &n);
    return n;
}

// The largest name any kind would hand out next. A driver hands out either a
// name above every name in use, or the lowest free one; past the largest of
// these, plus a margin for the second way, no name is in use.
GLuint NextFreeName() {
    GLuint highest = 0;
    for (GLuint n : {FreshName(glGenTextures, glDeleteTextures), FreshName(glGenFramebuffers, glDeleteFramebuffers),
                     FreshName(glGenRenderbuffers, glDeleteRenderbuffers), FreshName(glGenBuffers, glDeleteBuffers),
                     FreshName(glGenVertexArrays, glDeleteVertexArrays), FreshName(glGenQueries, glDeleteQueries),
                     FreshName(glGenSamplers, glDeleteSamplers)})
        highest = std::max(highest, n);
    // Programs and shaders share one set of names.
    const GLuint program = glCreateProgram();
    glDeleteProgram(program);
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glDeleteShader(shader);
    return std::max({highest, program, shader});
}

}  // namespace

// The scan goes on while live names keep turning up, so a sparse stretch
// cannot hide the rest.
NameScan ScanNames(const Objects& leaveOut) {
    constexpr GLuint kMargin = 1024;
    NameScan s;
    GLuint limit = NextFreeName() + kMargin;
    GLuint n = 1;
    for (; n <= limit; ++n) {
        bool live = false;
        auto count = [&](bool is, Kind k) {
            if (is) {
                ++s.live.n[k];
                live = true;
            }
        };
        count(glIsTexture(n), kTextures);
        count(glIsFramebuffer(n), kFramebuffers);
        count(glIsRenderbuffer(n), kRenderbuffers);
        count(glIsProgram(n), kPrograms);
        count(glIsShader(n), kShaders);
        count(glIsBuffer(n), kBuffers);
        count(glIsVertexArray(n), kVertexArrays);
        count(glIsQuery(n), kQueries);
        count(glIsSampler(n), kSamplers);
        if (live) {
            s.highest = n;
            limit = std::max(limit, n + kMargin);
        }
    }
    s.limit = n - 1;
    for (int k = 0; k < kKinds; ++k) s.live.n[k] -= leaveOut.n[k];
    return s;
}

long long HeapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<long long>(mi.uordblks) + static_cast<long long>(mi.hblkhd);
}

void ProcessMemory(long long& rss, long long& vsz) {
    rss = vsz = 0;
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return;
    char buf[128];
    const ssize_t got = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (got <= 0) return;
    buf[got] = '\0';
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) return;
    const long long page = sysconf(_SC_PAGESIZE);
    vsz = static_cast<long long>(size) * page;
    rss = static_cast<long long>(resident) * page;
}

}  // namespace vyrsoak
