#include "fx/FXBase.h"

#include "platform/gl/ScopedBindings.h"

FXBase::FXBase() = default;
FXBase::~FXBase() = default;

bool FXBase::Init() { return true; }

void FXBase::EnableHistory(int count, float interval, float scale) {
    echoCount = count < 0 ? 0 : (count > 4 ? 4 : count);
    echoInterval = interval;
    echoScale = scale;
}

void FXBase::EnableState(float scale, int iterations) {
    usesState = true;
    stateScale = scale;
    stateIterations = iterations < 1 ? 1 : iterations;
}

void FXBase::EnablePre(float scale, int fixedWidth, int fixedHeight) {
    usesPre = true;
    preScale = scale;
    preFixedWidth = fixedWidth;
    preFixedHeight = fixedHeight;
}

void FXBase::Clean() {}

float FXBase::ParamValue(const char* name, float fallback) const {
    for (const auto& p : GetParams())
        if (p->GetName() == name) return p->GetValue();
    return fallback;
}

uint32_t FXBase::Render(ProcessOpenGLStruct* frame) {
    if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0]) return FF_FAIL;
    const FFGLTextureStruct& input = *frame->inputTextures[0];
    vyr::gl::Shader& shader = MainShader();
    const float maxU = input.HardwareWidth ? float(input.Width) / float(input.HardwareWidth) : 1.0f;
    const float maxV = input.HardwareHeight ? float(input.Height) / float(input.HardwareHeight) : 1.0f;
    shader.Set("maxUV", maxU, maxV);
    shader.Set("inputTexture", 0);
    {
        vyr::gl::ScopedTexture bound(0, input.Handle);
        Quad().Draw();
    }
    return FF_SUCCESS;
}
