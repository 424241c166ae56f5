// The rule that turns an instance's parameters into shader uniforms of the
// same names: declarations when a program is built, values before each draw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ffglqs/Param.h"
#include "platform/gl/Shader.h"

namespace vyr {

using ParamList = std::vector<std::shared_ptr<ffglqs::Param>>;

// A host may send any float for any parameter. Values reach the shaders
// unchanged within +-1e6 (far beyond every range, so behaviour in range is
// untouched), larger magnitudes are held there so shader arithmetic cannot
// overflow, and NaN arrives as 0.
float ShaderSafe(float v);

// One declaration line per parameter group, in index order: red-green-blue
// triples become vec3, hue-saturation-brightness-alpha quadruples vec4,
// booleans and events bool, buffers nothing, everything else float.
std::string ParamUniformDeclarations(const ParamList& params);

// Uploads every parameter's value to the program that is current, with the
// same grouping. Parameters the program lacks cost a cached -1 location.
void SendParamUniforms(const ParamList& params, gl::Shader& shader);

}  // namespace vyr
