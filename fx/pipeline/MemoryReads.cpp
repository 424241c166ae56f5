/*
 * Hands a memory program its inputs inside an open pass: textures go through the scope, which
 * unbinds them, numbers straight to the program, which must be the pass's own.
 */
#include "fx/pipeline/MemoryReads.h"

#include "fx/pipeline/TextureUnits.h"
#include "plugin/ParamUniforms.h"

namespace vyr {

void BindMemoryReads(PassScope& pass, gl::Shader& program, const MemoryReads& reads) {
    pass.Texture(kInputUnit, "inputTexture", reads.stageInput);
    program.Set("maxUV", reads.maxU, reads.maxV);
    pass.Texture(kMaskUnit, "maskField", reads.maskField);
    program.Set("fieldTexel", reads.fieldTexel[0], reads.fieldTexel[1]);
    program.Set("beatClock", ShaderSafe(reads.beatClock));
    // With handle 0 neither unit nor sampler is touched.
    if (reads.motionField) pass.Texture(kMotionUnit, "motionField", reads.motionField);
    pass.Texture(kPhysUnit, "physField", reads.physField);
}

}  // namespace vyr
