// A one-input effect: the fragment header adds the input texture, and the
// vertex stage scales the texture coordinate by maxUV so i_uv addresses the
// visible part of the host's (possibly larger) input texture.
#pragma once

#include "platform/ffglqs/Plugin.h"

namespace ffglqs {

class Effect : public Plugin {
public:
    Effect();

    std::string GetFragmentHeader() const override;
    std::string GetVertexShader() const override;
};

}  // namespace ffglqs
