/*
 * Declares one required input and adds to the base shaders what is needed to sample it.
 */
#include "platform/ffglqs/Effect.h"

namespace ffglqs {

namespace {
const char* const kEffectInputs = R"(		in vec2 i_uv;
		uniform sampler2D inputTexture;
)";

const char* const kEffectVertexShader = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
uniform vec2 maxUV;
out vec2 i_uv;
void main()
{
	gl_Position = vPosition;
	i_uv = vUV * maxUV;
}
)";
}  // namespace

Effect::Effect() {
    SetMinInputs(1);
    SetMaxInputs(1);
}

// The base header goes first because it carries the #version line, which GLSL requires before any
// declaration.
std::string Effect::GetFragmentHeader() const { return Plugin::GetFragmentHeader() + kEffectInputs; }

std::string Effect::GetVertexShader() const { return kEffectVertexShader; }

}  // namespace ffglqs
