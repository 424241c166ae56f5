#version 410 core
// One filtered read of the input per pixel, written out: the least an effect
// that touches every pixel once can cost.
uniform sampler2D src;

in vec2 uv;
out vec4 fragColor;

void main()
{
	fragColor = texture( src, uv );
}
