// Runs one of the framework's pass shaders on crafted input textures and reads
// its output back as floats, for checking a pass's numbers in isolation.
#pragma once

#include <string>
#include <vector>

#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScopedBindings.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"
#include "vyr_glsl/pass_vertex.h"

namespace vyrtest {

class PassProbe {
public:
    explicit PassProbe(const char* fragment) {
        shader_.Compile(kGlsl_pass_vertex, fragment);
        quad_.Initialise();
    }
    ~PassProbe() {
        for (const Bound& b : textures_) glDeleteTextures(1, &b.texture);
        shader_.FreeGLResources();
        quad_.Release();
    }
    bool ok() const { return shader_.IsReady(); }

    // An RGBA32F texture (rows bottom-up), linear filtering, clamp to edge.
    void Texture(unsigned unit, const char* sampler, int w, int h, const std::vector<float>& rgba) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        textures_.push_back({unit, sampler, tex});
    }
    void Uniform(const char* name, float x) { uniforms_.push_back({name, 1, x, 0}); }
    void Uniform(const char* name, float x, float y) { uniforms_.push_back({name, 2, x, y}); }

    // Draws into a w x h RGBA32F target; RGBA floats, rows bottom-up.
    std::vector<float> Run(int w, int h) {
        std::vector<float> out(size_t(w) * h * 4, 0.0f);
        vyr::gl::RenderTarget target;
        if (!ok() || !target.Create(w, h, GL_RGBA32F)) return out;
        glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
        glViewport(0, 0, w, h);
        glUseProgram(shader_.GetGLID());
        for (const UniformValue& u : uniforms_) {
            if (u.n == 1)
                shader_.Set(u.name, u.x);
            else
                shader_.Set(u.name, u.x, u.y);
        }
        for (const Bound& b : textures_) {
            vyr::gl::BindTexture(b.unit, b.texture);
            shader_.Set(b.sampler, int(b.unit));
        }
        glActiveTexture(GL_TEXTURE0);
        quad_.Draw();
        for (const Bound& b : textures_) vyr::gl::UnbindTexture(b.unit);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.Release();
        return out;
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
    vyr::gl::Shader shader_;
    vyr::gl::ScreenQuad quad_;
    std::vector<Bound> textures_;
    std::vector<UniformValue> uniforms_;
};

// A w x h texture filled by f(x, y) -> 4 floats.
template <typename F>
std::vector<float> Fill(int w, int h, F f) {
    std::vector<float> v(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto c = f(x, y);
            for (int k = 0; k < 4; ++k) v[(size_t(y) * w + x) * 4 + k] = c[k];
        }
    return v;
}

}  // namespace vyrtest
