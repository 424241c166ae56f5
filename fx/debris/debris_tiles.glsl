#version 410 core
// Which debris pieces can reach each tile of the output: the pieces' bits in
// four channels of 24 (whole numbers up to 2^24 are exact in a float). Four
// texels a tile, one per channel, in four bands of tile rows stacked one
// above the other: band k lists pieces 24 k to 24 k + 23 in its channel k and
// leaves the others 0, so that four fragments share a tile's work. The render
// pass then tests only the pieces of its tile instead of all
// FX_DEBRIS_PIECES. A piece counts when its reach (pieceReach in
// debris_room.glsl, put ahead of this text: the same circle the render pass
// tests each pixel against, a little larger for rounding) touches the tile's
// rectangle, so no piece a pixel would draw is ever missing. Dead pieces are
// never drawn and never count. A tile that reaches into the floor strip
// (uv.y below kShadowStrip, where the render pass casts floor shadows) also
// lists every live piece low enough to cast one (less than kShadowHeight
// above the floor, life at least 0.001), whatever its reach.
//
// Leaves and drops also have a tighter bound, a box around the piece, and
// count only where both touch the tile; a piece left out by the box draws
// nothing in the tile anyway. Both shapes draw, as drawPiece computes them,
// only where m > 0.001. Where their own mask is 0 the fading blob adds at
// most 0.35 x 0.294 x 0.85 exp( -1.6 rb^2 ) (0.294 is the largest endB x ( 1
// - 0.85 endB )), which passes 0.001 only for rb = |lf| < 1.672, and |lf| >=
// |l| = |dp| / szl. So:
// - a leaf's mask is 0 outside |lf.x| < 0.42, |lf.y| <= 1 (|lf| < 1.09): it
//   draws within 1.672 szl of its centre in l, and dp is squeezed along the
//   travel by 1 / ( 1 + blurLen ) before that. Its reach adds the flutter as
//   a radius all round (mFlutA x 0.2), but the flutter only shifts it
//   sideways, by an amount known here.
// - a drop's mask is 0 outside r = |q| < 1, q being dp in units of szl along
//   the travel (divided by its stretch 1 + mStretch spd 8 + blurLen) and
//   across it: it draws within the box of half-lengths max( stretch, 1.672 )
//   szl along the travel and 1.672 szl across it. Its reach is a circle with
//   the long half-length as radius.
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;

uniform float lastDt;
uniform float aspect;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform float mFlutW;
uniform float mLife;
uniform float mQuant;
uniform int mShape;
uniform vec2 tileUV; // one tile's size in uv
uniform float tilePixels; // one tile's side in pixels
uniform int tileRows; // rows of tiles: each band's height

in vec2 uv;
out vec4 fragColor;

// Whether the box centred at c with half-lengths h.x along the unit vector e
// and h.y across it overlaps the rectangle lo..hi (separating axes).
bool boxTouches( vec2 c, vec2 e, vec2 h, vec2 lo, vec2 hi )
{
	vec2 n = vec2( -e.y, e.x );
	vec2 rc = ( lo + hi ) * 0.5;
	vec2 rh = ( hi - lo ) * 0.5;
	vec2 d = rc - c;
	return abs( d.x ) <= rh.x + h.x * abs( e.x ) + h.y * abs( n.x ) &&
		   abs( d.y ) <= rh.y + h.x * abs( e.y ) + h.y * abs( n.y ) &&
		   abs( dot( d, e ) ) <= h.x + rh.x * abs( e.x ) + rh.y * abs( e.y ) &&
		   abs( dot( d, n ) ) <= h.y + rh.x * abs( n.x ) + rh.y * abs( n.y );
}

void main()
{
	float asp = max( aspect, 1e-4 );
	vec2 C = vec2( asp * 0.5, 0.5 );
	int band = int( gl_FragCoord.y ) / max( tileRows, 1 );
	vec2 tile = vec2( floor( gl_FragCoord.x ), float( int( gl_FragCoord.y ) - band * tileRows ) );
	// The tile's rectangle in the render pass's picture space (x scaled by the aspect).
	vec2 lo = tile * tileUV * vec2( asp, 1.0 );
	vec2 hi = ( tile + 1.0 ) * tileUV * vec2( asp, 1.0 );

	// Whether the tile's lowest row of pixels lies in the strip (with a margin:
	// listing a piece too many costs only time).
	bool inStrip = ( tile.y * tilePixels + 0.5 ) * ( tileUV.y / tilePixels ) < kShadowStrip + 1e-3;
	// The shapes with a box (mQuant moves a piece to its grid cell: not boxed).
	bool boxed = ( mShape == 2 || mShape == 3 ) && mQuant <= 0.5;
	uvec4 bits = uvec4( 0u );
	for ( int i = band * 24; i < band * 24 + 24; i++ )
	{
		float life = texelFetch( s1Tex, ivec2( i, 0 ), 0 ).x;
		if ( life <= 0.0 )
			continue;
		vec4 S0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
		vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
		vec4 S3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );
		float persp;
		vec2 cp;
		vec2 vP;
		float spd;
		float sz0;
		projectPiece( S0, S2, S3, C, asp, persp, cp, vP, spd, sz0 );
		float ext = pieceReach( sz0, spd, mStretch, mExpand, mFlutA, lastDt );
		float reach = abs( ext ) * 1.001 + 1e-3;
		vec2 d = max( max( lo - cp, cp - hi ), vec2( 0.0 ) );
		bool touches = dot( d, d ) <= reach * reach;
		if ( touches && boxed )
		{
			// Sized and moved as drawPiece does it.
			float endB = 1.0 - smoothstep( 0.0, 0.5, life );
			float szl = max( sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB ), 1e-5 );
			float blurLen = spd * lastDt * 0.5 / max( szl, 1e-4 );
			vec2 e;
			vec2 h;
			vec2 c = cp;
			if ( mShape == 2 )
			{
				float age = ( 1.0 - life ) * mLife;
				c.x = c.x + mFlutA / max( mFlutW, 1e-3 ) * sin( mFlutW * age + S2.y ) * persp;
				e = spd > 1e-4 ? vP / spd : vec2( 1.0, 0.0 );
				h = vec2( 1.672 * szl * ( 1.0 + blurLen ), 1.672 * szl );
			}
			else
			{
				e = spd > 1e-4 ? vP / spd : vec2( 0.0, -1.0 );
				h = vec2( max( 1.0 + mStretch * spd * 8.0 + blurLen, 1.672 ), 1.672 ) * szl;
			}
			// The same margin as the reach's, for rounding.
			touches = boxTouches( c, e, abs( h ) * 1.001 + 1e-3, lo, hi );
		}
		bool shadow = inStrip && S0.y - kFloorY < kShadowHeight && life >= 0.001;
		if ( touches || shadow )
			bits[i / 24] |= 1u << uint( i % 24 );
	}
	fragColor = vec4( bits );
}
