#include "fx/pipeline/InputKinds.h"

#include <algorithm>

#include "platform/gl/RenderTarget.h"

namespace vyr {

bool InputKinds::Met(GLenum format, int powerOfTwoSides) const {
    return std::any_of(kinds_.begin(), kinds_.end(),
                       [&](const Kind& k) { return k.format == format && k.powerOfTwoSides == powerOfTwoSides; });
}

void InputKinds::Prepare(const PassContext& pass, const Readers& readers, GLuint hostTexture, GLenum format,
                         int powerOfTwoSides) {
    // The targets the three programs draw into and read their history from
    // are RGBA8 and of no power-of-two side, as the real ones are. The
    // draws leave nothing behind: the frame's own passes then draw as they
    // would have.
    gl::RenderTarget target, history;
    constexpr auto kAsStage = gl::Extent::kNeverPowerOfTwo;
    if (target.Create(3, 3, GL_RGBA8, false, kAsStage) && history.Create(3, 3, GL_RGBA8, false, kAsStage)) {
        target.SetLabel("vyr input kind");
        history.SetLabel("vyr input kind (history)");
        for (gl::Shader* program : {&readers.stabiliseSameSize, &readers.stabilise, &readers.stageCopy}) {
            auto scope = pass.Pass(target, *program);
            scope.Texture(0, "inputTexture", hostTexture);
            if (program != &readers.stageCopy) scope.Texture(1, "prevTex", history.Texture());
            scope.Draw();
        }
        kinds_.push_back({format, powerOfTwoSides});
    }
    target.Release();
    history.Release();
}

}  // namespace vyr
