#include "platform/gl/Shader.h"

namespace vyr::gl {

bool Shader::Compile(const std::string& vertex, const std::string& fragment) {
    ProgramSources s;
    s.vertex = vertex;
    s.fragment = fragment;
    return Compile(s);
}

bool Shader::Compile(const ProgramSources& sources) {
    FreeGLResources();
    program_ = AcquireProgram(sources);
    return program_ != 0;
}

void Shader::FreeGLResources() {
    if (program_) ReleaseProgram(program_);
    program_ = 0;
    locations_.clear();
}

Shader::Uniform& Shader::Entry(std::string_view name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    std::string key(name);
    Uniform u;
    u.location = program_ ? glGetUniformLocation(program_, key.c_str()) : -1;
    ++lookups_;
    return locations_.emplace(std::move(key), u).first->second;
}

GLint Shader::Location(std::string_view name) { return Entry(name).location; }

void Shader::SetSampler(std::string_view name, int unit) {
    Uniform& u = Entry(name);
    if (u.sentUnit == unit) return;
    glUniform1i(u.location, unit);
    u.sentUnit = unit;
}

}  // namespace vyr::gl
