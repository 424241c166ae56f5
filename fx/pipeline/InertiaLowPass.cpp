// The inertia low-pass of big outputs: the taps of the spring's displacement
// that the main wrapper would take at every output pixel (inertia_taps.glsl),
// taken once per field texel instead, for the main pass to read.
#include "fx/pipeline/Fields.h"

namespace vyr {

void Fields::RunInertia(const PassContext& ctx, const Pipeline& pipeline, float aspYX) {
    auto pass = ctx.Pass(inertiaTarget_, pipeline);
    pass.Texture(0, "physTex", phys_[physIndex_].Texture());
    // The aspect the main program's own taps use.
    pass.Program().Set("aspYX", aspYX);
    pass.Draw();
}

}  // namespace vyr
