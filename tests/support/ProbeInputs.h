// The inputs a probe hands a shader: float textures on units under sampler
// names, and extra float uniforms, all applied just before its one draw.
#pragma once

#include <string>
#include <vector>

#include "platform/gl/TextureBinding.h"
#include "platform/gl/Shader.h"

namespace vyrtest {

class ProbeInputs {
public:
    ProbeInputs() = default;
    ProbeInputs(const ProbeInputs&) = delete;
    ProbeInputs& operator=(const ProbeInputs&) = delete;
    ~ProbeInputs() {
        for (const Bound& b : textures_) glDeleteTextures(1, &b.texture);
    }

    // An RGBA32F texture (rows bottom-up), clamped to its edge.
    void Texture(unsigned unit, const std::string& sampler, int w, int h, const std::vector<float>& rgba,
                 bool linear) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, rgba.data());
        const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        textures_.push_back({unit, sampler, tex});
    }
    void Uniform(const std::string& name, float x) { uniforms_.push_back({name, 1, x, 0}); }
    void Uniform(const std::string& name, float x, float y) { uniforms_.push_back({name, 2, x, y}); }

    // With the shader's program current: uniforms set, textures bound.
    void Apply(vyr::gl::Shader& shader) const {
        for (const UniformValue& u : uniforms_) {
            if (u.n == 1)
                shader.Set(u.name, u.x);
            else
                shader.Set(u.name, u.x, u.y);
        }
        for (const Bound& b : textures_) {
            vyr::gl::BindTexture(b.unit, b.texture);
            shader.Set(b.sampler, int(b.unit));
        }
        glActiveTexture(GL_TEXTURE0);
    }
    void Unbind() const {
        for (const Bound& b : textures_) vyr::gl::UnbindTexture(b.unit);
        glActiveTexture(GL_TEXTURE0);
    }

private:
    struct Bound {
        unsigned unit;
        std::string sampler;
        GLuint texture;
    };
    struct UniformValue {
        std::string name;
        int n;
        float x, y;
    };
    std::vector<Bound> textures_;
    std::vector<UniformValue> uniforms_;
};

}  // namespace vyrtest
