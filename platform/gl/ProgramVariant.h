// The one way a program variant is made: defines put right after the text's
// #version line (where GLSL allows them to steer everything below), in the
// order given. The passes' texts are written with their variants' defaults
// under #ifndef, so the text without defines is the common variant.
//
//   WithDefines(kGlsl_stabilise, {{"SAME_SIZE", "1"}})
//   WithDefines(mainText, {{"FX_LEAN", "1"}})
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vyr::gl {

struct Define {
    std::string name;
    std::string value;
};

// Lines put right after the text's #version line (at its start without
// one); block ends with a line break.
inline std::string AfterVersion(std::string text, const std::string& block) {
    if (block.empty()) return text;
    const size_t version = text.find("#version");
    const size_t line = version == std::string::npos ? std::string::npos : text.find('\n', version);
    if (version == std::string::npos)
        text.insert(0, block);
    else if (line == std::string::npos)
        text += "\n" + block;
    else
        text.insert(line + 1, block);
    return text;
}

inline std::string WithDefines(std::string text, const std::vector<Define>& defines) {
    std::string block;
    for (const Define& d : defines) block += "#define " + d.name + " " + d.value + "\n";
    return AfterVersion(std::move(text), block);
}

}  // namespace vyr::gl
