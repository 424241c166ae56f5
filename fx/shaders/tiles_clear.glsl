#version 410 core
// Depth only, drawn with colour writes off over the spans a pass may draw
// (the tiles that can show something before the main pass, the mask field's
// spans before each blur pass), whose depth test then turns the rest away.
in vec2 uv;
out vec4 fragColor;

void main()
{
	fragColor = vec4( 0.0 );
}
