// Runs one of the framework's pass shaders on crafted input textures and reads
// its output back as floats, for checking a pass's numbers in isolation.
#pragma once

#include <string>
#include <vector>

#include "fx/pipeline/Programs.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"
#include "support/ProbeInputs.h"
#include "vyr_glsl/pass_vertex.h"

namespace vyrtest {

class PassProbe {
public:
    // The pass's fragment text as an instance builds it.
    explicit PassProbe(vyr::ProgramId pass) : PassProbe(vyr::PassFragmentText(pass)) {}
    explicit PassProbe(const std::string& fragment) {
        shader_.Compile(kGlsl_pass_vertex, fragment);
        quad_.Initialise();
    }
    ~PassProbe() {
        shader_.FreeGLResources();
        quad_.Release();
    }
    bool ok() const { return shader_.IsReady(); }

    // An RGBA32F texture (rows bottom-up), linear filtering, clamp to edge.
    void Texture(unsigned unit, const char* sampler, int w, int h, const std::vector<float>& rgba) {
        inputs_.Texture(unit, sampler, w, h, rgba, true);
    }
    void Uniform(const char* name, float x) { inputs_.Uniform(name, x); }
    void Uniform(const char* name, float x, float y) { inputs_.Uniform(name, x, y); }

    // Draws into w x h RGBA32F targets, one per output up to the one asked
    // for; that output's RGBA floats, rows bottom-up.
    std::vector<float> Run(int w, int h, int output = 0) {
        std::vector<float> out(size_t(w) * h * 4, 0.0f);
        std::vector<vyr::gl::RenderTarget> targets(size_t(output) + 1);
        for (vyr::gl::RenderTarget& t : targets)
            if (!ok() || !t.Create(w, h, GL_RGBA32F)) return out;
        glBindFramebuffer(GL_FRAMEBUFFER, targets[0].Fbo());
        std::vector<GLenum> buffers;
        for (int k = 0; k <= output; ++k) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + k), GL_TEXTURE_2D,
                                   targets[size_t(k)].Texture(), 0);
            buffers.push_back(GLenum(GL_COLOR_ATTACHMENT0 + k));
        }
        glDrawBuffers(GLsizei(buffers.size()), buffers.data());
        glViewport(0, 0, w, h);
        glUseProgram(shader_.GetGLID());
        inputs_.Apply(shader_);
        quad_.Draw();
        inputs_.Unbind();
        glUseProgram(0);
        glReadBuffer(GLenum(GL_COLOR_ATTACHMENT0 + output));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.data());
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targets[0].Texture(), 0);
        for (int k = 1; k <= output; ++k)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + k), GL_TEXTURE_2D, 0, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (vyr::gl::RenderTarget& t : targets) t.Release();
        return out;
    }

private:
    vyr::gl::Shader shader_;
    vyr::gl::ScreenQuad quad_;
    ProbeInputs inputs_;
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
