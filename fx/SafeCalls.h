// Routes calls of the GLSL built-ins whose results are undefined for some
// arguments (pow, sqrt, log, log2, atan, normalize, smoothstep) to the fx
// wrappers of the same name, whose results are defined everywhere.
#pragma once

#include <string>

namespace vyr {

// A call is a guarded word that does not continue a name or member on its
// left and is followed, after blanks and tabs only, by "(". Comments,
// preprocessor lines and types are not understood: the rewrite is textual.
std::string SafeCalls(const std::string& text);

}  // namespace vyr
