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
bool nonZero( vec2 v )
{
	uvec2 bits = floatBitsToUint( v ) & uvec2( 0x7FFFFFFFu );
	return bits.x != 0u || bits.y != 0u;
}

void main()
{
	ivec2 size = textureSize( fieldTex, 0 );
	ivec2 first = ivec2( gl_FragCoord.xy ) * 8;
	bool found = false;
	for ( int y = 0; y < 8; y++ )
	{
		for ( int x = 0; x < 8; x++ )
		{
			ivec2 p = min( first + ivec2( x, y ), size - 1 );
#ifdef PHYSICS_SIGNAL
			found = found || nonZero( texelFetch( fieldTex, p, 0 ).ga ) || nonZero( texelFetch( physVTex, p, 0 ).ba );
#else
			found = found || nonZero( texelFetch( fieldTex, p, 0 ).ra );
#endif
		}
	}
	fragColor = vec4( found ? 1.0 : 0.0, 0.0, 0.0, 1.0 );
}
