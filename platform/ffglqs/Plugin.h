// A plugin instance built from parameter objects and one base shader program:
// parameters become uniforms of the same name, the frame clock feeds the
// standard uniforms, and each frame draws with the base program current.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ffgl/Plugin.h"
#include "platform/ffglqs/Param.h"
#include "platform/gl/ProgramVariant.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"
#include "plugin/FrameClock.h"

namespace ffglqs {

class Plugin : public CFFGLPlugin {
public:
    Plugin();
    ~Plugin() override;

    uint32_t InitGL(const FFGLViewportStruct* viewport) override;
    uint32_t DeInitGL() override;
    char* GetParameterDisplay(unsigned index) override;
    uint32_t SetFloatParameter(unsigned index, float value) override;
    float GetFloatParameter(unsigned index) override;
    uint32_t ProcessOpenGL(ProcessOpenGLStruct* frame) override;

    virtual bool Init() { return true; }
    // Called at the start of every frame, before the frame's program is
    // chosen and sent any uniform: a subclass decides here what the frame
    // will do, so that the program FrameProgram gives is the one Render
    // draws with.
    virtual void PlanFrame(ProcessOpenGLStruct* frame) {}
    virtual void Update() {}
    virtual uint32_t Render(ProcessOpenGLStruct* frame) { return FF_SUCCESS; }
    virtual void Clean() {}

    // Parameter list operations.
    void AddParam(std::shared_ptr<Param> param);
    std::shared_ptr<Param> GetParam(const std::string& name) const;  // first with exactly this name
    const std::vector<std::shared_ptr<Param>>& GetParams() const { return params_; }
    void SetParamDisplayNameQuiet(unsigned index, const std::string& displayName) {
        SetParamDisplayName(index, displayName, false);
    }

    // The base text of the main program; the program header and one uniform
    // per parameter are put in front of it when it is compiled.
    void SetFragmentShader(const std::string& text) { fragmentText_ = text; }
    const std::string& GetFragmentShader() const { return fragmentText_; }
    // Header + parameter uniforms + base text, as every effect program is built.
    std::string BuildFragmentSource(const std::string& baseText) const;

    // Sends time, deltaTime, frame, resolution, bpm and phase to the program
    // that is current.
    void SendDefaultUniforms(vyr::gl::Shader& shader);
    // Sends every parameter value to the program that is current.
    void SendParams(vyr::gl::Shader& shader);

    vyr::gl::Shader& MainShader() { return shader_; }
    // The program this frame draws the effect with, as PlanFrame chose it:
    // the main program unless a subclass keeps variants of it.
    virtual vyr::gl::Shader& FrameProgram() { return shader_; }
    const vyr::gl::ScreenQuad& Quad() const { return quad_; }
    const vyr::FrameClock& Clock() const { return clock_; }

    // The program header and vertex stage every effect program is built with.
    virtual std::string GetFragmentHeader() const;
    virtual std::string GetVertexShader() const;
    // Defines the main program is built with (ProgramVariant.h).
    virtual std::vector<vyr::gl::Define> MainProgramDefines() const { return {}; }

private:
    std::vector<std::shared_ptr<Param>> params_;
    std::string fragmentText_;
    vyr::gl::Shader shader_;
    vyr::gl::ScreenQuad quad_;
    vyr::FrameClock clock_;
    char displayBuffer_[17] = {0};
};

}  // namespace ffglqs
