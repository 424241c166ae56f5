#version 410 core
// Which 8 x 8 cells of the raw mask field hold anything: one texel per cell,
// r 1 where some texel has a mask (r) or luma (a) that is not exactly 0. The
// blur passes skip what lies out of reach of every such cell (field_spans).
// Every texel is read once, unfiltered, and tested on its bits, so no value,
// however small or odd, is missed.
uniform sampler2D fieldTex;

in vec2 uv;
out vec4 fragColor;

void main()
{
	ivec2 size = textureSize( fieldTex, 0 );
	ivec2 first = ivec2( gl_FragCoord.xy ) * 8;
	bool any = false;
	for ( int y = 0; y < 8; y++ )
	{
		for ( int x = 0; x < 8; x++ )
		{
			vec4 t = texelFetch( fieldTex, min( first + ivec2( x, y ), size - 1 ), 0 );
			// The sign bit aside, a float is 0 only when all its bits are.
			uvec2 bits = floatBitsToUint( t.ra ) & uvec2( 0x7FFFFFFFu );
			any = any || bits.x != 0u || bits.y != 0u;
		}
	}
	fragColor = vec4( any ? 1.0 : 0.0, 0.0, 0.0, 1.0 );
}
