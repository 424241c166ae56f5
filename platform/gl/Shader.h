// One linked program with its uniform-location cache. The program object
// itself comes from the shared registry, so identical programs of several
// instances on one context are compiled once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gl/Gl.h"
#include "platform/gl/ProgramRegistry.h"

namespace vyr::gl {

class Shader {
public:
    Shader() = default;
    ~Shader() = default;  // GL objects are freed explicitly, with the context current
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Compiles and links (or shares) the program; false after a compile or link
    // error, which has then been reported.
    bool Compile(const std::string& vertex, const std::string& fragment);
    bool Compile(const ProgramSources& sources);
    // The same in two steps: Start issues the build and returns at once
    // (false only when it failed at once); Poll says, without blocking where
    // the driver builds in the background, whether the program is ready;
    // Wait blocks until it is or has failed. A failed program is given back
    // and stays off (Failed) until FreeGLResources.
    bool Start(const std::string& vertex, const std::string& fragment);
    bool Start(const ProgramSources& sources);
    // Names the program for GPU debuggers and the benchmarks (Label.h); set
    // before Start, kept for every program this object builds.
    void SetLabel(const char* label) { label_ = label; }
    bool Poll();
    bool Wait();
    void FreeGLResources();

    // Ready to draw with: built and linked.
    bool IsReady() const { return program_ != 0 && !building_; }
    // Started and not yet known to be ready or failed.
    bool IsBuilding() const { return building_; }
    bool Failed() const { return failed_; }
    GLuint GetGLID() const { return program_; }

    // Location of a uniform, looked up once per name and program. Names the
    // program lacks cache -1, which OpenGL ignores on upload.
    GLint Location(std::string_view name);

    // Uploads to the program that is current (which must be this one), but
    // only what would change it: a uniform the program lacks costs nothing,
    // and a value the program already holds is not sent again (the record of
    // what it holds is kept with the program, which instances share).
    void Set(std::string_view name, float v) { Send(name, GL_FLOAT, v, 0, 0, 0); }
    void Set(std::string_view name, int v);
    void Set(std::string_view name, float x, float y) { Send(name, GL_FLOAT_VEC2, x, y, 0, 0); }
    void Set(std::string_view name, float x, float y, float z) { Send(name, GL_FLOAT_VEC3, x, y, z, 0); }
    void Set(std::string_view name, float x, float y, float z, float w) { Send(name, GL_FLOAT_VEC4, x, y, z, w); }

    // Points a sampler at a texture unit. A sampler keeps its unit from frame
    // to frame, so the upload is made only when the unit differs from the one
    // this object last sent (every user of a shared program binds a sampler
    // to the same unit, so the program's value is what was last sent here).
    void SetSampler(std::string_view name, int unit);

    // Number of glGetUniformLocation calls this object made, for tests and
    // benchmarks that check steady-state frames do none.
    unsigned LookupCount() const { return lookups_; }

private:
    struct Uniform {
        GLint location = -1;
        int sentUnit = -1;  // the unit SetSampler last sent, -1 for none
    };
    Uniform& Entry(std::string_view name);
    void Send(std::string_view name, GLenum type, float x, float y, float z, float w);

    bool Settle(ProgramStatus status);

    GLuint program_ = 0;
    bool building_ = false;
    bool failed_ = false;
    std::shared_ptr<UniformValues> values_;
    std::map<std::string, Uniform, std::less<>> locations_;
    unsigned lookups_ = 0;
    const char* label_ = nullptr;
};

}  // namespace vyr::gl
