/*
 * Times a textured strip draw on the GPU as a yardstick for other frame times. Init builds the
 * program and an empty vertex array once, Measure draws with them and returns the middle sample,
 * and Release gives both back. The three share program_ as their "ready" flag: while it is 0,
 * Measure returns 0.0 and Init tries to build. They need a current OpenGL context with GLEW's
 * pointers loaded.
 */
#include "bench/CopyFloor.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "vyr_glsl/copy_floor.h"
#include "vyr_glsl/copy_floor_vertex.h"

namespace vyrbench {

namespace {

GLuint CompileStage(GLenum stage, const char* text) {
    const GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "vyr_bench: the copy-floor program does not compile: %s\n", log);
        glDeleteShader(s);
        // 0 is never a valid shader name, so Init can test it; the failed shader is already
        // deleted here.
        return 0;
    }
    return s;
}

}  // namespace

bool CopyFloor::Init() {
    if (program_) return true;
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, kGlsl_copy_floor_vertex);
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, kGlsl_copy_floor);
    if (vs && fs) {
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(program_);
            program_ = 0;
        }
    }
    // A shader attached to a linked program lives on until that program is deleted, so dropping
    // the names here leaks nothing on success or failure.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!program_) return false;
    srcLocation_ = glGetUniformLocation(program_, "src");
    glGenVertexArrays(1, &vao_);
    return true;
}

double CopyFloor::Measure(unsigned fbo, int width, int height, unsigned texture, int frames) {
    if (!program_ || frames <= 0) return 0.0;
    using Clock = std::chrono::steady_clock;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glUseProgram(program_);
    glUniform1i(srcLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao_);
    // The first draw in this state has the driver generate the program's code.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Drains the warm-up draw, so the first sample starts with an idle GPU.
    glFinish();
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        const Clock::time_point t0 = Clock::now();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::sort(ms.begin(), ms.end());
    // frames > 0 keeps the index valid. An even count takes the upper middle: of 4 samples, the
    // third smallest.
    return ms[ms.size() / 2];
}

void CopyFloor::Release() {
    // Zeroed names make a second Release harmless and let Init build again.
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    vao_ = program_ = 0;
}

}  // namespace vyrbench
