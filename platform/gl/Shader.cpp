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

GLint Shader::Location(std::string_view name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    std::string key(name);
    GLint loc = program_ ? glGetUniformLocation(program_, key.c_str()) : -1;
    ++lookups_;
    locations_.emplace(std::move(key), loc);
    return loc;
}

}  // namespace vyr::gl
