#include "fx/pipeline/StageCopy.h"

namespace vyr {

bool StageCopy::Prepare(int width, int height) {
    // Without it the passes read the host's texture itself: the same picture
    // but for the 8-bit rounding.
    if (width <= 0 || height <= 0) return false;
    return target_.Ensure(width, height, GL_RGBA8, false, gl::Extent::kNeverPowerOfTwo);
}

GLuint StageCopy::Draw(const PassContext& pass, const Pipeline& pipeline, GLuint hostTexture) {
    {
        auto scope = pass.Pass(target_, pipeline);
        scope.Texture(0, "inputTexture", hostTexture);
        scope.Draw();
    }
    return target_.Texture();
}

}  // namespace vyr
