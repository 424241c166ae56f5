#version 410 core
// Mask pass: one field texel is a 2 x 2 supersample of the full-resolution
// input. r receives the person mask, a the coverage-weighted luma; g and b are
// left for the blur passes.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

in vec2 uv;
out vec4 fragColor;

float lum( vec3 c )
{
	return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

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
}
