#version 410 core
// Which debris pieces can reach each 16 x 16 pixel tile of the output: one
// texel per tile, the pieces' bits in four channels of 24 (whole numbers up
// to 2^24 are exact in a float). The render pass then tests only the pieces
// of its tile instead of all 96. A piece counts when its reach (the same
// circle the render pass tests each pixel against, a little larger for
// rounding) touches the tile's rectangle, so no piece a pixel would draw is
// ever missing. Dead pieces are never drawn and never count. A tile that
// reaches into the floor strip (uv.y below 0.08, where the render pass
// casts floor shadows) also lists every live piece low enough to cast one
// (less than 0.2 above the floor, life at least 0.001), whatever its reach.
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;

uniform float lastDt;
uniform float aspect;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform vec2 tileUV; // one tile's size in uv
uniform float tilePixels; // one tile's side in pixels

in vec2 uv;
out vec4 fragColor;

const float DCAM = 2.0;

void main()
{
	float asp = max( aspect, 1e-4 );
	vec2 C = vec2( asp * 0.5, 0.5 );
	vec2 tile = floor( gl_FragCoord.xy );
	// The tile's rectangle in the render pass's picture space (x scaled by the aspect).
	vec2 lo = tile * tileUV * vec2( asp, 1.0 );
	vec2 hi = ( tile + 1.0 ) * tileUV * vec2( asp, 1.0 );

	// Whether the tile's lowest row of pixels lies in the strip (with a margin:
	// listing a piece too many costs only time).
	bool inStrip = ( tile.y * tilePixels + 0.5 ) * ( tileUV.y / tilePixels ) < 0.08 + 1e-3;
	uvec4 bits = uvec4( 0u );
	for ( int i = 0; i < 96; i++ )
	{
		if ( texelFetch( s1Tex, ivec2( i, 0 ), 0 ).x <= 0.0 )
			continue;
		vec4 S0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
		vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
		vec4 S3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );
		float persp = DCAM / max( DCAM + S3.x, 0.35 );
		vec2 cp = C + ( vec2( S0.x * asp, S0.y ) - C ) * persp;
		float spd = length( vec2( S0.z * asp, S0.w ) * persp );
		float sz0 = S2.x * persp;
		float ext = sz0 * ( 1.0 + mStretch * spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;
		float reach = abs( ext ) * 1.001 + 1e-3;
		vec2 d = max( max( lo - cp, cp - hi ), vec2( 0.0 ) );
		bool shadow = inStrip && S0.y - 0.03 < 0.2 && texelFetch( s1Tex, ivec2( i, 0 ), 0 ).x >= 0.001;
		if ( dot( d, d ) <= reach * reach || shadow )
			bits[i / 24] |= 1u << uint( i % 24 );
	}
	fragColor = vec4( bits );
}
