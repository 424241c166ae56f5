#version 410 core
// Motion history for the motion-only reveal, at the stabilised input's size.
// A texel counts as moving only when most of its 3 x 3 neighbourhood changed,
// so isolated flicker is ignored; the trail spreads and fades by decay.
// Output: r motion history, g raw motion, b 0, a 1.
uniform sampler2D curTex;  // this frame, stabilised
uniform sampler2D prevTex; // the previous stabilised frame
uniform sampler2D histTex; // the previous history
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;

in vec2 uv;
out vec4 fragColor;

float lum( vec3 c )
{
	return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

// 1 where the picture changed by at least thr in luma or (weighted) alpha.
float rawAt( vec2 p )
{
	vec4 c = texture( curTex, p );
	vec4 q = texture( prevTex, p );
	float d = max( abs( lum( c.rgb ) - lum( q.rgb ) ), abs( c.a - q.a ) * 0.8 );
	return d >= thr ? 1.0 : 0.0;
}

void main()
{
	float n = 0.0;
	for ( int j = -1; j <= 1; j++ )
		for ( int i = -1; i <= 1; i++ )
			n = n + rawAt( uv + vec2( float( i ), float( j ) ) * texel );

	// Five or more changed texels of nine count fully.
	float raw = smoothstep( 2.5, 5.0, n ) * warm;

	float hb = 0.5 * texture( histTex, uv ).r
			   + 0.125 * ( texture( histTex, uv + vec2( 2.0 * texel.x, 0.0 ) ).r
						   + texture( histTex, uv - vec2( 2.0 * texel.x, 0.0 ) ).r
						   + texture( histTex, uv + vec2( 0.0, 2.0 * texel.y ) ).r
						   + texture( histTex, uv - vec2( 0.0, 2.0 * texel.y ) ).r );
	float h = max( raw, hb * decay );

	fragColor = vec4( h, raw, 0.0, 1.0 );
}
