// Effects built for tests from any fragment text and settings, exercising the
// framework the way the shipped effect does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fx/FXBase.h"

namespace vyrtest {

struct EffectSettings {
    bool make3D = true;
    int defaultMaterial = 4;
    int maskKind = 0;
    std::vector<std::shared_ptr<ffglqs::Param>> ownParams;
    bool pre = false;
    bool state = false;
    bool brand = false;
    int stateIterations = 1;
    int echoCount = 0;  // echo history when above 0
    float echoInterval = 0.1f;
};

class TestEffect : public FXBase {
public:
    explicit TestEffect(const std::string& source, const EffectSettings& settings = EffectSettings()) {
        for (const auto& p : settings.ownParams) AddParam(p);
        if (settings.pre) EnablePre();
        if (settings.state) EnableState(1.0f, settings.stateIterations);
        if (settings.echoCount > 0) EnableHistory(settings.echoCount, settings.echoInterval);
        usesBrand = settings.brand;
        SetupEffect(source, settings.make3D, settings.defaultMaterial, settings.maskKind);
    }
    std::string MainFragmentSource() const { return BuildFragmentSource(GetFragmentShader()); }
    std::string PreFragmentSource() const { return BuildFragmentSource(PreSource()); }
    std::string StateFragmentSource() const { return BuildFragmentSource(StateSource()); }
    bool UsesBrand() const { return usesBrand; }
};

inline const char* PassThroughSource() {
    return "\nvoid main()\n{\n\tfragColor = safePM( texture( inputTexture, i_uv ) );\n}\n";
}

// Runs glslangValidator over a shader text of the given stage ("vert",
// "frag", "geom"); returns its output, or "" when the text is valid.
std::string ValidateGlsl(const std::string& source, const char* stage);
inline std::string ValidateFragment(const std::string& source) { return ValidateGlsl(source, "frag"); }

}  // namespace vyrtest
