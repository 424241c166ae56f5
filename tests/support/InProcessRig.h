// Drives the plugin's entry point linked into the test process, through the
// headless host with its contract checks, and gives the test the instance's
// framework object so intermediate fields can be read back.
#pragma once

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fx/FXBase.h"
#include "platform/ffgl/Dispatch.h"
#include "support/GlTestEnv.h"

namespace vyrtest {

class InProcessRig {
public:
    InProcessRig(int width, int height,
                 vyrhost::HostFramebuffer::Storage storage = vyrhost::HostFramebuffer::kTexture)
        : host_(&DispatchHostRequest), fb_(width, height, storage) {
        host_.setTarget(fb_);
        instance_ = host_.instantiate(width, height);
        fx_ = instance_ ? dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(instance_)) : nullptr;
    }
    ~InProcessRig() {
        if (instance_) host_.deinstantiate(instance_);
        ExpectCleanContract(host_);
    }

    bool ok() const { return fx_ != nullptr; }
    FXBase& fx() { return *fx_; }
    vyrhost::Host& host() { return host_; }
    vyrhost::HostFramebuffer& output() { return fb_; }
    void* instance() { return instance_; }

    void Set(const std::string& name, float value) {
        EXPECT_EQ(host_.setParam(instance_, name, value), FF_SUCCESS) << name;
    }
    uint32_t Frame(const vyrhost::InputTexture& input, double time = -1.0) {
        if (time >= 0.0) host_.setTime(instance_, time);
        return host_.process(instance_, input);
    }

private:
    vyrhost::Host host_;
    vyrhost::HostFramebuffer fb_;
    void* instance_ = nullptr;
    FXBase* fx_ = nullptr;
};

// The lower-left width x height texels of a texture's level 0 as RGBA
// floats, rows bottom-up: a target may be allocated larger than its size
// (platform/gl/RenderTarget.h, Extent).
inline std::vector<float> ReadTexture(GLuint texture, int width, int height) {
    GLint allocated[2] = {0, 0};
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &allocated[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &allocated[1]);
    std::vector<float> whole(size_t(std::max(allocated[0], 0)) * size_t(std::max(allocated[1], 0)) * 4);
    if (!whole.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, whole.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    std::vector<float> out(size_t(width) * height * 4, 0.0f);
    for (int y = 0; y < std::min(height, int(allocated[1])); ++y)
        for (int x = 0; x < std::min(width, int(allocated[0])); ++x)
            for (int c = 0; c < 4; ++c)
                out[(size_t(y) * width + x) * 4 + c] = whole[(size_t(y) * allocated[0] + x) * 4 + c];
    return out;
}

inline const float* Texel(const std::vector<float>& pixels, int width, int x, int y) {
    return &pixels[(size_t(y) * width + x) * 4];
}

// A picture of one colour (premultiplied RGBA8 bytes).
inline vyrhost::Image Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    vyrhost::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = r;
        img.rgba[i + 1] = g;
        img.rgba[i + 2] = b;
        img.rgba[i + 3] = a;
    }
    return img;
}

}  // namespace vyrtest
