#version 410 core
// Upscale of a reduced-size result: the target's linear filter does the work.
// The position comes from the fragment's window coordinates, so that a pixel
// gets the same value whether one quad over the output draws it or a span
// of tiles does.
uniform sampler2D src;
uniform vec4 fxOutput; // the output's lower-left corner (xy) and size (zw) in pixels

in vec2 uv;
out vec4 fragColor;

void main()
{
	fragColor = WindowAt( src, ( gl_FragCoord.xy - fxOutput.xy ) / fxOutput.zw );
}
