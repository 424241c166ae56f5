#version 410 core
// First step of the tile map: which 8 x 8 cells of the stage input hold any
// coverage at all. One texel per cell, r 1 where some alpha is above 0. Every
// texel of the input is read once, unfiltered, so no coverage can hide
// between filter taps.
uniform sampler2D inputTexture;

in vec2 uv;
out vec4 fragColor;

void main()
{
	ivec2 size = textureSize( inputTexture, 0 );
	ivec2 first = ivec2( gl_FragCoord.xy ) * 8;
	float most = 0.0;
	for ( int y = 0; y < 8; y++ )
	{
		for ( int x = 0; x < 8; x++ )
		{
			ivec2 t = min( first + ivec2( x, y ), size - 1 );
			most = max( most, texelFetch( inputTexture, t, 0 ).a );
		}
	}
	fragColor = vec4( most > 0.0 ? 1.0 : 0.0, 0.0, 0.0, 1.0 );
}
