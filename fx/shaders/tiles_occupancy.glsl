#version 410 core
// First step of the tile map: which cells of the stage input, FX_CELL_SIZE
// texels a side (fx/SharedConstants.h), hold any coverage at all. One texel
// per cell, r 1 where some alpha is above 0. Every texel of the input is read
// once, unfiltered, so no coverage can hide between filter taps: four at a
// time, by gathers of the alpha of a 2 x 2 block each. A gather at the shared
// corner of four texels (the block's lowest texel + 1, divided by the size:
// exact enough for any size below 2^20) returns exactly those four, as four
// fetches would; past the last row or column, the clamp-to-edge wrap every
// pass reads the stage input with returns the edge texel, as the clamped
// fetch did.
uniform sampler2D inputTexture;

in vec2 uv;
out vec4 fragColor;

void main()
{
	vec2 size = vec2( textureSize( inputTexture, 0 ) );
	vec2 first = floor( gl_FragCoord.xy ) * float( FX_CELL_SIZE );
	vec4 most = vec4( 0.0 );
	for ( int y = 0; y < FX_CELL_SIZE / 2; y++ )
	{
		for ( int x = 0; x < FX_CELL_SIZE / 2; x++ )
		{
			vec2 corner = first + vec2( float( 2 * x + 1 ), float( 2 * y + 1 ) );
			most = max( most, textureGather( inputTexture, corner / size, 3 ) );
		}
	}
	fragColor = vec4( max( max( most.x, most.y ), max( most.z, most.w ) ) > 0.0 ? 1.0 : 0.0, 0.0, 0.0, 1.0 );
}
