/*
 * Gives the default answer to each host request: parameter and draw calls are refused with
 * FF_FAIL, null or zero until a derived class overrides them. Viewport, time, tempo, host identity
 * and sample rate are stored instead, for the frame to read later through the getters. A null
 * viewport is refused and leaves the stored one unchanged.
 */
#include "platform/ffgl/Plugin.h"

uint32_t CFFGLPlugin::InitGL(const FFGLViewportStruct* viewport) {
    if (!viewport) return FF_FAIL;
    StoreViewport(*viewport);
    return FF_SUCCESS;
}

uint32_t CFFGLPlugin::DeInitGL() { return FF_SUCCESS; }

char* CFFGLPlugin::GetParameterDisplay(unsigned) { return nullptr; }

uint32_t CFFGLPlugin::SetFloatParameter(unsigned, float) { return FF_FAIL; }

uint32_t CFFGLPlugin::SetTextParameter(unsigned, const char*) { return FF_FAIL; }

float CFFGLPlugin::GetFloatParameter(unsigned) { return 0.0f; }

char* CFFGLPlugin::GetTextParameter(unsigned) { return nullptr; }

uint32_t CFFGLPlugin::ProcessOpenGL(ProcessOpenGLStruct*) { return FF_FAIL; }

uint32_t CFFGLPlugin::SetTime(double seconds) {
    hostTime_ = seconds;
    return FF_SUCCESS;
}

void CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
    bpm_ = bpm;
    barPhase_ = barPhase;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
    // Assigning a null pointer to std::string is undefined, so a missing name or version becomes
    // empty text.
    hostName_ = name ? name : "";
    hostVersion_ = version ? version : "";
}

void CFFGLPlugin::SetSampleRate(uint32_t rate) { sampleRate_ = rate; }

uint32_t CFFGLPlugin::GetInputStatus(uint32_t index) {
    // With a maximum of 1, index 0 is in use and index 1 fails.
    return index < GetMaxInputs() ? FF_INPUT_IN_USE : FF_FAIL;
}

uint32_t CFFGLPlugin::Resize(const FFGLViewportStruct* viewport) {
    if (!viewport) return FF_FAIL;
    viewport_ = *viewport;
    return FF_SUCCESS;
}
