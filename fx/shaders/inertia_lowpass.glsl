#version 410 core
// Once-per-frame low-pass of the spring displacement for big outputs, so the
// main wrapper reads one texel instead of nine taps per output pixel. The
// taps, weights and aspect factor match the wrapper's own low-pass.
uniform sampler2D physTex;
uniform float aspYX; // viewport height / width: keeps the tap disc circular on screen

in vec2 uv;
out vec4 fragColor;

void main()
{
	vec2 sum = vec2( 0.0 );
	float wsum = 0.0;
	for ( int k = 0; k < 9; k++ )
	{
		// Golden-angle spiral within 0.04 frame heights; the centre counts twice.
		float a = 2.39996 * float( k );
		float r = k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / 8.0 );
		vec2 q = clamp( uv + vec2( cos( a ) * r * aspYX, sin( a ) * r ), 0.0, 1.0 );
		float w = k == 0 ? 2.0 : 1.0;
		sum = sum + w * texture( physTex, q ).ba;
		wsum = wsum + w;
	}
	fragColor = vec4( sum / wsum, 0.0, 1.0 );
}
