// The instance's programs: every program its effect can need started when
// the instance is made (the table of Programs.h), those of the frame waited
// for, the others polled each frame until ready, all freed with GL.
#include "fx/FXBase.h"
#include "platform/gl/ProgramVariant.h"

vyr::EffectNeeds FXBase::Needs() const {
    return {motionParams, motionReveal, genericInertia, usesPre, usesState, echoCount > 0, skipEmptyTiles_, make3D};
}

void FXBase::StartPrograms() {
    const vyr::EffectNeeds needs = Needs();
    for (const vyr::ProgramRow& row : vyr::ProgramTable()) {
        if (!row.needed(needs)) continue;
        std::string vertex =
            row.vertex == vyr::ProgramVertex::kEffect ? GetVertexShader() : vyr::PassVertexText(row.vertex);
        std::string fragment;
        switch (row.fragment) {
            case vyr::ProgramFragment::kText: fragment = vyr::PassFragmentText(row.id); break;
            case vyr::ProgramFragment::kEffectMain: fragment = BuildFragmentSource(GetFragmentShader()); break;
            case vyr::ProgramFragment::kEffectPre: fragment = BuildFragmentSource(preSource); break;
            case vyr::ProgramFragment::kEffectState: fragment = BuildFragmentSource(stateSource); break;
        }
        // The effect's own texts get their variant's defines and the effect's
        // variant of the library.
        if (row.fragment != vyr::ProgramFragment::kText) {
            std::vector<vyr::gl::Define> defines = row.defines;
            for (const vyr::gl::Define& d : MainProgramDefines()) defines.push_back(d);
            fragment = vyr::gl::WithDefines(fragment, defines);
        }
        vyr::gl::Shader& program = Program(row.id);
        program.SetLabel(row.label);
        program.Start(vertex, fragment);
    }
    debris_.StartPrograms();
    PollPrograms();
}

bool FXBase::WaitFramePrograms() {
    const vyr::EffectNeeds needs = Needs();
    for (const vyr::ProgramRow& row : vyr::ProgramTable())
        if (row.needed(needs) && vyr::FeatureRowOf(row.feature).waited && !Program(row.id).Wait())
            return false;
    return true;
}

bool FXBase::PollPrograms() {
    const vyr::EffectNeeds needs = Needs();
    bool ready[vyr::kFeatureCount];
    for (bool& r : ready) r = true;
    bool building = false;
    for (const vyr::ProgramRow& row : vyr::ProgramTable()) {
        vyr::gl::Shader& program = Program(row.id);
        if (program.IsBuilding()) program.Poll();
        if (program.IsBuilding()) building = true;
        // A program the effect does not need is never asked for (the plan
        // never wants a feature the effect's switches leave out).
        if (row.needed(needs) && !program.IsReady()) ready[int(row.feature)] = false;
    }
    const vyr::Debris::ProgramState debris = debris_.PollPrograms();
    if (debris == vyr::Debris::ProgramState::kBuilding) building = true;
    ready[int(vyr::Feature::kDebris)] = debris == vyr::Debris::ProgramState::kReady;
    for (int f = 0; f < vyr::kFeatureCount; ++f) featureReady_[f] = ready[f];
    programsBuilding_ = building;
    return !building;
}

void FXBase::FreePrograms() {
    for (vyr::gl::Shader& program : programs_) program.FreeGLResources();
    debris_.Clean();
    inputKinds_.Forget();  // the driver's variants went with the programs
    for (bool& r : featureReady_) r = false;
    programsBuilding_ = false;
}
