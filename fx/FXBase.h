// The effect framework every effect of the family derives from. An effect
// declares its own parameters, then calls SetupEffect with its fragment text;
// the framework adds the common parameters and builds the programs, and each
// frame runs its passes around the effect's own program.
#pragma once

#include <string>

#include "platform/ffglqs/Effect.h"

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override;

    bool Init() override;
    uint32_t Render(ProcessOpenGLStruct* frame) override;
    void Clean() override;

    // Points where an effect can add work to the frame; empty here.
    virtual void OnBeforeMainDraw() {}
    virtual void OnAfterMainDraw() {}
    virtual void OnFieldsReady() {}
    virtual void OnBrandUniforms(GLuint mainProgram) {}
    virtual void OnAfterBrandDraw() {}

    // Switches fixed by SetupEffect.
    int DefaultMaterial() const { return defaultMaterial; }
    bool MotionParams() const { return motionParams; }
    bool MotionReveal() const { return motionReveal; }
    bool GenericInertia() const { return genericInertia; }
    bool UsesPre() const { return usesPre; }
    bool UsesState() const { return usesState; }
    const std::string& PreSource() const { return preSource; }
    const std::string& StateSource() const { return stateSource; }

protected:
    // Called once, last in the effect's constructor. maskKind: 0 a person keyed
    // by alpha, 1 a person keyed by luma, 2 the full frame.
    void SetupEffect(const std::string& source, bool make3D, int defaultMaterial, int maskKind);

    // Memory passes an effect may switch on in its constructor, before
    // SetupEffect. Echo history: count (up to 4) past frames of the input,
    // captured every interval seconds at scale times the host viewport.
    void EnableHistory(int count, float interval = 0.1f, float scale = 0.5f);
    // State: the effect's fxState runs iterations times per frame into a
    // ping-pong pair at scale times the host viewport.
    void EnableState(float scale = 1.0f, int iterations = 1);
    // Pre: the effect's fxPre runs once per frame at scale times the render
    // size, or at exactly fixedWidth x fixedHeight (RGBA32F) when given.
    void EnablePre(float scale = 0.5f, int fixedWidth = 0, int fixedHeight = 0);

    // Reads a parameter's current value by exact name, or the fallback when the
    // effect has no parameter of that name.
    float ParamValue(const char* name, float fallback) const;

    int defaultMaterial = 0;
    bool motionParams = false;
    bool motionReveal = false;
    bool genericInertia = false;
    bool usesPre = false;
    bool usesState = false;
    bool usesBrand = false;
    std::string preSource;    // base text of the pre program, empty unless usesPre
    std::string stateSource;  // base text of the state program, empty unless usesState

    // Memory-pass settings.
    int echoCount = 0;
    float echoScale = 0.5f;
    float echoInterval = 0.1f;
    float stateScale = 1.0f;
    int stateIterations = 1;
    float preScale = 0.5f;
    double prePixelBudget = 1036800.0;
    int preFixedWidth = 0;
    int preFixedHeight = 0;
};
