
// ---------------------------------------------------------------- VyrFX common
// The FX_* numbers it shares with the framework's C++ are defined ahead of
// it (fx/SharedConstants.h).
// Shared by every effect program. Positions are uv (0..1 over the visible
// image, y up) unless a name says P (height 1, width ASPECT()). Every filtered
// read clamps its uv to 0..1 first, and every texture is sampled with
// clamp-to-edge (the framework's targets are made so, the host's input is
// read through the framework's own sampler), so reads past the border repeat
// the border. Clamping uv alone would not do: under repeat wrap a filtered
// read at uv 1 blends the last texel with the first.

// Shortcuts: work whose result would only be multiplied by zero, or whose
// outcome is known, is skipped under FX_NEEDED( condition ) and FX_SKIP(
// condition ). They never change a bit of the picture; the tests (and
// FX_FULL_WORK) build the programs with FX_SHORTCUTS 0, which computes every
// term as the formulas are written, and compare.
#ifndef FX_SHORTCUTS
#define FX_SHORTCUTS 1
#endif
#if FX_SHORTCUTS
#define FX_NEEDED( c ) ( c )
#define FX_SKIP( c ) ( c )
#else
#define FX_NEEDED( c ) true
#define FX_SKIP( c ) false
#endif

// Visible input size / allocated texture size: uv * maxUV is a texture coordinate.
uniform vec2 maxUV;
// Low-resolution mask field: r mask, g small blur, b large blur, a luma.
uniform sampler2D maskField;
uniform vec2 fieldTexel;
// Host bars elapsed, fractional.
uniform float beatClock;

// r motion history, g raw motion, b luma.
uniform sampler2D motionField;
vec4 motionAt( vec2 p )
{
	return texture( motionField, clamp( p, 0.0, 1.0 ) );
}

// rg body velocity (uv per second), ba spring displacement (uv).
uniform sampler2D physField;
vec2 bodyVel( vec2 p )
{
	return texture( physField, clamp( p, 0.0, 1.0 ) ).rg;
}
vec2 inertiaD( vec2 p )
{
	return texture( physField, clamp( p, 0.0, 1.0 ) ).ba;
}

// Effect memory from the previous frame.
uniform sampler2D stateTex;
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;

// Past frames, newest first.
uniform sampler2D echoTex0;
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;
uniform int echoCount;

vec4 echoAt( int i, vec2 p )
{
	vec2 q = clamp( p, 0.0, 1.0 );
	if ( i == 0 )
		return texture( echoTex0, q );
	if ( i == 1 )
		return texture( echoTex1, q );
	if ( i == 2 )
		return texture( echoTex2, q );
	return texture( echoTex3, q );
}

vec4 stateAt( vec2 p )
{
	return texture( stateTex, clamp( p, 0.0, 1.0 ) );
}

// Unfiltered: per-cell data holds the same values in every texel of a cell,
// and filtering would blend neighbouring cells at their borders.
vec4 stateCell( vec2 p )
{
	ivec2 s = textureSize( stateTex, 0 );
	ivec2 t = clamp( ivec2( clamp( p, 0.0, 1.0 ) * vec2( s ) ), ivec2( 0 ), s - 1 );
	return texelFetch( stateTex, t, 0 );
}

// Output of the pre pass.
uniform sampler2D preTex;
uniform vec2 preTexel;

vec4 preAt( vec2 p )
{
	return texture( preTex, clamp( p, 0.0, 1.0 ) );
}

vec4 preCell( vec2 p )
{
	ivec2 s = textureSize( preTex, 0 );
	ivec2 t = clamp( ivec2( clamp( p, 0.0, 1.0 ) * vec2( s ) ), ivec2( 0 ), s - 1 );
	return texelFetch( preTex, t, 0 );
}

// ==== coordinates
#define PI 3.14159265359
#define TAU 6.28318530718

// Width / height; the height is kept at least 1 so an empty viewport cannot divide by zero.
float ASPECT()
{
	return resolution.x / max( resolution.y, 1.0 );
}

// One output pixel in P units.
float PX()
{
	return 1.0 / max( resolution.y, 1.0 );
}

vec2 toP( vec2 uv )
{
	return vec2( uv.x * ASPECT(), uv.y );
}

vec2 toUV( vec2 P )
{
	return vec2( P.x / ASPECT(), P.y );
}

// Counter-clockwise rotation by a radians.
mat2 rot2( float a )
{
	float c = cos( a );
	float s = sin( a );
	return mat2( c, s, -s, c );
}

// ==== hashes and noise
// The hashes use arithmetic only (no sin), so they give the same values on
// every driver and precision.
float hash11( float p )
{
	p = fract( p * 0.1031 );
	p = p * ( p + 33.33 );
	p = p * ( p + p );
	return fract( p );
}

float hash21( vec2 p )
{
	vec3 p3 = fract( vec3( p.x, p.y, p.x ) * 0.1031 );
	p3 = p3 + dot( p3, p3.yzx + 33.33 );
	return fract( ( p3.x + p3.y ) * p3.z );
}

vec2 hash22( vec2 p )
{
	vec3 p3 = fract( vec3( p.x, p.y, p.x ) * vec3( 0.1031, 0.1030, 0.0973 ) );
	p3 = p3 + dot( p3, p3.yzx + 33.33 );
	return fract( ( p3.xx + p3.yz ) * p3.zy );
}

vec3 hash32( vec2 p )
{
	vec3 p3 = fract( vec3( p.x, p.y, p.x ) * vec3( 0.1031, 0.1030, 0.0973 ) );
	p3 = p3 + dot( p3, p3.yxz + 33.33 );
	return fract( ( p3.xxy + p3.yzz ) * p3.zyx );
}

// Value noise on the integer lattice, 0..1.
float vnoise( vec2 p )
{
	vec2 i = floor( p );
	vec2 f = fract( p );
	vec2 u = f * f * ( 3.0 - 2.0 * f );
	float h00 = hash21( i );
	float h10 = hash21( i + vec2( 1.0, 0.0 ) );
	float h01 = hash21( i + vec2( 0.0, 1.0 ) );
	float h11 = hash21( i + vec2( 1.0, 1.0 ) );
	return mix( mix( h00, h10, u.x ), mix( h01, h11, u.x ), u.y );
}

// 3D simplex noise, about -1..1, with the modulo-289 permutation polynomial.
vec3 _m289( vec3 x )
{
	return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0;
}

vec4 _m289( vec4 x )
{
	return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0;
}

vec4 _perm( vec4 x )
{
	return _m289( ( x * 34.0 + 1.0 ) * x );
}

// First-order Taylor approximation of the inverse square root, used to bring
// the lattice gradients to about unit length.
vec4 _tis( vec4 r )
{
	return 1.79284291400159 - 0.85373472095314 * r;
}

float snoise( vec3 v )
{
	const vec2 C = vec2( 1.0 / 6.0, 1.0 / 3.0 );
	const vec4 D = vec4( 0.0, 0.5, 1.0, 2.0 );

	// First corner.
	vec3 i = floor( v + dot( v, C.yyy ) );
	vec3 x0 = v - i + dot( i, C.xxx );

	// Other corners.
	vec3 g = step( x0.yzx, x0.xyz );
	vec3 l = 1.0 - g;
	vec3 i1 = min( g.xyz, l.zxy );
	vec3 i2 = max( g.xyz, l.zxy );
	vec3 x1 = x0 - i1 + C.xxx;
	vec3 x2 = x0 - i2 + C.yyy;
	vec3 x3 = x0 - D.yyy;

	// Permutations.
	i = _m289( i );
	vec4 p = _perm( _perm( _perm( i.z + vec4( 0.0, i1.z, i2.z, 1.0 ) ) + i.y + vec4( 0.0, i1.y, i2.y, 1.0 ) ) + i.x
					+ vec4( 0.0, i1.x, i2.x, 1.0 ) );

	// Gradients: 7x7 points over a square, mapped onto an octahedron.
	float n_ = 0.142857142857;
	vec3 ns = n_ * D.wyz - D.xzx;

	vec4 j = p - 49.0 * floor( p * ns.z * ns.z );
	vec4 x_ = floor( j * ns.z );
	vec4 y_ = floor( j - 7.0 * x_ );
	vec4 x = x_ * ns.x + ns.yyyy;
	vec4 y = y_ * ns.x + ns.yyyy;
	vec4 h = 1.0 - abs( x ) - abs( y );

	vec4 b0 = vec4( x.xy, y.xy );
	vec4 b1 = vec4( x.zw, y.zw );
	vec4 s0 = floor( b0 ) * 2.0 + 1.0;
	vec4 s1 = floor( b1 ) * 2.0 + 1.0;
	vec4 sh = -step( h, vec4( 0.0 ) );
	vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
	vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;

	vec3 p0 = vec3( a0.xy, h.x );
	vec3 p1 = vec3( a0.zw, h.y );
	vec3 p2 = vec3( a1.xy, h.z );
	vec3 p3 = vec3( a1.zw, h.w );

	vec4 norm = _tis( vec4( dot( p0, p0 ), dot( p1, p1 ), dot( p2, p2 ), dot( p3, p3 ) ) );
	p0 = p0 * norm.x;
	p1 = p1 * norm.y;
	p2 = p2 * norm.z;
	p3 = p3 * norm.w;

	// Mix the corner contributions.
	vec4 m = max( 0.6 - vec4( dot( x0, x0 ), dot( x1, x1 ), dot( x2, x2 ), dot( x3, x3 ) ), 0.0 );
	m = m * m;
	return 42.0 * dot( m * m, vec4( dot( p0, x0 ), dot( p1, x1 ), dot( p2, x2 ), dot( p3, x3 ) ) );
}

// Five octaves of value noise, 0..1. Each octave is rotated and offset so the
// lattices of the octaves do not line up.
float fbm2( vec2 p )
{
	float s = 0.0;
	float a = 0.5;
	for ( int k = 0; k < 5; k++ )
	{
		s = s + a * vnoise( p );
		p = ( rot2( 0.5 ) * p ) * 2.03 + 11.7;
		a = a * 0.5;
	}
	// Divide by the sum of the five amplitudes.
	return s / 0.96875;
}

// Four octaves of simplex noise, about 0..1.
float fbm3( vec3 p )
{
	float s = 0.0;
	float a = 0.5;
	for ( int k = 0; k < 4; k++ )
	{
		s = s + a * snoise( p );
		p = p * 2.02 + vec3( 5.1, 1.7, 9.3 );
		a = a * 0.5;
	}
	return 0.5 + 0.5 * s / 0.9375;
}

// ==== input and mask
float luma( vec3 c )
{
	return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

// Premultiplied input colour at uv p.
vec4 srcPM( vec2 p )
{
	return texture( inputTexture, clamp( p, 0.0, 1.0 ) * maxUV );
}

// Straight input colour; black where the input is (almost) transparent.
vec3 srcRGB( vec2 p )
{
	vec4 c = srcPM( p );
	return c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
}

// Person coverage 0..1 at full resolution, honouring Scope, Mask_Source and Luma_Key.
float maskAt( vec2 p )
{
	vec4 c = srcPM( p );
	// "Full Frame": the whole picture is the subject.
	if ( Scope < 0.5 )
		return 1.0;
	int m = int( Mask_Source + 0.5 );
	if ( m == 1 )
	{
		// "Luma Key": a transparent texel stays outside however bright its colour.
		vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
		return smoothstep( Luma_Key - 0.04, Luma_Key + 0.04, luma( s ) ) * step( 1e-4, c.a );
	}
	// "Alpha (VyrAlpha)".
	return c.a;
}

vec4 field( vec2 p )
{
	return texture( maskField, clamp( p, 0.0, 1.0 ) );
}

// The mask field's slopes (field_slopes.glsl), each a texel wider than the
// field on every side: x and y of the dome 0.65 b + 0.35 g, then of the luma
// a; x and y of the mask r.
uniform sampler2D fieldSlopes;
uniform sampler2D fieldMaskSlopes;

// The differences field( p + 2 texels ) - field( p - 2 texels ) along x and y
// as one of those holds them, from one filtered read instead of four of the
// field. Equal, up to float rounding, for p in 0..1: filtering is linear and
// both reads of a pair lie at the same place between texels as p; the
// margin texels hold the differences of the clamped reads near the edge.
// (Beyond 0..1 the four reads would clamp one by one, this read as one: only
// a displaced point outside the picture tells them apart.)
vec4 slopesAt( sampler2D slopes, vec2 p )
{
	vec2 size = vec2( textureSize( slopes, 0 ) );
	return texture( slopes, ( clamp( p, 0.0, 1.0 ) * ( size - 2.0 ) + 1.0 ) / size );
}

// ==== volume look
// The mask field is read as a height field: the blurred channels make a dome
// rounded like a body, luma adds fine relief and the sharp mask marks the
// silhouette. The gradients are raw differences over +-2 field texels
// (slopesAt); the weights are tuned to them, not to slopes per uv.

// Straight colour col lit as a volume at uv, amt 0..1. A flat, fully covered
// field gives back col, so the look only changes where there is shape. It
// reads the field's slopes, which the framework makes for the frames it
// draws with the main program: an effect calls it where the lean program
// leaves it out (!defined( FX_LEAN )), as Studio 3D is.
vec3 vol3D( vec3 col, vec2 uv, float amt )
{
	if ( amt <= 0.001 )
		return col;

	vec4 F = field( uv );
	// Away from the person the look fades to nothing: there the last line's
	// mix( col, lit, 0 ) is col itself, so nothing else need be read.
	if ( FX_SKIP( F.r + F.g * 0.5 <= 0.02 ) )
		return col;
	vec4 S = slopesAt( fieldSlopes, uv );
	// Body dome: height 0.65 b + 0.35 g.
	vec2 gB = S.xy;
	// Fine relief from luma, only inside the person.
	vec2 gL = S.zw * step( 0.2, F.r );
	// Crisp silhouette edge.
	vec2 gM = slopesAt( fieldMaskSlopes, uv ).xy;

	vec3 N = normalize( vec3( -( gB * 7.0 + gM * 1.2 + gL * 1.8 ), 1.0 ) );
	vec3 Ld = normalize( vec3( -0.45, 0.55, 0.7 ) );
	vec3 H = normalize( Ld + vec3( 0.0, 0.0, 1.0 ) );

	// What a surface facing the viewer gets, so that it keeps its colour.
	float flatD = 0.3 + Ld.z;
	float flatS = pow( H.z, 40.0 );

	float dif = ( 0.3 + clamp( dot( N, Ld ), 0.0, 1.0 ) ) / flatD;
	float rim = pow( 1.0 - clamp( N.z, 0.0, 1.0 ), 1.6 );
	float spc = max( pow( clamp( dot( N, H ), 0.0, 1.0 ), 40.0 ) - flatS, 0.0 );
	// Occlusion darkens towards the outline; the fully covered inside gets none.
	float ao = step( 0.02, 1.0 - F.b ) > 0.5 ? smoothstep( 0.0, 0.6, F.b ) * 0.45 + 0.55 : 1.0;

	vec3 lit = col * dif * ao + ( col * 0.6 + 0.4 ) * rim * 0.7 + spc * 0.55;
	// Fade the look out away from the person.
	return mix( col, lit, amt * smoothstep( 0.02, 0.25, F.r + F.g * 0.5 ) );
}

vec4 vol3DPM( vec4 pm, vec2 uv, float amt )
{
	vec3 c = pm.a > 1e-4 ? pm.rgb / pm.a : vec3( 0.0 );
	return vec4( vol3D( c, uv, amt ) * pm.a, pm.a );
}

// ==== gradients and compositing
// Gradient of mask-field channel ch (0 r, 1 g, 2 b, 3 a) per uv; for the mask
// channels it points into the person.
vec2 fieldGrad( vec2 p, int ch )
{
	int c = clamp( ch, 0, 3 );
	vec2 e = fieldTexel * 1.5;
	vec4 A = field( p + vec2( e.x, 0.0 ) );
	vec4 B = field( p - vec2( e.x, 0.0 ) );
	vec4 C = field( p + vec2( 0.0, e.y ) );
	vec4 D = field( p - vec2( 0.0, e.y ) );
	return vec2( ( A[c] - B[c] ) / ( 2.0 * e.x ), ( C[c] - D[c] ) / ( 2.0 * e.y ) );
}

// Four-stop gradient map over t 0..1.
vec3 grad4( float t, vec3 a, vec3 b, vec3 c, vec3 d )
{
	t = clamp( t, 0.0, 1.0 ) * 3.0;
	if ( t < 1.0 )
		return mix( a, b, t );
	if ( t < 2.0 )
		return mix( b, c, t - 1.0 );
	return mix( c, d, t - 2.0 );
}

// Colour from a 0xRRGGBB integer.
vec3 hex( int h )
{
	return vec3( float( ( h >> 16 ) & 255 ), float( ( h >> 8 ) & 255 ), float( h & 255 ) ) / 255.0;
}

// Straight colour and coverage to premultiplied output.
vec4 outPM( vec3 c, float a )
{
	a = clamp( a, 0.0, 1.0 );
	return vec4( clamp( c, 0.0, 1.0 ) * a, a );
}

// Last guard on any premultiplied output: NaN or infinity becomes transparent
// black, and rgb never exceeds alpha (the host shows bright fringes where it
// does). The test is on the exponent bits because compilers may fold an
// isnan() away under relaxed float rules.
vec4 safePM( vec4 c )
{
	uvec4 bits = floatBitsToUint( c ) & uvec4( 0x7F800000u );
	if ( any( equal( bits, uvec4( 0x7F800000u ) ) ) )
		return vec4( 0.0 );
	c = clamp( c, 0.0, 1.0 );
	return vec4( min( c.rgb, vec3( c.a ) ), c.a );
}

// Premultiplied "over".
vec4 over( vec4 top, vec4 under )
{
	return top + under * ( 1.0 - top.a );
}
// ---------------------------------------------------------------- end common

// Body velocity in P units per second.
vec2 bodyVelP( vec2 p )
{
	vec2 v = bodyVel( p ) * 1.6;
	return vec2( v.x * ASPECT(), v.y );
}

// Spring lag and overshoot in P units, scaled by Inertia.
vec2 inertiaP( vec2 p )
{
	vec2 d = inertiaD( p );
	return vec2( d.x * ASPECT(), d.y ) * Inertia;
}

// ==== Studio 3D
// The rim tube's half width (x) and the level of the large blur it follows
// (y) for a width and an inset; a larger inset moves the tube inwards. The
// tile map plans with the same numbers (FX_RIM_*, fx/SharedConstants.h).
vec2 rimTubeBand( float width, float inset )
{
	return vec2( FX_RIM_HALF_WIDTH_BASE + FX_RIM_HALF_WIDTH_PER_WIDTH * width,
				 FX_RIM_LEVEL_BASE + inset * FX_RIM_LEVEL_PER_INSET );
}

// Whether the rim tube can cover uv. fbm2 stays within 0..1, so the
// lumpiness adds at most FX_RIM_NOISE_SWING x lumpy to the tube's profile
// (rimTube3's ( fbm2 - 0.5 ) x lumpy x 1.2): where even that leaves it at or
// below 0 (1e-3 covers the rounding), the tube is not drawn, whatever the
// noise.
bool rimTubeReaches( vec2 uv, float width, float inset, float lumpy )
{
	vec2 band = rimTubeBand( width, inset );
	return width > 0.001
		   && !( 1.0 - abs( field( uv ).b - band.y ) / band.x + FX_RIM_NOISE_SWING * abs( lumpy ) + 1e-3 <= 0.0 );
}

// Glossy tube along the level line b = cb of the large blur, which runs
// parallel to the outline. c0 shadow colour, c1 lit colour, hi highlight.
// Premultiplied.
vec4 rimTube3( vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy )
{
	if ( width <= 0.001 )
		return vec4( 0.0 );

	vec2 band = rimTubeBand( width, inset );
	float hw = band.x;
	float cb = band.y;

	float b = field( uv ).b;
	if ( FX_SKIP( !rimTubeReaches( uv, width, inset, lumpy ) ) )
		return vec4( 0.0 );

	// Lumpiness, drifting slowly with time.
	vec2 pp = uv * vec2( resolution.x / resolution.y, 1.0 );
	float nz = ( fbm2( pp * 7.0 + vec2( 0.0, time * 0.1 ) ) - 0.5 ) * lumpy * 1.2;

	float w = 1.0 - abs( b - cb ) / hw + nz;
	if ( w <= 0.0 )
		return vec4( 0.0 );

	vec2 e = fieldTexel * 1.5;
	float wx = abs( field( uv + vec2( e.x, 0.0 ) ).b - cb ) - abs( field( uv - vec2( e.x, 0.0 ) ).b - cb );
	float wy = abs( field( uv + vec2( 0.0, e.y ) ).b - cb ) - abs( field( uv - vec2( 0.0, e.y ) ).b - cb );

	// Rounded cross-section.
	float prof = sqrt( clamp( w, 0.0, 1.0 ) );
	vec3 N = normalize( vec3( vec2( wx, wy ) / hw * 5.0 / max( prof, 0.2 ) + vec2( nz, nz ) * 0.6, 1.0 ) );

	vec3 Ld = normalize( vec3( -0.4, 0.6, 0.7 ) );
	float df = max( dot( N, Ld ), 0.0 );
	float sp = pow( max( dot( reflect( -Ld, N ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 20.0 + 60.0 * gloss );
	float fr = pow( 1.0 - N.z, 2.0 );

	vec3 col = mix( c0, c1, df ) * ( 0.45 + 0.7 * df ) + hi * sp * ( 0.4 + gloss ) + c1 * fr * 0.35;
	float al = smoothstep( 0.0, 0.15, w );
	return vec4( col * al, al );
}

// The Studio 3D look over the effect's premultiplied colour fx: lit relief
// with a key light that swings with the body, a rim tube made of the effect's
// own colour, and a drop shadow under the figure.
vec4 make3DPM( vec4 fx, vec2 uv, float relief, float edge, float shadow )
{
	vec3 c = fx.a > 1e-4 ? fx.rgb / fx.a : vec3( 0.0 );

	// The lit relief is the effect's colour relit, multiplied by its alpha:
	// where the effect is transparent it is transparent black, so its
	// geometry and lights need not be worked out there.
	vec4 r = vec4( 0.0 );
	if ( FX_NEEDED( fx.a != 0.0 ) )
	{
		// Geometry, from the same height field as vol3D.
		vec4 F = field( uv );
		vec4 S = slopesAt( fieldSlopes, uv );
		vec2 gB = S.xy;
		vec2 gL = S.zw * step( 0.2, F.r );

		vec3 N = normalize( vec3( -( gB * 7.5 + gL * 2.2 ) * relief, 1.0 ) );
		// The effect's own hue at full value; white for black.
		float cm = max( c.r, max( c.g, c.b ) );
		vec3 hueC = cm > 1e-3 ? c / cm : vec3( 1.0 );

		// Lights. The key light swings with the body's motion so reflections
		// slide as on a real turning object.
		vec2 bv = bodyVel( uv ) * 1.6;
		vec3 V = vec3( 0.0, 0.0, 1.0 );
		vec3 Lk = normalize( vec3( -0.45 - bv.x * 0.5, 0.62 - bv.y * 0.5, 0.62 ) );
		vec3 Lr = normalize( vec3( 0.75, 0.25, -0.35 ) );
		vec3 Lf = normalize( vec3( 0.5, -0.3, 0.8 ) );
		float dk = max( dot( N, Lk ), 0.0 );
		float df = max( dot( N, Lf ), 0.0 );
		float wrapR = clamp( ( dot( N, Lr ) + 0.55 ) / 1.55, 0.0, 1.0 );
		float fres = pow( 1.0 - max( N.z, 0.0 ), 2.5 );
		vec3 Hk = normalize( Lk + V );
		float coat = pow( max( dot( N, Hk ), 0.0 ), 110.0 );
		float broad = pow( max( dot( N, Hk ), 0.0 ), 14.0 );
		// Occlusion in the creases near the outline.
		float ao = mix( 0.55, 1.0, smoothstep( 0.45, 0.92, F.b ) );

		vec3 lit = c * ( vec3( 1.0, 0.96, 0.9 ) * dk + vec3( 0.75, 0.85, 1.0 ) * df * 0.28 + 0.4 ) * ao
				   + vec3( 1.0, 0.97, 0.92 ) * ( coat * 0.95 + broad * 0.18 )
				   + mix( vec3( 0.65, 0.8, 1.0 ), hueC, 0.65 ) * fres * wrapR * 0.9;
		// Filmic tone map, so no colour clips.
		lit = 1.0 - exp( -lit * 1.7 );
		// Push 18 % away from grey to keep the effect's colours vivid.
		float y = dot( lit, vec3( 0.299, 0.587, 0.114 ) );
		lit = mix( vec3( y, y, y ), lit, 1.18 );
		r = vec4( mix( c, lit, clamp( relief * 1.1, 0.0, 1.0 ) ) * fx.a, fx.a );
	}

	// Edge made of the effect's own material; where the effect is (almost)
	// transparent the tint comes from the input a little further inside.
	// Where the tube cannot reach, rimTube3 returns transparent black
	// whatever its colours, and over( vec4( 0.0 ), r ) is r: the tint's
	// gradient and input reads are made only where it can.
	// The program built with FX_NO_RIM draws only the tiles of the output
	// where the tile map found that the tube the wrapper asks for (edge
	// Studio_3D x FX_RIM_EDGE) cannot reach (TileMap.cpp): there rim stays
	// transparent black, as it does here.
	vec4 rim = vec4( 0.0 );
#if !defined( FX_NO_RIM )
	if ( FX_NEEDED( rimTubeReaches( uv, edge, FX_RIM_INSET, FX_RIM_LUMPY ) ) )
	{
		vec2 g = fieldGrad( uv, 2 );
		vec2 inw = length( g ) > 1e-3 ? normalize( g ) * 0.015 : vec2( 0.0 );
		vec4 s4 = srcPM( uv + inw );
		vec3 tint = fx.a > 0.25 ? c : ( s4.a > 1e-3 ? s4.rgb / s4.a : vec3( 0.6 ) );
		rim = rimTube3( uv, edge, tint * 0.3, tint * 1.15 + 0.05, vec3( 1.0 ), 0.9, FX_RIM_INSET, FX_RIM_LUMPY );
	}
#endif
	vec4 res = over( rim, r );

	// A soft drop shadow and a tight contact shadow. The samples lie up and to
	// the left, so the shadow falls down and to the right of the figure.
	float sh = smoothstep( FX_SHADOW_START, 0.55, field( uv - vec2( FX_SHADOW_OFFSET_X, -FX_SHADOW_OFFSET_Y ) ).b ) * 0.55
			   + smoothstep( 0.3, 0.6, field( uv - vec2( 0.004, -0.006 ) ).b ) * 0.35;
	// At most 0.9 opaque, and only where figure and rim leave the picture uncovered.
	return over( res, vec4( 0.0, 0.0, 0.0, clamp( sh * shadow, 0.0, 0.9 ) * ( 1.0 - res.a ) ) );
}

// ==== HUD
// Premultiplied hud over a straight colour with coverage; keeps soft edges
// right over transparent areas.
void hudOver( inout vec3 col, inout float alpha, vec4 hud )
{
	float na = hud.a + alpha * ( 1.0 - hud.a );
	if ( na > 1e-4 )
		col = ( hud.rgb + col * alpha * ( 1.0 - hud.a ) ) / na;
	alpha = na;
}

// ==== brand kit
// Text lines and a logo an effect can draw. Unset uniforms read as zero: no
// lines and no logo, and every function then returns no ink / transparent
// before touching a texture.

// Text lines, one per row band, coverage in r.
uniform sampler2D brandTex;
// Per line: x u extent used, y v of its top, z v of its bottom, w width in line heights.
uniform vec4 brandRow[16];
uniform int brandLines;
// Premultiplied logo with mipmaps.
uniform sampler2D brandLogo;
// x 1 when loaded, y aspect (w / h), z placement, w opacity.
uniform vec4 brandLogoInfo;
// xy offset, z size, w reference height in pixels for the mip level.
uniform vec4 brandLogoPos;

float brandW( int k )
{
	if ( k < 0 || k >= brandLines || k >= 16 )
		return 0.0;
	return brandRow[k].w;
}

// Coverage of line k at q, in line heights: q.x 0..width across, q.y 0..1 bottom to top.
float brandInk( int k, vec2 q )
{
	if ( k < 0 || k >= brandLines || k >= 16 )
		return 0.0;
	vec4 row = brandRow[k];
	if ( q.y < 0.0 || q.y > 1.0 || q.x < 0.0 || q.x > row.w )
		return 0.0;
	return texture( brandTex, vec2( q.x / max( row.w, 1e-4 ) * row.x, mix( row.z, row.y, q.y ) ) ).r;
}

// Line k in a box of height h whose bottom-left corner is at org (P space).
float brandText( int k, vec2 P, vec2 org, float h )
{
	return brandInk( k, ( P - org ) / h );
}

float brandL( int k, vec2 P, vec2 org, float h )
{
	return brandText( k, P, org, h );
}

float brandR( int k, vec2 P, vec2 org, float h )
{
	return brandText( k, P, org - vec2( brandW( k ) * h, 0.0 ), h );
}

float brandC( int k, vec2 P, vec2 org, float h )
{
	return brandText( k, P, org - vec2( brandW( k ) * h * 0.5, 0.0 ), h );
}

// Bold: the line and a copy shifted sideways by b * 0.075 line heights.
float brandLB( int k, vec2 P, vec2 org, float h, float b )
{
	if ( b <= 0.0 )
		return brandL( k, P, org, h );
	vec2 sh = vec2( b * 0.075 * h, 0.0 );
	return max( brandL( k, P, org, h ), brandL( k, P - sh, org, h ) );
}

float brandRB( int k, vec2 P, vec2 org, float h, float b )
{
	if ( b <= 0.0 )
		return brandR( k, P, org, h );
	vec2 sh = vec2( b * 0.075 * h, 0.0 );
	return max( brandR( k, P, org, h ), brandR( k, P + sh, org, h ) );
}

bool brandHasLogo()
{
	return brandLogoInfo.x > 0.5;
}

// Placement 1: the logo stands next to a text line the effect draws.
bool brandWithText()
{
	return brandHasLogo() && int( floor( brandLogoInfo.z + 0.5 ) ) == 1;
}

float brandLogoAsp()
{
	return max( brandLogoInfo.y, 0.05 );
}

// Logo at q (0..1 inside its box, y up). The level is explicit because logos
// are drawn inside per-pixel branches, where automatic derivatives are
// undefined on some drivers.
vec4 brandLogoPML( vec2 q, float lod )
{
	if ( !brandHasLogo() )
		return vec4( 0.0 );
	if ( q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0 )
		return vec4( 0.0 );
	return textureLod( brandLogo, vec2( q.x, 1.0 - q.y ), lod ) * brandLogoInfo.w;
}

// Mip level for a box h tall: reference height over the box height in pixels.
float brandLogoLod( float h )
{
	return max( 0.0, log2( max( brandLogoPos.w, 1.0 ) / max( h * resolution.y, 1.0 ) ) );
}

vec4 brandLogoPM( vec2 q )
{
	return brandLogoPML( q, 0.0 );
}

// Logo box of height h with its bottom-left corner at org.
vec4 brandLogoAt( vec2 P, vec2 org, float h )
{
	return brandLogoPML( ( P - org ) / vec2( h * brandLogoAsp(), h ), brandLogoLod( h ) );
}

// Width a logo beside a line of height h takes: its own width plus a gap of
// 0.35 line heights.
float brandLogoGap( float h )
{
	if ( !brandWithText() )
		return 0.0;
	float lh = h * 1.25 * brandLogoPos.z;
	return lh * brandLogoAsp() + h * 0.35;
}

// Logo to the left of a text line, centred on the line box vertically.
vec4 brandLogoBeside( vec2 P, vec2 textOrg, float h )
{
	if ( !brandWithText() )
		return vec4( 0.0 );
	float lh = h * 1.25 * brandLogoPos.z;
	vec2 org = vec2( textOrg.x - brandLogoGap( h ), textOrg.y + ( h - lh ) * 0.5 );
	org = org + brandLogoPos.xy * h * 3.0;
	return brandLogoAt( P, org, lh );
}

// Logo right after a text line of width textW.
vec4 brandLogoAfter( vec2 P, vec2 textOrg, float h, float textW )
{
	if ( !brandWithText() )
		return vec4( 0.0 );
	float lh = h * 1.25 * brandLogoPos.z;
	vec2 org = vec2( textOrg.x + textW + h * 0.35, textOrg.y + ( h - lh ) * 0.5 );
	org = org + brandLogoPos.xy * h * 3.0;
	return brandLogoAt( P, org, lh );
}

// The finished colour c with the screen-anchored logo over it (placements 2..5
// the corners, 6 and above the centre).
vec4 brandScreen( vec4 c, vec2 uv )
{
	int pl = int( floor( brandLogoInfo.z + 0.5 ) );
	if ( !brandHasLogo() || pl < 2 )
		return c;

	float A = ASPECT();
	float h = 0.16 * brandLogoPos.z;
	float w = h * brandLogoAsp();
	// Keep a very wide logo within 92 % of the screen width, keeping its aspect.
	if ( w > 0.92 * A )
	{
		h = h * ( 0.92 * A / w );
		w = 0.92 * A;
	}

	float m = 0.045;
	vec2 org;
	if ( pl == 2 )
		org = vec2( m, 1.0 - m - h );
	else if ( pl == 3 )
		org = vec2( A - m - w, 1.0 - m - h );
	else if ( pl == 4 )
		org = vec2( m, m );
	else if ( pl == 5 )
		org = vec2( A - m - w, m );
	else
		org = vec2( ( A - w ) * 0.5, ( 1.0 - h ) * 0.5 );
	org = org + brandLogoPos.xy * vec2( A, 1.0 );

	vec4 l = brandLogoAt( toP( uv ), org, h );
	return l + c * ( 1.0 - l.a );
}
