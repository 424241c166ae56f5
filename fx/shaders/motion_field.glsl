#version 410 core
// Low-resolution motion field: luma change against the previous frame, with a
// trail that spreads to its neighbours and fades by decay each frame.
// Output: r motion history, g raw motion, b luma (next frame's reference), a 1.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

in vec2 uv;
out vec4 fragColor;

// Applied to the premultiplied colour: a fading key counts as change too.
float lum( vec3 c )
{
	return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

vec3 inputAt( vec2 p )
{
	return texture( inputTexture, clamp( p, 0.0, 1.0 ) * maxUV ).rgb;
}

void main()
{
	// 2 x 2 supersample of the input, like the mask pass.
	vec2 o = fieldTexel * 0.25;
	float Lc = ( lum( inputAt( uv + vec2( -o.x, -o.y ) ) ) + lum( inputAt( uv + vec2( o.x, -o.y ) ) )
				 + lum( inputAt( uv + vec2( -o.x, o.y ) ) ) + lum( inputAt( uv + vec2( o.x, o.y ) ) ) )
			   / 4.0;

	// The previous field has this target's size: reads at this texel's
	// centre and a texel away are whole texels, fetched unfiltered (the same
	// values, but for the rounding of the interpolated uv), clamped to the
	// edge as the clamp-to-edge wrap clamps them.
	ivec2 size = textureSize( prevTex, 0 );
	ivec2 t = ivec2( gl_FragCoord.xy );
	vec4 p = texelFetch( prevTex, t, 0 );

	// Threshold 0.14 at sensitivity 0 down to 0.012 at sensitivity 1.
	float thr = mix( 0.14, 0.012, sens );
	float raw = smoothstep( thr, thr * 2.5 + 0.02, abs( Lc - p.b ) ) * warm;

	// The trail spreads to its four neighbours before it decays.
	float nb = ( texelFetch( prevTex, min( t + ivec2( 1, 0 ), size - 1 ), 0 ).r
				 + texelFetch( prevTex, max( t - ivec2( 1, 0 ), ivec2( 0 ) ), 0 ).r
				 + texelFetch( prevTex, min( t + ivec2( 0, 1 ), size - 1 ), 0 ).r
				 + texelFetch( prevTex, max( t - ivec2( 0, 1 ), ivec2( 0 ) ), 0 ).r )
			   / 4.0;
	float hist = max( raw, mix( p.r, nb, 0.5 ) * decay );

	fragColor = vec4( hist, raw, Lc, 1.0 );
}
