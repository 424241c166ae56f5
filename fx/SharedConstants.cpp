/*
 * Turns C++ float constants into GLSL #define lines, with one general formatter and one fixed list
 * that feeds it.
 */
#include "fx/SharedConstants.h"

#include <charconv>

namespace vyr {

std::string DefineBlock(std::initializer_list<SharedConstant> constants) {
    std::string block;
    for (const SharedConstant& c : constants) {
        char text[32];
        // to_chars writes no terminating zero, so the string is built from the returned end
        // pointer.
        const auto end = std::to_chars(text, text + sizeof text, c.value).ptr;
        std::string value(text, end);
        // 2.0f is written as 2 and becomes 2.0; 0.02 and 1e+10 already read as floats and stay.
        if (value.find_first_of(".e") == std::string::npos) value += ".0";
        block += std::string("#define ") + c.name + " " + value + "\n";
    }
    return block;
}

std::string SharedConstantsBlock() {
    // A constant added to the header reaches the shaders through this block only once it is listed
    // here.
    return DefineBlock({{"FX_INERTIA_CAP", kInertiaCap},
                        {"FX_SHADOW_OFFSET_X", kShadowOffsetX},
                        {"FX_SHADOW_OFFSET_Y", kShadowOffsetY},
                        {"FX_SHADOW_START", kShadowStart},
                        {"FX_RIM_EDGE", kRimEdge},
                        {"FX_RIM_INSET", kRimInset},
                        {"FX_RIM_LUMPY", kRimLumpy},
                        {"FX_RIM_LEVEL_BASE", kRimLevelBase},
                        {"FX_RIM_LEVEL_PER_INSET", kRimLevelPerInset},
                        {"FX_RIM_HALF_WIDTH_BASE", kRimHalfWidthBase},
                        {"FX_RIM_HALF_WIDTH_PER_WIDTH", kRimHalfWidthPerWidth},
                        {"FX_RIM_NOISE_SWING", kRimNoiseSwing}});
}

}  // namespace vyr
