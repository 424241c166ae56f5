#version 410 core
// Motion history for the motion-only reveal, at the stabilised input's size.
// A texel counts as moving only when most of its 3 x 3 neighbourhood changed,
// so isolated flicker is ignored; the trail spreads and fades by decay.
// Output: r motion history, g raw motion, b 0, a 1.
uniform sampler2D curTex;  // this frame, stabilised
uniform sampler2D prevTex; // the previous stabilised frame
uniform sampler2D histTex; // the previous history
uniform float thr;
uniform float decay;
uniform float warm;
uniform vec2 stageSize;    // the stabilisation's size in texels (its textures may be allocated larger)

in vec2 uv;
out vec4 fragColor;

float lum( vec3 c )
{
	return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

// Every read is at a texel centre of a texture of the target's own size
// (this texel's, or a whole number of texels away): a filtered read there is
// the texel, so each is fetched unfiltered (the same value, but for the
// rounding of the interpolated uv), clamped to the edge as the clamp-to-edge
// wrap clamps it.
ivec2 Clamped( ivec2 p, ivec2 size )
{
	return clamp( p, ivec2( 0 ), size - 1 );
}

// 1 where the picture changed by at least thr in luma or (weighted) alpha.
float rawAt( ivec2 p )
{
	vec4 c = texelFetch( curTex, p, 0 );
	vec4 q = texelFetch( prevTex, p, 0 );
	float d = max( abs( lum( c.rgb ) - lum( q.rgb ) ), abs( c.a - q.a ) * 0.8 );
	return d >= thr ? 1.0 : 0.0;
}

void main()
{
	ivec2 size = ivec2( stageSize );
	ivec2 t = ivec2( gl_FragCoord.xy );
	float n = 0.0;
	for ( int j = -1; j <= 1; j++ )
		for ( int i = -1; i <= 1; i++ )
			n = n + rawAt( Clamped( t + ivec2( i, j ), size ) );

	// Five or more changed texels of nine count fully.
	float raw = smoothstep( 2.5, 5.0, n ) * warm;

	float hb = 0.5 * texelFetch( histTex, t, 0 ).r
			   + 0.125 * ( texelFetch( histTex, Clamped( t + ivec2( 2, 0 ), size ), 0 ).r
						   + texelFetch( histTex, Clamped( t - ivec2( 2, 0 ), size ), 0 ).r
						   + texelFetch( histTex, Clamped( t + ivec2( 0, 2 ), size ), 0 ).r
						   + texelFetch( histTex, Clamped( t - ivec2( 0, 2 ), size ), 0 ).r );
	float h = max( raw, hb * decay );

	fragColor = vec4( h, raw, 0.0, 1.0 );
}
