// The text of a framework pass as it is compiled: its .glsl text with, right
// after the #version line, the FX_* numbers the framework's C++ shares with
// its GLSL (SharedConstantsBlock) and then the shared GLSL pieces the pass
// reads, in the order given (a piece that two programs share, such as the
// inertia taps, is written once, in a .glsl file of its own). Every pass
// program the framework and debris build is made from such a text; its
// variant's defines (gl::WithDefines, applied to the result) land above them.
//
//   BuildPassText(kGlsl_tiles_reach)
//   BuildPassText(kGlsl_inertia_lowpass, {kGlsl_inertia_taps})
#pragma once

#include <string>
#include <vector>

namespace vyr {

std::string BuildPassText(const char* text, const std::vector<const char*>& pieces = {});

}  // namespace vyr
