// Every program the plugin builds compiles on the driver without a single
// warning: hosts show the driver's compiler messages to their users.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects/brush/IMAG_Brush.h"
#include "support/GlTestEnv.h"
#include "vyr_glsl/blit.h"
#include "vyr_glsl/debris_atlas.h"
#include "vyr_glsl/debris_render.h"
#include "vyr_glsl/debris_sim.h"
#include "vyr_glsl/debris_tiles.h"
#include "vyr_glsl/inertia_lowpass.h"
#include "vyr_glsl/input_copy.h"
#include "vyr_glsl/mask_blur.h"
#include "vyr_glsl/mask_field.h"
#include "vyr_glsl/mask_smooth.h"
#include "vyr_glsl/motion_field.h"
#include "vyr_glsl/motion_history.h"
#include "vyr_glsl/pass_vertex.h"
#include "vyr_glsl/physics.h"
#include "vyr_glsl/physics_gradients.h"
#include "vyr_glsl/stabilise.h"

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

TEST(CompileWarnings, EveryProgramOfThePluginCompilesWithoutAMessage) {
    VYR_REQUIRE_GL();
    // The host's own callback keeps only errors; this test wants everything
    // the compiler says, then hands the callback back.
    GLDEBUGPROC hostCallback = nullptr;
    void* hostUser = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, reinterpret_cast<void**>(&hostCallback));
    glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &hostUser);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageCallback(&Collect, nullptr);

    IMAG_Brush brush;
    struct Program {
        const char* name;
        std::string vertex, fragment;
    };
    const std::string pass = kGlsl_pass_vertex;
    const Program programs[] = {
        {"main (brush)", brush.GetVertexShader(), brush.BuildFragmentSource(brush.GetFragmentShader())},
        {"stabilise", pass, kGlsl_stabilise},
        {"motion history", pass, kGlsl_motion_history},
        {"mask field", pass, kGlsl_mask_field},
        {"mask blur", pass, kGlsl_mask_blur},
        {"mask smoothing", pass, kGlsl_mask_smooth},
        {"motion field", pass, kGlsl_motion_field},
        {"physics gradients", pass, kGlsl_physics_gradients},
        {"physics", pass, kGlsl_physics},
        {"inertia low-pass", pass, kGlsl_inertia_lowpass},
        {"input copy", pass, kGlsl_input_copy},
        {"blit", pass, kGlsl_blit},
        {"debris simulation", pass, kGlsl_debris_sim},
        {"debris atlas", pass, kGlsl_debris_atlas},
        {"debris tiles", pass, kGlsl_debris_tiles},
        {"debris render", pass, kGlsl_debris_render},
    };
    for (const Program& p : programs)
        for (const std::string& m : CompileAndListMessages(p.vertex, p.fragment)) ADD_FAILURE() << p.name << ": " << m;

    glDebugMessageCallback(hostCallback, hostUser);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_FALSE);
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace
