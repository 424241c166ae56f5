
// ---------------------------------------------------------------- IMAG helpers
// Shared by the IMAG family of effects. Positions are uv (0..1 over the visible
// image) unless named P (height 1, width ASPECT()).

// First line of every entry function: the pixel's uv and its P position, and
// the straight input colour C with its luma L for effects that work on them
// (unused values cost nothing, the compiler drops them).
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP( uv ); vec3 C = S( uv ); float L = luma( C );

// Straight input colour and its luma at uv p.
vec3 S( vec2 p )
{
	return srcRGB( p );
}

float LU( vec2 p )
{
	return luma( srcRGB( p ) );
}

// Steps r times a second, for effects that change in jumps.
float tick( float r )
{
	return floor( time * r );
}

// Film grain that changes every frame, centred on 0.
float grain( float amt )
{
	return ( hash21( gl_FragCoord.xy + fract( time * 13.7 ) * 97.0 ) - 0.5 ) * amt;
}

// Branch-free conversions; the 1e-10 keeps grey and black away from 0 / 0.
vec3 rgb2hsv( vec3 c )
{
	vec4 K = vec4( 0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0 );
	vec4 p = mix( vec4( c.bg, K.wz ), vec4( c.gb, K.xy ), step( c.b, c.g ) );
	vec4 q = mix( vec4( p.xyw, c.r ), vec4( c.r, p.yzx ), step( p.x, c.r ) );
	float d = q.x - min( q.w, q.y );
	float e = 1.0e-10;
	return vec3( abs( q.z + ( q.w - q.y ) / ( 6.0 * d + e ) ), d / ( q.x + e ), q.x );
}

vec3 hsv2rgb( vec3 c )
{
	vec4 K = vec4( 1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0 );
	vec3 p = abs( fract( c.xxx + K.xyz ) * 6.0 - K.www );
	return c.z * mix( K.xxx, clamp( p - K.xxx, 0.0, 1.0 ), c.y );
}

// Fully bright colour of hue h (wrapping) and saturation sat.
vec3 hueRGB( float h, float sat )
{
	return hsv2rgb( vec3( fract( h ), sat, 1.0 ) );
}

// Contrast around mid grey; c 0 leaves v alone, c 1 triples the slope.
float contrastF( float v, float c )
{
	return clamp( ( v - 0.5 ) * ( 1.0 + 2.0 * c ) + 0.5, 0.0, 1.0 );
}

// Soft blur of the straight input over r output pixels: the centre, and eight
// directions at r and r / 2 (the inner ring weighted 1.5).
vec3 blurR( vec2 uv, float r )
{
	vec3 s = 2.0 * S( uv );
	for ( int i = 0; i < 8; i++ )
	{
		float a = float( i ) * 0.785398 + 0.39;
		vec2 d = vec2( cos( a ), sin( a ) ) / resolution;
		s = s + S( uv + d * r ) + 1.5 * S( uv + d * ( r * 0.5 ) );
	}
	return s / 22.0;
}

// Cellular noise: distances from q to the nearest and second-nearest feature
// point of the 3 x 3 cells around it.
vec2 vor( vec2 q )
{
	vec2 b = floor( q );
	float d1 = 9.0;
	float d2 = 9.0;
	for ( int j = -1; j <= 1; j++ )
	{
		for ( int i = -1; i <= 1; i++ )
		{
			vec2 c = b + vec2( float( i ), float( j ) );
			float d = length( q - ( c + hash22( c ) ) );
			if ( d < d1 )
			{
				d2 = d1;
				d1 = d;
			}
			else if ( d < d2 )
				d2 = d;
		}
	}
	return vec2( d1, d2 );
}

// Sobel edge strength of the input's luma, r output pixels apart.
float edgeMag( vec2 uv, float r )
{
	vec2 o = r / resolution;
	float tl = LU( uv + vec2( -o.x, o.y ) );
	float tc = LU( uv + vec2( 0.0, o.y ) );
	float tr = LU( uv + vec2( o.x, o.y ) );
	float ml = LU( uv + vec2( -o.x, 0.0 ) );
	float mr = LU( uv + vec2( o.x, 0.0 ) );
	float bl = LU( uv + vec2( -o.x, -o.y ) );
	float bc = LU( uv + vec2( 0.0, -o.y ) );
	float br = LU( uv + vec2( o.x, -o.y ) );
	float gx = ( tr + 2.0 * mr + br ) - ( tl + 2.0 * ml + bl );
	float gy = ( tl + 2.0 * tc + tr ) - ( bl + 2.0 * bc + br );
	return length( vec2( gx, gy ) );
}

// Common last step: the volume look, then Mix back towards the input (colour
// and coverage alike), as premultiplied output that never shows rgb above alpha.
// The lean program, drawn while Volume_3D is 0.001 or less, leaves vol3D
// out: it returns its colour unchanged there.
vec4 finish( vec3 col, float alpha, vec2 uv )
{
	vec4 o = srcPM( uv );
	vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3( 0.0 );
#if defined( FX_LEAN )
	vec3 c = mix( orig, clamp( col, 0.0, 1.0 ), Mix );
#else
	vec3 c = mix( orig, clamp( vol3D( clamp( col, 0.0, 1.0 ), uv, Volume_3D ), 0.0, 1.0 ), Mix );
#endif
	float aa = mix( o.a, clamp( alpha, 0.0, 1.0 ), Mix );
	return safePM( vec4( c * aa, aa ) );
}
// ---------------------------------------------------------------- end IMAG helpers

// Palettes, three colours each: base, dot, stroke.
const int BP[15] = int[15]( 0x7cc4f5, 0x2f78d0, 0xffffff,  // Blue
							0xff5a3a, 0x8a0a0a, 0xfff0e0,  // Red
							0xd0d0d0, 0x303030, 0xffffff,  // Mono
							0xffc84a, 0x8a5a00, 0xfffff0,  // Gold
							0xff8ad0, 0x9a1a6a, 0xffffff ); // Pink

// Colour i of palette p; a palette outside the table uses the nearest row.
vec3 bp( int p, int i )
{
	return hex( BP[clamp( p, 0, 4 ) * 3 + i] );
}

// Halftone person with contour strokes around the silhouette and streaky
// strokes on strong edges inside it.
void main()
{
	SETUP

	int pal = int( Palette + 0.5 );
	float m = maskAt( uv );
	// b, the large blur of the mask, falls from 1 inside the person to 0 away
	// from it: its level lines are contours around the silhouette.
	vec4 F = field( uv );

	// Work whose result would be multiplied by zero is skipped (FX_NEEDED,
	// FX_SKIP): over( outPM( c, 0 ), res ) is res and outPM( c, 0 ) is
	// transparent black, exactly, so the picture is the same bit for bit as
	// if every term were computed.

	// Halftone base. 180 cells over the output height at any resolution; one
	// luma per cell, dark cells get big dots. Each pixel tests only its own
	// cell's dot, so dots wider than half a cell are cut off square. Drawn at
	// the person's coverage m: nothing to read where m is 0.
	vec4 res = vec4( 0.0 );
	if ( FX_NEEDED( m > 0.0 ) )
	{
		float cs = 6.0 / 1080.0;
		vec2 cc = ( floor( P / cs ) + 0.5 ) * cs;
		float Lc = LU( toUV( cc ) );
		float rr = ( sqrt( 1.0 - Lc ) * 0.7 + 0.08 ) * Halftone;
		float dt = 1.0 - smoothstep( rr - 0.1, rr, length( ( P - cc ) / cs ) );
		res = outPM( mix( bp( pal, 0 ), bp( pal, 1 ), dt ), m );
	}

	float t = time * Speed;

	// Contour strokes: each follows a wandering level of the large blur, later
	// ones further out and weaker, broken up like dry paint. A stroke whose
	// level wanders down to 0 would match the empty field everywhere and
	// cover the whole frame; rim keeps every stroke on the blurred mask (it is
	// exactly 1 wherever F.b >= 0.02, so strokes there are untouched, and 0
	// where the field is empty).
	float rim = smoothstep( 0.0, 0.02, F.b );
	int ns = int( Strokes + 0.5 );
	float w = BRUSH_WIDTH_MIN + Stroke_Width * BRUSH_WIDTH_RANGE;
	// A stroke's level wanders by at most half of BRUSH_LEVEL_AMPLITUDE x
	// |Roughness| around its base (the value noise stays within 0..1), so
	// where F.b lies further than w from every level it can take, the
	// stroke's band is 0 and its noise need not be drawn. Only for controls in
	// their usual ranges, where BRUSH_REACH_MARGIN covers the rounding of the
	// level many times over. The BRUSH_* numbers are the plugin's
	// (effects/brush/BrushStrokes.h), which plans with them too.
	bool bounded = w > 0.0 && abs( Spread ) <= 16.0 && abs( Roughness ) <= 16.0;
	float wander = 0.5 * BRUSH_LEVEL_AMPLITUDE * abs( Roughness );
	// The strokes this pixel can need form one run of k: base k = BASE - k x
	// step lies within reach of F.b only for k x step in ( BASE - F.b - reach,
	// BASE - F.b + reach ). The loop runs over that run, widened by 1e-3 of a
	// stroke for rounding, and each stroke still makes the exact test below.
	// Its end is tested after each stroke: a loop tested first runs its body
	// once more with every lane stopped on cores that mask instead of
	// branching, so a run of none costs one masked stroke and a run of one,
	// one stroke, where the loop over all of them cost ns + 1.
	int first = 0;
	int last = min( ns, BRUSH_MAX_STROKES ) - 1;
	float stepK = Spread * BRUSH_LEVEL_STEP;
	if ( FX_SKIP( bounded && abs( stepK ) >= 1e-4 ) )
	{
		float reach = w + wander + BRUSH_REACH_MARGIN;
		float a = ( BRUSH_LEVEL_BASE - F.b - reach ) / stepK;
		float b = ( BRUSH_LEVEL_BASE - F.b + reach ) / stepK;
		first = max( first, int( ceil( clamp( min( a, b ) - 1e-3, -1.0, 6.0 ) ) ) );
		last = min( last, int( floor( clamp( max( a, b ) + 1e-3, -1.0, 6.0 ) ) ) );
	}
	if ( first <= last && FX_NEEDED( rim > 0.0 ) )
	{
		int k = first;
		do
		{
			float fk = float( k );
			float base = BRUSH_LEVEL_BASE - fk * Spread * BRUSH_LEVEL_STEP;
			if ( FX_SKIP( bounded && abs( F.b - base ) >= w + wander + BRUSH_REACH_MARGIN ) )
				continue;
			float lvl = base + ( vnoise( P * 5.0 + ( fk * 3.1 + t ) ) - 0.5 ) * BRUSH_LEVEL_AMPLITUDE * Roughness;
			float d = abs( F.b - lvl );
			float band = 1.0 - smoothstep( w * 0.5, w, d );
			if ( FX_SKIP( band == 0.0 ) )
				continue;
			float tex = mix( 1.0, smoothstep( 0.25, 0.65, fbm2( P * vec2( 60.0, 60.0 ) + ( fk * 5.0 + t * 0.5 ) ) ),
							 Roughness * 0.8 );
			float st = band * tex * ( 1.0 - fk * 0.12 ) * rim;
			res = over( outPM( bp( pal, 2 ), st ), res );
		} while ( ++k <= last );
	}

	// Strokes inside the person along strong input edges, streaked by noise
	// stretched 90 across and 25 down: only where the person is (m > 0) and
	// an edge is strong enough to count.
	if ( FX_NEEDED( m > 0.0 && Inner != 0.0 ) )
	{
		float edge = smoothstep( 0.25, 0.55, edgeMag( uv, 2.0 ) );
		if ( FX_NEEDED( edge > 0.0 ) )
		{
			float inner = edge * m * smoothstep( 0.3, 0.7, fbm2( P * vec2( 90.0, 25.0 ) + t ) ) * Inner;
			res = over( outPM( bp( pal, 2 ), inner ), res );
		}
	}

	fragColor = finish( res.a > 1e-4 ? res.rgb / res.a : vec3( 0.0 ), res.a, uv );
}
