#version 410 core
// An 8-bit copy of a host's input that comes in another format (16-bit or
// float, sRGB), texel for texel over the whole allocated texture, made when
// no stabilisation runs: every later pass then reads RGBA8, as it reads the
// stabilisation's output when that runs. The target's unorm conversion
// rounds to the nearest step and clamps to 0..1, as the stabilisation's
// RGBA8 output does.
uniform sampler2D inputTexture;

out vec4 fragColor;

void main()
{
	fragColor = texelFetch( inputTexture, ivec2( gl_FragCoord.xy ), 0 );
}
