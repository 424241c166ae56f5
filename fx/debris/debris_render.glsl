#version 410 core
// Debris render: the effect output with all FX_DEBRIS_PIECES pieces drawn
// over and under it, written to the host framebuffer. Pieces are small lit
// objects in the room (debris_room.glsl, put ahead of this text), seen in
// perspective from DCAM frame heights; those flying at the camera pass
// in front of the performer, the rest lie behind the effect's picture. Output
// is premultiplied and always valid (rgb <= a). The built-ins this text calls
// are not routed to the fx wrappers (SafeCalls), so angles, roots, powers and
// unpremultiplying are guarded here.
uniform sampler2D fxTex;    // this frame's effect output (maybe smaller than the viewport)
uniform sampler2D atlasTex; // per-piece pictures, FX_DEBRIS_ATLAS_COLUMNS x FX_DEBRIS_ATLAS_ROWS tiles
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D tileTex;  // per tile, the pieces that can reach it (24 per channel, a band each)

uniform float useTiles;     // 1: test only the pieces of this pixel's tile
uniform vec2 tileUV;        // one tile's size in uv
uniform vec4 fxTileGrid;    // the vertex stage's grid: columns and rows of tiles first
uniform float lastDt;
uniform float aspect;
uniform float ptime;
uniform float mLife;
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
uniform int mShape;

in vec2 uv;
out vec4 fragColor;

// DEBRIS_SHAPE: the one shape (mShape) this program draws. The plugin builds
// one program per shape, because a software rasterizer runs the code of every
// shape a program holds, whichever it draws; -1 keeps all nine, chosen by
// mShape (the shapes are tested one by one; mShape has one value).
#ifndef DEBRIS_SHAPE
#define DEBRIS_SHAPE -1
#endif
// The shape as the code below tests it: a constant in a program made for one
// shape, so the tests fold away with the code they guard.
#if DEBRIS_SHAPE < 0
#define SHAPE mShape
#else
#define SHAPE DEBRIS_SHAPE
#endif

// The key light of the Studio 3D look.
const vec3 Lk = vec3( -0.4472, 0.6202, 0.6202 );

float h21( vec2 p )
{
	p = fract( p * vec2( 123.34, 456.21 ) );
	p = p + dot( p, p + 45.32 );
	return fract( p.x * p.y );
}

float satan( float y, float x )
{
	return abs( x ) + abs( y ) < 1e-20 ? 0.0 : atan( y, x );
}

vec3 unpm( vec4 c, vec3 d )
{
	return c.a > 1e-3 ? c.rgb / c.a : d;
}

// The atlas at in-tile position a (0..1) of piece i's tile.
vec4 atlasAt( int i, vec2 a )
{
	vec2 tile = vec2( float( i % FX_DEBRIS_ATLAS_COLUMNS ), float( i / FX_DEBRIS_ATLAS_COLUMNS ) );
	return texture( atlasTex, ( tile + a ) / vec2( float( FX_DEBRIS_ATLAS_COLUMNS ), float( FX_DEBRIS_ATLAS_ROWS ) ) );
}

// Piece i's state and its projection (projectPiece): where it appears, how
// fast it moves on screen and how large it is.
void project( int i, vec2 C, float asp, out vec4 S0, out vec4 S2, out vec4 S3, out float persp, out vec2 cp,
			  out vec2 vP, out float spd, out float sz0 )
{
	S0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
	S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
	S3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );
	projectPiece( S0, S2, S3, C, asp, persp, cp, vP, spd, sz0 );
}

// Piece i at this pixel, composited over the front or the back layer.
void drawPiece( int i, vec2 P, vec2 C, float asp, vec3 env, vec3 floorCol, bool shiny, inout vec4 front,
				inout vec4 back, inout vec3 glowF, inout vec3 glowB )
{
	vec4 S0;
	vec4 S2;
	vec4 S3;
	float persp;
	vec2 cp;
	vec2 vP;
	float spd;
	float sz0;
	project( i, C, asp, S0, S2, S3, persp, cp, vP, spd, sz0 );
	vec2 dp0 = P - cp;

	vec4 S1 = texelFetch( s1Tex, ivec2( i, 0 ), 0 );
	if ( S1.x <= 0.0 )
		return;

	float age = ( 1.0 - S1.x ) * mLife;
	float ph = S2.y;
	// Rises from 0 to 1 over the last half of life.
	float endB = 1.0 - smoothstep( 0.0, 0.5, S1.x );
	float sz = sz0 * ( 1.0 + mExpand * ( 1.0 - S1.x ) ) * ( 1.0 + 0.35 * endB );
	float szl = max( sz, 1e-5 );

	vec2 dp = dp0 - vec2( mFlutA / max( mFlutW, 1e-3 ) * sin( mFlutW * age + ph ), 0.0 ) * persp;

	// One frame's shutter: stretched along the travel.
	float blurLen = spd * lastDt * 0.5 / max( sz, 1e-4 );
	if ( spd > 1e-4 && SHAPE != 3 && SHAPE != 6 )
	{
		vec2 e = vP / spd;
		dp = dp - e * dot( dp, e ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
	}

	// Digital pieces jump between cells of their own size.
	if ( mQuant > 0.5 )
	{
		float q = max( sz, 0.004 );
		dp = P - ( floor( cp / q ) + 0.5 ) * q;
	}

	float ang = S1.z + ( mFlutW > 0.0 ? 0.7 * sin( mFlutW * age + ph * 1.3 ) : 0.0 );
	float tilt = S3.z + ( mFlutW > 0.0 ? 0.9 * sin( mFlutW * 0.7 * age + ph ) : 0.0 );
	float ct = cos( tilt );
	// Foreshortening of the flipping piece; leaves stay mostly face-on.
	float fore = max( abs( ct ), SHAPE == 2 ? 0.38 : 0.2 );

	float ca = cos( ang );
	float sa = sin( ang );
	vec2 l = vec2( ( ca * dp.x + sa * dp.y ) / szl, ( -sa * dp.x + ca * dp.y ) / szl );
	vec2 lf = vec2( l.x / fore, l.y );

	// Never a zero vector: its length is 1 up to rounding.
	vec3 n = normalize( vec3( ca * sin( tilt ), sa * sin( tilt ), ct ) );
	float dif = abs( dot( n, Lk ) );
	float backside = ct < 0.0 ? 0.62 : 1.0;

	vec2 tuv = clamp( lf * 0.5 + 0.5, 0.02, 0.98 );
	// Where in its tile each shape reads the piece's picture. The atlas is
	// read once, at the position the shape asks for: a software rasterizer
	// would otherwise read it once for every shape it evaluates.
	vec2 at = SHAPE < 0 || SHAPE > 7 ? clamp( dp / szl * 0.5 + 0.5, 0.02, 0.98 )
			  : SHAPE <= 2 ? tuv
			  : SHAPE == 4 ? clamp( l * 0.15 + 0.5, 0.02, 0.98 )
			  : vec2( 0.5 );
	vec4 picture = atlasAt( i, at );
	float m = 0.0;
	float emissive = 0.0;
	float thick = 0.0;
	vec4 c = vec4( 0.0 );

#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 0
	if ( SHAPE == 0 )
	{
		// Irregular fragment.
		float th = satan( lf.y, lf.x );
		float rr = 0.72 + 0.14 * sin( th * 3.0 + ph ) + 0.08 * sin( th * 5.0 + ph * 1.7 );
		float r = length( lf );
		m = 1.0 - smoothstep( rr - 0.06, rr, r );
		thick = smoothstep( rr - 0.12 - ( 1.0 - fore ) * 0.25, rr - 0.04, r ) * 0.35;
		c = picture;
	}
#endif
#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 1
	if ( SHAPE == 1 )
	{
		// Polygon of 3, 4 or 5 sides; the cut edge catches light.
		float nn = 3.0 + floor( fract( ph * 0.37 ) * 3.0 );
		float th = satan( lf.y, lf.x ) + ph;
		float rp = cos( 3.14159 / nn ) / cos( mod( th, 6.28318 / nn ) - 3.14159 / nn );
		float r = length( lf );
		m = 1.0 - smoothstep( 0.82 * rp - 0.03, 0.82 * rp, r );
		thick = smoothstep( 0.82 * rp - 0.1 - ( 1.0 - fore ) * 0.35, 0.82 * rp - 0.02, r );
		c = picture;
		c.rgb = c.rgb + 0.3 * thick * c.a;
	}
#endif
#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 2
	if ( SHAPE == 2 )
	{
		// Leaf with a midrib.
		float w = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
		m = ( 1.0 - smoothstep( w - 0.05, w, abs( lf.x ) ) ) * ( abs( lf.y ) <= 1.0 ? 1.0 : 0.0 );
		thick = smoothstep( w - 0.1, w - 0.02, abs( lf.x ) ) * 0.25;
		c = picture;
		c.rgb = c.rgb * ( 0.85 + 0.3 * smoothstep( -0.4, 0.4, lf.x ) );
		c.rgb = c.rgb + vec3( 0.12, 0.14, 0.05 ) * exp( -lf.x * lf.x * 90.0 ) * c.a;
	}
#endif
#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 3
	if ( SHAPE == 3 )
	{
		// Drop: a small sphere stretched along its travel, with a rim of
		// environment light and a sharp highlight.
		vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, -1.0 );
		vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / szl;
		q.x = q.x / ( 1.0 + mStretch * spd * 8.0 + blurLen );
		float r = length( q );
		m = 1.0 - smoothstep( 0.85, 1.0, r );
		c = picture;
		vec3 body = unpm( c, vec3( 0.6 ) );
		vec3 nd = vec3( q * 0.9, sqrt( max( 1.0 - dot( q, q ) * 0.81, 0.0 ) ) );
		float fr = pow( max( 1.0 - nd.z, 0.0 ), 3.0 );
		vec3 col = mix( body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr );
		col = col + pow( max( dot( reflect( -Lk, nd ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 50.0 ) * 1.6;
		c = vec4( col, 0.85 + 0.15 * fr );
		n = nd;
		dif = 1.0;
		backside = 1.0;
	}
#endif
#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 4
	if ( SHAPE == 4 )
	{
		// Cloud of three soft lobes rolling around each other.
		float rot = age * ( 0.6 + 0.4 * fract( ph ) );
		vec2 o1 = vec2( cos( ph + rot ), sin( ph + rot ) ) * 0.45;
		vec2 o2 = vec2( cos( ph * 1.7 - rot ), sin( ph * 1.7 - rot ) ) * 0.4;
		float r = length( l );
		m = ( exp( -r * r * 2.2 ) + 0.7 * exp( -dot( l - o1, l - o1 ) * 3.0 ) +
			  0.6 * exp( -dot( l - o2, l - o2 ) * 3.5 ) ) * 0.32;
		c = vec4( unpm( picture, vec3( 0.5 ) ), 1.0 );
		emissive = mAdditive;
	}
#endif
#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 5
	if ( SHAPE == 5 )
	{
		// Light: a core with a cross-shaped flare.
		float r = length( l );
		float tw = 0.55 + 0.45 * sin( ptime * ( 14.0 + 10.0 * fract( ph ) ) + ph * 5.0 );
		m = ( exp( -r * r * 14.0 ) + ( exp( -abs( l.x ) * 22.0 ) * exp( -l.y * l.y * 1.5 ) +
									   exp( -abs( l.y ) * 22.0 ) * exp( -l.x * l.x * 1.5 ) ) * 0.5 ) *
			mix( 1.0, tw, mTwinkle );
		c = vec4( mix( unpm( picture, vec3( 1.0 ) ), vec3( 1.0 ), 0.35 ) * 1.6, 1.0 );
		emissive = 1.0;
	}
#endif
#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 6
	if ( SHAPE == 6 )
	{
		// Spark streak, white-hot cooling to orange and red.
		vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, 1.0 );
		vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / szl;
		float len = 1.0 + mStretch * spd * 14.0 + blurLen;
		float along = clamp( q.x / len, -1.0, 0.3 );
		m = exp( -q.y * q.y * 6.0 ) * smoothstep( -1.0, -0.2, along ) * ( 1.0 - smoothstep( 0.0, 0.3, q.x / len ) );
		m = m * mix( 1.0, 0.7 + 0.3 * sin( ptime * 30.0 + ph * 7.0 ), mTwinkle );
		float cool = smoothstep( 0.0, 1.0, age / max( mLife, 1e-3 ) );
		c = vec4( mix( mix( unpm( picture, vec3( 1.0, 0.7, 0.3 ) ), vec3( 1.0, 0.95, 0.8 ), 0.4 ) * 1.8,
					   vec3( 1.0, 0.35, 0.08 ), cool * 0.6 ),
				  1.0 );
		emissive = 1.0;
	}
#endif
#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 7
	if ( SHAPE == 7 )
	{
		// Grain.
		m = 1.0 - smoothstep( 0.7, 1.0, length( l ) );
		c = vec4( unpm( picture, vec3( 0.7 ) ) * ( 0.8 + 0.4 * h21( vec2( float( i ), 3.0 ) ) ), 1.0 );
	}
#endif
#if DEBRIS_SHAPE < 0 || DEBRIS_SHAPE == 8
	if ( SHAPE < 0 || SHAPE > 7 )
	{
		// Digital block, blinking off at random 15 times per second.
		if ( h21( vec2( float( i ), floor( ptime * 15.0 ) ) ) < 0.18 )
			return;
		vec2 lq = dp / szl;
		float d = max( abs( lq.x ), abs( lq.y ) );
		m = d <= 0.7 ? 1.0 : 0.0;
		thick = d >= 0.55 ? 0.4 : 0.0;
		c = picture;
	}
#endif

	// Lit as an object in the room: key light, the surrounding picture and
	// light bounced off the floor.
	if ( emissive < 0.5 && SHAPE != 3 )
	{
		vec3 alb = unpm( c, vec3( 0.5 ) );
		float nearFloor = exp( -max( S0.y - kFloorY, 0.0 ) * 10.0 );
		vec3 floorBounce = floorCol * 0.25 * nearFloor;
		vec3 col = alb * ( 0.34 + 0.8 * dif ) * backside + env * alb * 0.45 + floorBounce * alb;
		col = mix( col, col * 0.55, thick );
		if ( shiny )
			col = col + pow( max( dot( reflect( -Lk, n ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 40.0 ) * 0.8;
		c = vec4( min( col, vec3( 1.0 ) ) * c.a, c.a );
	}

	c.rgb = c.rgb * ( 0.72 + 0.56 * fract( ph * 3.17 ) );

	if ( SHAPE == 4 )
	{
		// Gas keeps its mass while it swells.
		float g = 1.0 + mExpand * ( 1.0 - S1.x );
		m = m / ( g * g );
	}
	if ( SHAPE == 5 )
	{
		float r5 = length( l );
		m = m + 0.18 / ( 1.0 + r5 * r5 * 10.0 );
	}

	// The edges melt into a blur while the piece fades.
	float rb = length( lf );
	float blob = exp( -rb * rb * 1.6 ) * 0.85;
	m = mix( m, min( m, blob ) + blob * 0.35, endB ) * ( 1.0 - 0.85 * endB );

	// Depth of field; far pieces are dimmer.
	float dz = S3.x;
	float dof = clamp( abs( dz ) * 0.35, 0.0, 0.6 );
	m = m * ( 1.0 - dof * 0.35 );
	if ( dz > 0.0 )
		c.rgb = c.rgb * ( 1.0 - clamp( dz * 0.18, 0.0, 0.45 ) );

	m = m * smoothstep( 0.0, 0.3, S1.x ) / ( 1.0 + blurLen * 0.3 );
	if ( m <= 0.001 )
		return;

	bool inFront = dz < -0.05;
	if ( emissive > 0.0 )
	{
		vec3 glow = c.rgb * m * emissive;
		if ( inFront )
			glowF = glowF + glow;
		else
			glowB = glowB + glow;
		c = c * ( 1.0 - emissive );
	}

	// A higher piece index lies over a lower one.
	c = c * m;
	if ( inFront )
		front = c + front * ( 1.0 - c.a );
	else
		back = c + back * ( 1.0 - c.a );
}

// The cheap part for piece i: its contact shadow on the floor (only in the
// bottom strip of the frame) and whether it can reach pixel P at all.
void reach( int i, vec2 P, vec2 C, float asp, bool strip, inout float floorShadow, inout uvec3 near )
{
	vec4 S0;
	vec4 S2;
	vec4 S3;
	float persp;
	vec2 cp;
	vec2 vP;
	float spd;
	float sz0;
	project( i, C, asp, S0, S2, S3, persp, cp, vP, spd, sz0 );

	float hgt = S0.y - kFloorY;
	if ( hgt < kShadowHeight && strip )
	{
		vec2 sp = vec2( P.x - cp.x, ( P.y - kFloorY ) * 5.0 );
		float life1 = texelFetch( s1Tex, ivec2( i, 0 ), 0 ).x;
		floorShadow = max( floorShadow, exp( -dot( sp, sp ) / max( sz0 * sz0 * 2.0, 1e-6 ) ) *
											exp( -max( hgt, 0.0 ) * 12.0 ) * step( 0.001, life1 ) * 0.5 );
	}

	float ext = pieceReach( sz0, spd, mStretch, mExpand, mFlutA, lastDt );
	vec2 dp0 = P - cp;
	if ( dot( dp0, dp0 ) <= ext * ext )
		near[i / 32] |= 1u << uint( i % 32 );
}

void main()
{
	vec4 f = WindowAt( fxTex, uv );
	float asp = max( aspect, 1e-4 );
	vec2 P = vec2( uv.x * asp, uv.y );
	vec2 C = vec2( asp * 0.5, 0.5 );
	vec4 front = vec4( 0.0 );
	vec4 back = vec4( 0.0 );
	float floorShadow = 0.0;
	vec3 glowF = vec3( 0.0 );
	vec3 glowB = vec3( 0.0 );
	bool shiny = SHAPE == 1 || SHAPE == 3 || SHAPE == 8;

	// First the cheap part: the floor shadow and whether a piece can reach
	// this pixel at all (one bit per piece). Only pieces in reach get the
	// costly part, in increasing index order. Shader cores that evaluate both
	// sides of a branch pay for far pieces only here. Only the pieces of this
	// pixel's tile can be in reach or, in the floor strip, cast a shadow
	// (the tile lists there also hold every live piece low enough to cast
	// one), so only those are tested.
	// Light from the surrounding picture, and from the floor below, are the
	// same for every piece at this pixel. (The render pass runs only on tiles
	// that list a piece; elsewhere the picture is copied.)
	vec4 envS = WindowAt( fxTex, uv + vec2( 0.05 / asp, 0.0 ) ) + WindowAt( fxTex, uv - vec2( 0.05 / asp, 0.0 ) ) +
				WindowAt( fxTex, uv + vec2( 0.0, 0.05 ) ) + WindowAt( fxTex, uv - vec2( 0.0, 0.05 ) );
	vec3 env = unpm( envS * 0.25, vec3( 0.0 ) ) * min( envS.a * 0.25 + 0.15, 1.0 );
	vec3 floorCol = unpm( WindowAt( fxTex, vec2( uv.x, 0.04 ) ), env );

	uvec3 near = uvec3( 0u );
	bool strip = uv.y < kShadowStrip;
	if ( useTiles > 0.5 )
	{
		// Channel k of the tile's texel in band k (debris_tiles.glsl).
		ivec2 tiles = ivec2( fxTileGrid.xy );
		ivec2 t = clamp( ivec2( floor( uv / tileUV ) ), ivec2( 0 ), tiles - 1 );
		// One loop over every candidate, lowest index first: one loop over
		// the four channels, not one per channel, with its end tested after
		// each piece (do-while). A software rasterizer runs a loop's body as
		// often as its longest lane needs, and once more, with every lane
		// stopped, when the test comes first; for the loop over the pieces
		// below that would be a whole piece at every pixel.
		uvec4 cand = uvec4( texelFetch( tileTex, t, 0 ).x, texelFetch( tileTex, t + ivec2( 0, tiles.y ), 0 ).y,
							texelFetch( tileTex, t + ivec2( 0, 2 * tiles.y ), 0 ).z,
							texelFetch( tileTex, t + ivec2( 0, 3 * tiles.y ), 0 ).w );
		if ( any( notEqual( cand, uvec4( 0u ) ) ) )
		{
			do
			{
				int c = cand.x != 0u ? 0 : ( cand.y != 0u ? 1 : ( cand.z != 0u ? 2 : 3 ) );
				uint m = cand[c];
				cand[c] = m & ( m - 1u );
				reach( c * 24 + findLSB( m ), P, C, asp, strip, floorShadow, near );
			} while ( any( notEqual( cand, uvec4( 0u ) ) ) );
		}
	}
	else
	{
		for ( int i = 0; i < FX_DEBRIS_PIECES; i++ )
			reach( i, P, C, asp, strip, floorShadow, near );
	}

	// Tested at its end, as the loop over candidates: see there.
	if ( any( notEqual( near, uvec3( 0u ) ) ) )
	{
		do
		{
			int i;
			if ( near.x != 0u )
			{
				i = findLSB( near.x );
				near.x &= near.x - 1u;
			}
			else if ( near.y != 0u )
			{
				i = 32 + findLSB( near.y );
				near.y &= near.y - 1u;
			}
			else
			{
				i = 64 + findLSB( near.z );
				near.z &= near.z - 1u;
			}
			drawPiece( i, P, C, asp, env, floorCol, shiny, front, back, glowF, glowB );
		} while ( any( notEqual( near, uvec3( 0u ) ) ) );
	}

	vec4 gB = vec4( glowB, clamp( max( glowB.r, max( glowB.g, glowB.b ) ), 0.0, 1.0 ) );
	vec4 gF = vec4( glowF, clamp( max( glowF.r, max( glowF.g, glowF.b ) ), 0.0, 1.0 ) );

	// Behind the effect: pieces, their glow, then the black floor shadow.
	vec4 behind = back + gB * ( 1.0 - back.a );
	behind = behind + vec4( 0.0, 0.0, 0.0, floorShadow ) * ( 1.0 - behind.a );
	// The effect's picture covers what lies behind it.
	vec4 res = f + behind * ( 1.0 - f.a );
	vec4 infront = front + gF * ( 1.0 - front.a );
	vec4 o = infront + res * ( 1.0 - infront.a );

	o.a = clamp( o.a, 0.0, 1.0 );
	fragColor = vec4( clamp( o.rgb, vec3( 0.0 ), vec3( o.a ) ), o.a );
}
