#version 410 core
// Mask pass: one field texel is a 2 x 2 supersample of the full-resolution
// input. r receives the person mask, a the coverage-weighted luma; g and b are
// left for the blur passes.
//
// Built with MOTION_FIELD, the same draw also writes the motion field to its
// second output, from the same four reads of the input (motionField below):
// both passes have the field's size and read the input at the same points.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

in vec2 uv;
layout( location = 0 ) out vec4 fragColor;

float lum( vec3 c )
{
	return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

#ifdef MOTION_FIELD
// Low-resolution motion field: luma change against the previous frame, with a
// trail that spreads to its neighbours and fades by decay each frame.
// Output: r motion history, g raw motion, b luma (next frame's reference), a 1.
uniform sampler2D prevTex;
uniform float sens;
uniform float decay;
uniform float warm;
layout( location = 1 ) out vec4 motionColor;

// Applied to the premultiplied colour: a fading key counts as change too.
vec3 inputAt( vec2 p )
{
	return texture( inputTexture, clamp( p, 0.0, 1.0 ) * maxUV ).rgb;
}

vec4 motionField()
{
	// 2 x 2 supersample of the input, like the mask.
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

	return vec4( hist, raw, Lc, 1.0 );
}
#endif

void main()
{
	// 0 alpha key, 1 luma key, 2 the whole frame is the person.
	int mode = int( maskMode + 0.5 );

	// Taps a quarter texel from the centre on each diagonal.
	vec2 o = fieldTexel * 0.25;
	vec2 taps[4] = vec2[4]( vec2( -o.x, -o.y ), vec2( o.x, -o.y ), vec2( -o.x, o.y ), vec2( o.x, o.y ) );

	float maskSum = 0.0;
	float lumaSum = 0.0;
	for ( int k = 0; k < 4; k++ )
	{
		vec4 c = texture( inputTexture, clamp( uv + taps[k], 0.0, 1.0 ) * maxUV );
		vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
		float y = lum( s );

		float mm;
		if ( mode == 1 )
			// A transparent texel stays outside however bright its colour.
			mm = smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) * step( 1e-4, c.a );
		else if ( mode == 2 )
			mm = 1.0;
		else
			mm = c.a;

		maskSum = maskSum + mm;
		lumaSum = lumaSum + y * c.a;
	}

	fragColor = vec4( maskSum / 4.0, 0.0, 0.0, lumaSum / 4.0 );
#ifdef MOTION_FIELD
	motionColor = motionField();
#endif
}
