// Effect setup: the framework's common parameters, display names and feature
// switches, decided once from what the effect declared.
#include <algorithm>

#include "fx/EffectAssembly.h"
#include "fx/FXBase.h"
#include "fx/pipeline/FrameMath.h"
#include "platform/os/Platform.h"

namespace {

void AddRange(FXBase& fx, const char* name, float value, float min, float max) {
    fx.AddParam(ffglqs::ParamRange::Create(name, value, {min, max}));
}

std::string DisplayName(std::string name) {
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

}  // namespace

void FXBase::SetupEffect(const std::string& source, bool make3D, int material, int maskKind) {
    defaultMaterial = std::clamp(material, 0, 9);
    // A diagnostic switch, read when the instance is made: every frame does
    // all the work as written, none of the cheaper paths that draw the same
    // picture (the shader shortcuts, the lean program, tile skipping, the
    // per-shape debris programs and their tile lists).
    fullWork_ = vyr::os::EnvSwitchOn("FX_FULL_WORK");

    // An effect with its own "Motion_Sens" handles motion itself.
    bool ownMotion = false;
    for (const auto& p : GetParams())
        if (p->GetName() == "Motion_Sens") ownMotion = true;
    if (!ownMotion) {
        AddParam(ffglqs::ParamOption::Create("Motion_Mode", std::vector<std::string>{"No Motion", "Motion"}, 0));
        AddRange(*this, "Motion", 1.0f, 0.0f, 1.0f);
        AddRange(*this, "Motion_Sens", vyr::kMotionSensDefault, 0.0f, 1.0f);
        AddRange(*this, "Motion_Decay", vyr::kMotionDecayDefault, 0.0f, 0.99f);
        motionReveal = true;
        motionParams = true;
    }

    // The whole picture rides the body unless the effect reads the physics itself.
    genericInertia = source.find("bodyVel") == std::string::npos && source.find("inertia") == std::string::npos;

    this->make3D = make3D;
    if (make3D) AddRange(*this, "Studio_3D", 0.0f, 0.0f, 1.0f);
    AddRange(*this, "Debris", 0.35f, 0.0f, 1.0f);
    AddRange(*this, "Collide", 1.0f, 0.0f, 1.0f);
    AddRange(*this, "Ground", 1.0f, 0.0f, 1.0f);
    AddParam(ffglqs::ParamOption::Create(
        "Material",
        std::vector<std::string>{"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire",
                                 "Light", "Sparks", "Sand Dust", "Digital"},
        0));
    AddRange(*this, "Edge_Smooth", 0.8f, 0.0f, 1.0f);
    AddRange(*this, "Inertia", 1.0f, 0.0f, 2.0f);
    AddParam(ffglqs::ParamOption::Create("Scope", std::vector<std::string>{"Full Frame", "Person"},
                                         maskKind == 2 ? 0 : 1));
    AddParam(ffglqs::ParamOption::Create("Mask_Source", std::vector<std::string>{"Alpha (VyrAlpha)", "Luma Key"},
                                         maskKind == 1 ? 1 : 0));
    AddRange(*this, "Luma_Key", 0.12f, 0.0f, 1.0f);
    AddParam(ffglqs::ParamOption::Create("Render_Scale", std::vector<std::string>{"Auto", "Full", "75%", "50%"}, 0));

    const auto& params = GetParams();
    for (unsigned i = 0; i < params.size(); ++i) SetParamDisplayNameQuiet(i, DisplayName(params[i]->GetName()));

    vyr::FeatureSwitches switches;
    switches.genericInertia = genericInertia;
    switches.make3D = make3D;
    switches.motionReveal = motionReveal;
    switches.brand = usesBrand;
    SetFragmentShader(vyr::BuildMainBaseText(source, switches));
    if (usesPre) preSource = vyr::BuildPreBaseText(source);
    if (usesState) stateSource = vyr::BuildStateBaseText(source);
}
