#version 410 core
// Which 8 x 8 cells of the field carry any of the body physics' signal: one
// texel per cell, r 1 where some texel has a signal part (the smoothed
// mask's g or a) this frame or the previous one (the spring target's b and
// a) that is not exactly 0. Where none of them within reach of a texel does,
// every gradient and change the flow window would read is 0 (physics_reach).
// Every texel is read once, unfiltered, and tested on its bits, so no value,
// however small or odd, is missed.
uniform sampler2D fieldTex; // this frame's smoothed mask field: g and a
uniform sampler2D physVTex; // b and a: the previous frame's signal parts

in vec2 uv;
out vec4 fragColor;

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
			vec2 now = texelFetch( fieldTex, p, 0 ).ga;
			vec2 before = texelFetch( physVTex, p, 0 ).ba;
			// The sign bit aside, a float is 0 only when all its bits are.
			uvec4 bits = floatBitsToUint( vec4( now, before ) ) & uvec4( 0x7FFFFFFFu );
			found = found || any( notEqual( bits, uvec4( 0u ) ) );
		}
	}
	fragColor = vec4( found ? 1.0 : 0.0, 0.0, 0.0, 1.0 );
}
