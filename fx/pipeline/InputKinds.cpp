#include "fx/pipeline/InputKinds.h"

#include <algorithm>

#include "fx/pipeline/StandIns.h"

namespace vyr {

bool InputKinds::Met(const InputKind& kind) const {
    return std::any_of(kinds_.begin(), kinds_.end(), [&](const InputKind& k) { return k == kind; });
}

void InputKinds::Prepare(const PassContext& pass, const Readers& readers, GLuint hostTexture,
                         const InputKind& kind) {
    // The draws leave nothing behind: the frame's own passes then draw as
    // they would have.
    StandIns standIns;
    bool all = true;
    for (const Pipeline* reader : readers) all = standIns.Draw(pass, *reader, hostTexture, pass.hostFbo) && all;
    standIns.Release();
    if (all) Add(kind);
}

}  // namespace vyr
