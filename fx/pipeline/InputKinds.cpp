#include "fx/pipeline/InputKinds.h"

#include <algorithm>

#include "fx/pipeline/StandIns.h"

namespace vyr {

bool InputKinds::Met(GLenum format, int powerOfTwoSides) const {
    return std::any_of(kinds_.begin(), kinds_.end(),
                       [&](const Kind& k) { return k.format == format && k.powerOfTwoSides == powerOfTwoSides; });
}

void InputKinds::Prepare(const PassContext& pass, const Readers& readers, GLuint hostTexture, GLenum format,
                         int powerOfTwoSides) {
    // The draws leave nothing behind: the frame's own passes then draw as
    // they would have.
    StandIns standIns;
    bool all = true;
    for (const Pipeline* reader : readers) all = standIns.Draw(pass, *reader, hostTexture, pass.hostFbo) && all;
    standIns.Release();
    if (all) Add(format, powerOfTwoSides);
}

}  // namespace vyr
