#version 410 core
// Upscale of a reduced-size result: the target's linear filter does the work.
uniform sampler2D src;

in vec2 uv;
out vec4 fragColor;

void main()
{
	fragColor = texture( src, uv );
}
