#version 410 core
// Transparent black for the tiles where the effect draws nothing: exactly
// what its own program would write there, at a fraction of the cost.
in vec2 uv;
out vec4 fragColor;

void main()
{
	fragColor = vec4( 0.0 );
}
