// Evaluates shader-library functions on the GPU: a probe text defines
// `vec4 probe( int i )`, compiled with the library the way effect programs
// are, and pixel i of a float target receives probe( i ).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"
#include "support/ProbeInputs.h"
#include "support/TestEffect.h"

namespace vyrtest {

using Vec4 = std::array<float, 4>;

class ShaderProbe {
public:
    explicit ShaderProbe(const std::string& probeBody, const EffectSettings& settings = EffectSettings());
    ~ShaderProbe();

    bool ok() const { return shader_.IsReady(); }
    TestEffect& effect() { return *effect_; }
    // Parameter uniforms are sent from the effect's values; Inertia starts at 0
    // so the wrapper leaves the coordinates alone.
    void SetParam(const char* name, float value) { effect_->GetParam(name)->SetValue(value); }
    // Extra uniforms, set just before drawing.
    void SetUniform(const std::string& name, float x);
    void SetUniform(const std::string& name, float x, float y);
    // An RGBA32F texture (premultiplied rows bottom-up) bound on a unit as the
    // named sampler; nearest filtering unless linear is asked for.
    void BindTexture(unsigned unit, const std::string& sampler, int width, int height, const std::vector<float>& rgba,
                     bool linear = false);

    std::vector<Vec4> Run(int count);

private:
    std::unique_ptr<TestEffect> effect_;
    vyr::gl::Shader shader_;
    vyr::gl::ScreenQuad quad_;
    ProbeInputs inputs_;
};

}  // namespace vyrtest
