#version 410 core
// The largest large blur (b) of the mask field in each 4 x 4 block of its
// texels, for the tile map to rule out whole blocks at a glance: a block
// whose largest value is at or below a level holds no texel above it.
uniform sampler2D fieldTex; // this frame's mask field

in vec2 uv;
out vec4 fragColor;

void main()
{
	ivec2 size = textureSize( fieldTex, 0 );
	ivec2 first = ivec2( gl_FragCoord.xy ) * 4;
	float most = 0.0;
	for ( int y = 0; y < 4; y++ )
		for ( int x = 0; x < 4; x++ )
			most = max( most, texelFetch( fieldTex, min( first + ivec2( x, y ), size - 1 ), 0 ).b );
	fragColor = vec4( most, 0.0, 0.0, 0.0 );
}
