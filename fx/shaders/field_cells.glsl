#version 410 core
// Which 8 x 8 cells of a field-size texture hold anything: one texel per
// cell, r 1 where some texel has a value that is not exactly 0 in the
// channels asked for. Every texel is read once, unfiltered, and tested on its
// bits, so no value, however small or odd, is missed.
//
// As written: the raw mask field's mask (r) or luma (a); the blur passes
// skip what lies out of reach of every such cell (field_spans).
// With PHYSICS_SIGNAL: the body physics' signal parts, this frame's (the
// smoothed mask's g and a) or the previous frame's (the spring target's b
// and a); the flow window skips what lies out of reach of every such cell
// (physics_reach).
uniform sampler2D fieldTex;
#ifdef PHYSICS_SIGNAL
uniform sampler2D physVTex;
#endif

in vec2 uv;
out vec4 fragColor;

// The sign bit aside, a float is 0 only when all its bits are.
bool nonZero( vec4 v )
{
	uvec4 bits = floatBitsToUint( v ) & uvec4( 0x7FFFFFFFu );
	return any( notEqual( bits, uvec4( 0u ) ) );
}

// Four texels at a time: a gather at the shared corner of a 2 x 2 block
// (its lowest texel + 1, over the size) returns exactly those four texels'
// channel, as four fetches would, and past the last row or column the
// clamp-to-edge wrap of the plugin's targets returns the edge texel, as the
// clamped fetch did.
void main()
{
	vec2 size = vec2( textureSize( fieldTex, 0 ) );
	vec2 first = floor( gl_FragCoord.xy ) * 8.0;
	bool found = false;
	for ( int y = 0; y < 4; y++ )
	{
		for ( int x = 0; x < 4; x++ )
		{
			vec2 p = ( first + vec2( float( 2 * x + 1 ), float( 2 * y + 1 ) ) ) / size;
#ifdef PHYSICS_SIGNAL
			found = found || nonZero( textureGather( fieldTex, p, 1 ) ) || nonZero( textureGather( fieldTex, p, 3 ) )
					|| nonZero( textureGather( physVTex, p, 2 ) ) || nonZero( textureGather( physVTex, p, 3 ) );
#else
			found = found || nonZero( textureGather( fieldTex, p, 0 ) ) || nonZero( textureGather( fieldTex, p, 3 ) );
#endif
		}
	}
	fragColor = vec4( found ? 1.0 : 0.0, 0.0, 0.0, 1.0 );
}
