#version 410 core
// Separable blur of the mask field, run once horizontally and once
// vertically. The horizontal pass blurs the raw mask (r) into g and b; the
// vertical pass then blurs those two channels along the other axis. r and a
// pass through untouched. Samples past the border repeat the edge texel
// through the target's clamp-to-edge wrap.
uniform sampler2D src;
uniform vec2 dir; // one texel step along the blur axis

// Built once per axis (BLUR_VERTICAL 0 or 1), so that each program reads
// only the channels its axis blurs.
#ifndef BLUR_VERTICAL
#define BLUR_VERTICAL 0
#endif

in vec2 uv;
out vec4 fragColor;

void main()
{
	vec4 c = texture( src, uv );
	bool horizontal = BLUR_VERTICAL == 0;

	// Small blur: sigma 2 texels, 9 taps.
	float smallSum = 0.0;
	float smallW = 0.0;
	for ( int i = -4; i <= 4; i++ )
	{
		float w = exp( -float( i * i ) / 8.0 );
		vec4 s = texture( src, uv + dir * float( i ) );
		smallSum = smallSum + w * ( horizontal ? s.r : s.g );
		smallW = smallW + w;
	}

	// Large blur: 15 taps three texels apart, sigma 12 texels.
	float largeSum = 0.0;
	float largeW = 0.0;
	for ( int i = -7; i <= 7; i++ )
	{
		float w = exp( -float( i * i ) / 32.0 );
		vec4 s = texture( src, uv + dir * float( i ) * 3.0 );
		largeSum = largeSum + w * ( horizontal ? s.r : s.b );
		largeW = largeW + w;
	}

	fragColor = vec4( c.r, smallSum / smallW, largeSum / largeW, c.a );
}
