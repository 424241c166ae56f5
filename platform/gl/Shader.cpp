/*
 * Carries a program from build to uniform upload. Start obtains it from the registry, and Start,
 * Poll and Wait pass its status to Settle, which ends the build as ready or failed. The setters
 * resolve names through Entry's per-object cache, while the values last sent sit in values_, which
 * arrives with the shared program.
 */
#include "platform/gl/Shader.h"

#include <cstring>

#include "platform/gl/Label.h"

namespace vyr::gl {

bool Shader::Compile(const std::string& vertex, const std::string& fragment) {
    ProgramSources s;
    s.vertex = vertex;
    s.fragment = fragment;
    return Compile(s);
}

bool Shader::Compile(const ProgramSources& sources) { return Start(sources) && Wait(); }

bool Shader::Start(const std::string& vertex, const std::string& fragment) {
    ProgramSources s;
    s.vertex = vertex;
    s.fragment = fragment;
    return Start(s);
}

bool Shader::Start(const ProgramSources& sources) {
    FreeGLResources();
    SharedProgram shared = StartSharedProgram(sources);
    program_ = shared.program;
    values_ = std::move(shared.values);
    if (!program_) {
        failed_ = true;
        return false;
    }
    if (label_) Label(GL_PROGRAM, program_, label_);
    // Set before Settle, which clears it once the outcome is known: a pending build then returns
    // true through building_, a failed one false.
    building_ = true;
    // Without background compilation the outcome is already known.
    return Settle(PollProgram(program_)) || building_;
}

bool Shader::Poll() {
    if (!building_) return IsReady();
    return Settle(PollProgram(program_));
}

bool Shader::Wait() {
    if (!building_) return IsReady();
    return Settle(WaitProgram(program_));
}

bool Shader::Settle(ProgramStatus status) {
    if (status == ProgramStatus::kBuilding) return false;
    building_ = false;
    if (status == ProgramStatus::kReady) return true;
    // FreeGLResources resets failed_, so the flag must be set after it or the failure would be
    // lost.
    FreeGLResources();
    failed_ = true;
    return false;
}

// Cached locations and sampler units hold for one program only, so they go with it.
void Shader::FreeGLResources() {
    if (program_) ReleaseProgram(program_);
    program_ = 0;
    building_ = false;
    failed_ = false;
    values_.reset();
    locations_.clear();
}

namespace {
// Compares by bit pattern: 0.0 and -0.0 differ, while a NaN matches an identical NaN.
uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
}  // namespace

void Shader::Send(std::string_view name, GLenum type, float x, float y, float z, float w) {
    const GLint location = Location(name);
    if (location < 0) return;
    const uint32_t bits[4] = {Bits(x), Bits(y), Bits(z), Bits(w)};
    UniformValues::Slot* slot = nullptr;
    if (values_) {
        // Slots are indexed by location and grow on demand: location 7 in an empty table makes
        // eight.
        if (size_t(location) >= values_->slots.size()) values_->slots.resize(size_t(location) + 1);
        slot = &values_->slots[size_t(location)];
        // The type must match too, since float 1 and vec2 (1, 0) give the same four words.
        if (slot->known && slot->type == type && std::memcmp(slot->bits, bits, sizeof bits) == 0) return;
    }
    switch (type) {
        case GL_FLOAT: glUniform1f(location, x); break;
        case GL_FLOAT_VEC2: glUniform2f(location, x, y); break;
        case GL_FLOAT_VEC3: glUniform3f(location, x, y, z); break;
        default: glUniform4f(location, x, y, z, w); break;
    }
    if (slot) {
        slot->known = true;
        slot->type = type;
        std::memcpy(slot->bits, bits, sizeof bits);
    }
}

void Shader::Set(std::string_view name, int v) {
    const GLint location = Location(name);
    if (location < 0) return;
    UniformValues::Slot* slot = nullptr;
    if (values_) {
        if (size_t(location) >= values_->slots.size()) values_->slots.resize(size_t(location) + 1);
        slot = &values_->slots[size_t(location)];
        // Integers use bits[0] alone; the other words may be left from an earlier float upload.
        if (slot->known && slot->type == GL_INT && slot->bits[0] == uint32_t(v)) return;
    }
    glUniform1i(location, v);
    if (slot) {
        slot->known = true;
        slot->type = GL_INT;
        slot->bits[0] = uint32_t(v);
    }
}

// Finds by string_view without building a string; only a miss allocates the key. The returned
// reference survives later insertions, as map nodes do not move.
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
    // A new entry holds -1, so the first call with unit 0 still uploads.
    if (u.sentUnit == unit) return;
    glUniform1i(u.location, unit);
    u.sentUnit = unit;
}

}  // namespace vyr::gl
