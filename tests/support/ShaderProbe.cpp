/*
 * Compiles a probe body together with the shader library, draws it into a float target one pixel
 * high and reads the row back as vectors. The constructor builds the program once; extra uniforms
 * and textures wait in inputs_ and reach the shader only in Run. A GL context must be current from
 * construction to destruction.
 */
#include "support/ShaderProbe.h"

#include "fx/EffectAssembly.h"
#include "fx/SafeCalls.h"
#include "platform/gl/TextureBinding.h"
#include "vyr_glsl/fx_math.h"
#include "vyr_glsl/main_prelude.h"

namespace vyrtest {

ShaderProbe::ShaderProbe(const std::string& probeBody, const EffectSettings& settings) {
    // The library exactly as effect programs get it (switches, prelude, fx
    // wrappers, the rewritten library), but a main of its own: the probe's
    // values must reach the float target unclamped.
    effect_ = std::make_unique<TestEffect>(PassThroughSource(), settings);
    if (auto inertia = effect_->GetParam("Inertia")) inertia->SetValue(0.0f);
    vyr::FeatureSwitches switches;
    switches.make3D = settings.make3D;
    // gl_FragCoord.x lies at pixel centres, so pixel 3 has 3.5 and int() passes 3 to the probe.
    const std::string base = vyr::SwitchBlock(switches) + kGlsl_main_prelude + kGlsl_fx_math +
                             vyr::SafeCalls(vyr::LibraryText() + "\n" + probeBody +
                                            "\nvoid main()\n{\n\tfragColor = probe( int( gl_FragCoord.x ) );\n}\n");
    shader_.Compile(effect_->GetVertexShader(), effect_->BuildFragmentSource(base));
    quad_.Initialise();
}

ShaderProbe::~ShaderProbe() {
    shader_.FreeGLResources();
    quad_.Release();
}

// Values are appended, not replaced; for a repeated name the later one is applied last and wins.
void ShaderProbe::SetUniform(const std::string& name, float x) { inputs_.Uniform(name, x); }
void ShaderProbe::SetUniform(const std::string& name, float x, float y) { inputs_.Uniform(name, x, y); }

void ShaderProbe::BindTexture(unsigned unit, const std::string& sampler, int width, int height,
                              const std::vector<float>& rgba, bool linear) {
    inputs_.Texture(unit, sampler, width, height, rgba, linear);
}

// Returns count zero vectors when the shader is not ready or the target cannot be created, so
// zeros alone do not prove the probe ran.
std::vector<Vec4> ShaderProbe::Run(int count) {
    std::vector<Vec4> out(size_t(count), Vec4{0, 0, 0, 0});
    if (!ok()) return out;
    vyr::gl::RenderTarget target;
    if (!target.Create(count, 1, GL_RGBA32F)) return out;
    glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
    glViewport(0, 0, count, 1);
    glUseProgram(shader_.GetGLID());
    effect_->SendParams(shader_);
    shader_.Set("resolution", float(count), 1.0f);
    shader_.Set("maxUV", 1.0f, 1.0f);
    shader_.Set("fieldTexel", 1.0f / 480.0f, 1.0f / 270.0f);
    inputs_.Apply(shader_);
    quad_.Draw();
    inputs_.Unbind();
    glUseProgram(0);
    // Reads from the bound framebuffer, so it must precede the switch back to 0.
    glReadPixels(0, 0, count, 1, GL_RGBA, GL_FLOAT, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target.Release();
    return out;
}

}  // namespace vyrtest
