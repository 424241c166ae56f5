// The mask field's slopes: what the volume looks (vol3D, Studio 3D's relief)
// read around a point as four filtered reads of the field, two texels to
// either side along each axis, written once per field texel so that each
// look reads them back with one filtered read (field_slopes.glsl, and
// slopesAt in common.glsl for why the two are equal). At 1920x1080 that
// takes the main pass from ten field reads per pixel for the two looks to
// five, for one pass over 482 x 272 texels. Only frames drawn with the main
// program need it: the lean one has neither look.
#include "fx/pipeline/Fields.h"

namespace vyr {

void Fields::RunSlopes(const PassContext& ctx, const SlopesPipelines& pipelines, bool oneAtATime) {
    // Both targets in one pass where the driver takes them on one
    // framebuffer; otherwise one pass each.
    const GLuint both = oneAtATime ? 0 : slopesBoth_;
    const int passes = both ? 1 : 2;
    for (int i = 0; i < passes; ++i) {
        const GLuint fbo = both ? both : i == 0 ? slopes_.Fbo() : maskSlopes_.Fbo();
        const Pipeline& pipeline = both ? pipelines.both : i == 0 ? pipelines.first : pipelines.second;
        PassScope pass(fbo, slopes_.Width(), slopes_.Height(), pipeline, ctx);
        pass.Texture(0, "fieldTex", field_.Newest().Texture());
        pass.Program().Set("maskFirst", float(i));
        pass.Draw();
    }
}

}  // namespace vyr
