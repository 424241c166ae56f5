// The inertia low-pass of big outputs: the taps of the spring's displacement
// that the main wrapper would take at every output pixel (inertia_taps.glsl),
// taken once per field texel instead, for the main pass to read.
#include <algorithm>

#include "fx/FXBase.h"

void FXBase::RunInertiaLowPass(Frame& f) {
    vyr::gl::Shader& program = Program(vyr::ProgramId::kInertia);
    auto pass = Pass(inertiaTarget_, program, f);
    pass.Texture(0, "physTex", phys_[physIndex_].Texture());
    // The aspect the main program's own taps use (resolution.y / resolution.x).
    program.Set("aspYX", f.plan.resolution[1] / std::max(1.0f, f.plan.resolution[0]));
    pass.Draw();
}
