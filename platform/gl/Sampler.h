// A sampler object with the filtering and wrap mode the plugin reads every
// texture with: linear, no mipmaps, clamp-to-edge. Bound on a unit, it
// overrides the sampling state of whatever texture is bound there, so a
// host's input is read the same way whatever the host set on it (repeat,
// mirrored repeat, a mipmap filter without mipmaps). Made and freed with the
// context current, like every GL object of the plugin.
#pragma once

#include "platform/gl/Gl.h"
#include "platform/gl/Label.h"

namespace vyr::gl {

class Sampler {
public:
    Sampler() = default;
    ~Sampler() = default;  // freed explicitly, with the context current
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    bool Create() {
        if (!sampler_) glGenSamplers(1, &sampler_);
        if (!sampler_) return false;
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        Label(GL_SAMPLER, sampler_, "vyr input sampler");
        return true;
    }
    void Release() {
        if (sampler_) glDeleteSamplers(1, &sampler_);
        sampler_ = 0;
    }
    GLuint Id() const { return sampler_; }

private:
    GLuint sampler_ = 0;
};

}  // namespace vyr::gl
