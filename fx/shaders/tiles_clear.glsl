#version 410 core
// The depth of the tiles that can show something, drawn with colour writes
// off before the main pass, whose depth test then turns the others away.
in vec2 uv;
out vec4 fragColor;

void main()
{
	fragColor = vec4( 0.0 );
}
