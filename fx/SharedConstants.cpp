/*
 * Turns pairs of a define name and a C++ number into GLSL #define text. One formatter walks the
 * pairs in order and picks the integer or float spelling from the type each variant holds. The
 * framework's own table is built once, but its text is built anew on each call.
 */
#include "fx/SharedConstants.h"

#include <charconv>

namespace vyr {

std::string DefineBlock(const std::vector<SharedConstant>& constants) {
    std::string block;
    for (const SharedConstant& c : constants) {
        // Room for the longest int (11 characters) or shortest-form float (15). to_chars writes no
        // terminator, so the pointer it returns marks the end.
        char text[32];
        std::string value;
        if (const int* integer = std::get_if<int>(&c.value)) {
            value.assign(text, std::to_chars(text, text + sizeof text, *integer).ptr);
        } else {
            value.assign(text, std::to_chars(text, text + sizeof text, std::get<float>(c.value)).ptr);
            // 1.0f comes out as "1" and becomes "1.0"; "0.02" and "1e+10" already read as floats.
            if (value.find_first_of(".e") == std::string::npos) value += ".0";
        }
        block += std::string("#define ") + c.name + " " + value + "\n";
    }
    return block;
}

const std::vector<SharedConstant>& SharedConstantTable() {
    // Built on the first call and kept, so the returned reference stays valid. Each constant's
    // type picks the constructor: kCellSize, an int, gives "#define FX_CELL_SIZE 8".
    static const std::vector<SharedConstant> table = {
        {"FX_INERTIA_CAP", kInertiaCap},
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
        {"FX_RIM_NOISE_SWING", kRimNoiseSwing},
        {"FX_CELL_SIZE", kCellSize},
        {"FX_FIELD_BLOCK_SIZE", kFieldBlockSize},
        {"FX_DEBRIS_PIECES", kDebrisPieces},
        {"FX_DEBRIS_ATLAS_COLUMNS", kDebrisAtlasColumns},
        {"FX_DEBRIS_ATLAS_ROWS", kDebrisAtlasRows},
    };
    return table;
}

std::string SharedConstantsBlock() { return DefineBlock(SharedConstantTable()); }

}  // namespace vyr
