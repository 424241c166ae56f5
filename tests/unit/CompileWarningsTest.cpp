// Every program the plugin builds compiles on the driver without a single
// warning (hosts show the driver's compiler messages to their users), and
// every one of its texts passes the offline validator. The list is the one
// an instance really builds: it starts every program it can need when it is
// made, so the program registry holds them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fx/debris/Debris.h"
#include "fx/pipeline/Programs.h"
#include "platform/gl/ProgramRegistry.h"
#include "support/GlTestEnv.h"
#include "support/InProcessRig.h"
#include "support/TestEffect.h"
#include "vyr_glsl/pass_vertex.h"
#include "vyr_glsl/tiles_vertex.h"

namespace {

std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
}

void GLAPIENTRY Collect(GLenum source, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER || type == GL_DEBUG_TYPE_ERROR)
        Messages().push_back(message ? message : "");
}

// The driver's messages while compiling and linking one program, from its
// debug output and its info logs. A comment unique to the call makes the text
// new to the driver's shader cache, so it is really compiled (a cached
// program would say nothing).
std::vector<std::string> CompileAndListMessages(const std::string& vertex, const std::string& fragment) {
    static int nonce = 0;
    const std::string tag = "\n// compiled by the warnings test, " + std::to_string(++nonce) + " " +
                            std::to_string(reinterpret_cast<uintptr_t>(&nonce)) + "\n";
    Messages().clear();
    std::vector<std::string> out;
    auto log = [&](GLuint object, bool program) {
        GLint length = 0;
        program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        if (length <= 1) return;
        std::string text(size_t(length), '\0');
        program ? glGetProgramInfoLog(object, length, nullptr, text.data())
                : glGetShaderInfoLog(object, length, nullptr, text.data());
        text.resize(std::strlen(text.c_str()));
        if (text.find_first_not_of(" \n\t") != std::string::npos) out.push_back("info log: " + text);
    };
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    const std::string texts[2] = {vertex + tag, fragment + tag};
    GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        const char* p = texts[i].c_str();
        glShaderSource(shaders[i], 1, &p, nullptr);
        glCompileShader(shaders[i]);
        GLint ok = 0;
        glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &ok);
        if (!ok) out.push_back("does not compile");
        log(shaders[i], false);
        glAttachShader(program, shaders[i]);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) out.push_back("does not link");
    log(program, true);
    glDeleteProgram(program);
    for (GLuint s : shaders) glDeleteShader(s);
    for (const std::string& m : Messages()) out.push_back("debug output: " + m);
    return out;
}

// What a program does, for the failure messages: its fragment text's first
// comment line after the header, or its first line.
std::string NameOf(const vyr::gl::ProgramSources& p, size_t index) {
    const std::string& f = p.fragment;
    size_t at = f.find("\n//");
    std::string line = at == std::string::npos ? f.substr(0, f.find('\n')) : f.substr(at + 1, f.find('\n', at + 1) - at - 1);
    return "program " + std::to_string(index) + " (" + line.substr(0, 80) + ")";
}

// Every program an instance builds, plus the debris render program holding
// all nine shapes, which only a test asks for, and the pass programs the
// shipped effect does not need (those of other effects' switches), with the
// pass vertex stage.
std::vector<vyr::gl::ProgramSources> EveryProgram() {
    vyrtest::InProcessRig rig(64, 36);
    std::vector<vyr::gl::ProgramSources> programs = vyr::gl::RegisteredSourcesForTesting();
    vyr::gl::ProgramSources generic;
    generic.vertex = kGlsl_tiles_vertex;
    generic.fragment = vyr::Debris::RenderText(-1);
    programs.push_back(generic);
    for (int id = 0; id < vyr::kProgramCount; ++id) {
        vyr::gl::ProgramSources pass;
        pass.vertex = kGlsl_pass_vertex;
        pass.fragment = vyr::PassFragmentText(vyr::ProgramId(id));
        const bool built = std::any_of(programs.begin(), programs.end(),
                                       [&](const vyr::gl::ProgramSources& p) { return p.fragment == pass.fragment; });
        if (!pass.fragment.empty() && !built) programs.push_back(pass);
    }
    return programs;
}

TEST(CompileWarnings, EveryProgramOfThePluginCompilesWithoutAMessage) {
    VYR_REQUIRE_GL();
    const std::vector<vyr::gl::ProgramSources> programs = EveryProgram();
    // The main and lean programs, the framework's passes and tile programs,
    // and debris's programs, one per piece shape.
    EXPECT_GE(programs.size(), 30u);

    // The host's own callback keeps only errors; this test wants everything
    // the compiler says, then hands the callback back.
    GLDEBUGPROC hostCallback = nullptr;
    void* hostUser = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, reinterpret_cast<void**>(&hostCallback));
    glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &hostUser);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageCallback(&Collect, nullptr);
    for (size_t i = 0; i < programs.size(); ++i)
        for (const std::string& m : CompileAndListMessages(programs[i].vertex, programs[i].fragment))
            ADD_FAILURE() << NameOf(programs[i], i) << ": " << m;
    glDebugMessageCallback(hostCallback, hostUser);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_FALSE);
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST(CompileWarnings, EveryTextOfThePluginPassesTheOfflineValidator) {
    VYR_REQUIRE_GL();
    for (const vyr::gl::ProgramSources& p : EveryProgram()) {
        EXPECT_EQ(vyrtest::ValidateGlsl(p.vertex, "vert"), "") << NameOf(p, 0) << ", vertex stage";
        EXPECT_EQ(vyrtest::ValidateGlsl(p.fragment, "frag"), "") << NameOf(p, 0) << ", fragment stage";
        if (!p.geometry.empty()) {
            EXPECT_EQ(vyrtest::ValidateGlsl(p.geometry, "geom"), "") << NameOf(p, 0);
        }
    }
}

}  // namespace
