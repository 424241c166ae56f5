#version 410 core
// The largest large blur (b) of the mask field in each block of its texels,
// FX_FIELD_BLOCK_SIZE a side (fx/SharedConstants.h), for the tile map to rule
// out whole blocks at a glance: a block whose largest value is at or below a
// level holds no texel above it.
uniform sampler2D fieldTex; // this frame's mask field

in vec2 uv;
out vec4 fragColor;

// Four texels at a time, as the tile cells read theirs (tiles_occupancy.glsl):
// a gather at the shared corner of each 2 x 2 block returns exactly its four
// texels, the edge texel past the last row or column.
void main()
{
	vec2 size = vec2( textureSize( fieldTex, 0 ) );
	vec2 first = floor( gl_FragCoord.xy ) * float( FX_FIELD_BLOCK_SIZE );
	vec4 most = vec4( 0.0 );
	for ( int y = 0; y < FX_FIELD_BLOCK_SIZE / 2; y++ )
		for ( int x = 0; x < FX_FIELD_BLOCK_SIZE / 2; x++ )
			most = max( most, textureGather( fieldTex, ( first + vec2( float( 2 * x + 1 ), float( 2 * y + 1 ) ) ) / size, 2 ) );
	fragColor = vec4( max( max( most.x, most.y ), max( most.z, most.w ) ), 0.0, 0.0, 0.0 );
}
