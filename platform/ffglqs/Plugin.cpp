/*
 * Turns a parameter list and a fragment text into a working shader program and runs the frame
 * around it. AddParam and SetFragmentShader must come before InitGL, because the uniform
 * declarations and source are assembled there. Each ProcessOpenGL call then advances the clock,
 * lets the subclass plan, sends uniforms to the chosen program and renders. Parameter values set
 * by the host wait in the shared Param objects until the next frame sends them.
 */
#include "platform/ffglqs/Plugin.h"

#include <cmath>
#include <cstdio>

#include "plugin/ParamUniforms.h"

namespace ffglqs {

namespace {
// The uniforms declared here are the ones SendDefaultUniforms sets by name, so the two must change
// together.
const char* const kHeader = R"(
		#version 410 core
		out vec4 fragColor;
		uniform vec2 resolution;
		uniform float time;
		uniform float deltaTime;
		uniform int frame;
		uniform float bpm;
		uniform float phase;
)";

const char* const kVertexShader = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 i_uv;
void main()
{
	gl_Position = vPosition;
	i_uv = vUV;
}
)";
}  // namespace

Plugin::Plugin() = default;
Plugin::~Plugin() = default;

std::string Plugin::GetFragmentHeader() const { return kHeader; }
std::string Plugin::GetVertexShader() const { return kVertexShader; }

std::string Plugin::BuildFragmentSource(const std::string& baseText) const {
    // Declarations precede the base text because GLSL needs a uniform declared before it is used.
    return GetFragmentHeader() + vyr::ParamUniformDeclarations(params_) + baseText;
}

uint32_t Plugin::InitGL(const FFGLViewportStruct* viewport) {
    if (!viewport) return FF_FAIL;
    StoreViewport(*viewport);
    // Every program is started before any is waited for, so that a driver
    // building in the background works on all of them at once.
    const vyr::gl::ParallelCompileScope parallel;
    shader_.SetLabel("vyr main");
    // The order matters: Init runs between Start and Wait, so a subclass can start its own
    // programs there while the main one builds.
    if (!shader_.Start(GetVertexShader(), vyr::gl::WithDefines(BuildFragmentSource(fragmentText_), MainProgramDefines())) ||
        !quad_.Initialise() || !Init() || !shader_.Wait()) {
        // Also reached when an earlier step failed and Init never ran, so an overriding Clean must
        // cope with resources that were not created.
        DeInitGL();
        return FF_FAIL;
    }
    return FF_SUCCESS;
}

uint32_t Plugin::DeInitGL() {
    shader_.FreeGLResources();
    quad_.Release();
    Clean();
    return FF_SUCCESS;
}

char* Plugin::GetParameterDisplay(unsigned index) {
    if (index >= params_.size()) return nullptr;
    const uint32_t type = params_[index]->GetType();
    if (type == FF_TYPE_TEXT || type == FF_TYPE_FILE) return nullptr;
    // "%f" of a huge value is long; snprintf cuts it at the buffer's 16 characters.
    std::snprintf(displayBuffer_, sizeof displayBuffer_, "%f", double(params_[index]->GetValue()));
    // The buffer belongs to the instance, so the text lasts only until the next call, whichever
    // parameter that is for.
    return displayBuffer_;
}

uint32_t Plugin::SetFloatParameter(unsigned index, float value) {
    if (index >= params_.size()) return FF_FAIL;
    // The call is virtual, so an option may store something else: 9 sent to a three-element option
    // reads back as 0.
    params_[index]->SetValue(value);
    return FF_SUCCESS;
}

float Plugin::GetFloatParameter(unsigned index) {
    if (index >= params_.size()) return 0.0f;
    return params_[index]->GetValue();
}

uint32_t Plugin::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    // Done first so that planning, uniforms and rendering all see the same frame time.
    clock_.Advance(GetHostTime());
    PlanFrame(frame);
    vyr::gl::Shader& program = FrameProgram();
    glUseProgram(program.GetGLID());
    SendDefaultUniforms(program);
    SendParams(program);
    // Parameters have already been sent, so a value changed in Update reaches the shader next
    // frame unless Update sends it itself.
    Update();
    uint32_t result = Render(frame);
    // Reset after Render so the frame sees the trigger, and reset even when Render reports
    // failure.
    for (auto& p : params_)
        if (p->GetType() == FF_TYPE_EVENT) p->SetValue(0.0f);  // triggers fire once
    glUseProgram(0);
    return result;
}

void Plugin::AddParam(std::shared_ptr<Param> param) {
    if (!param) return;
    const unsigned index = unsigned(params_.size());
    // Pushed together with the host record at the same index; the two lists must stay parallel,
    // since the host uses one index for both.
    params_.push_back(param);
    if (auto option = std::dynamic_pointer_cast<ParamOption>(param)) {
        const auto& options = option->GetOptions();
        // Elements are given their position as value, not Option::value, because
        // ParamOption::SetValue reads what the host sends as an index.
        SetOptionParamInfo(index, param->GetName().c_str(), unsigned(options.size()), param->GetValue());
        for (unsigned i = 0; i < options.size(); ++i)
            SetParamElementInfo(index, i, options[i].name.c_str(), float(i));
    } else {
        SetParamInfo(index, param->GetName().c_str(), param->GetType(), param->GetValue());
        if (auto range = std::dynamic_pointer_cast<ParamRange>(param))
            SetParamRange(index, range->GetRange().min, range->GetRange().max);
    }
}

std::shared_ptr<Param> Plugin::GetParam(const std::string& name) const {
    for (const auto& p : params_)
        if (p->GetName() == name) return p;
    return nullptr;
}

void Plugin::SendDefaultUniforms(vyr::gl::Shader& shader) {
    const FFGLViewportStruct& vp = GetViewport();
    shader.Set("resolution", float(vp.width), float(vp.height));
    // Host time and tempo can be any float; the shaders get finite values.
    // Time itself is not bounded: the normal clock is always finite and an
    // installation runs for weeks (a demo clock fed NaN reads 0).
    const float time = clock_.Time();
    shader.Set("time", std::isfinite(time) ? time : 0.0f);
    shader.Set("deltaTime", vyr::ShaderSafe(clock_.DeltaTime()));
    shader.Set("frame", clock_.Frame());
    shader.Set("bpm", vyr::ShaderSafe(GetBpm()));
    shader.Set("phase", vyr::ShaderSafe(GetBarPhase()));
}

void Plugin::SendParams(vyr::gl::Shader& shader) { vyr::SendParamUniforms(params_, shader); }

}  // namespace ffglqs
