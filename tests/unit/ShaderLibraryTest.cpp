// The shared shader library evaluated on the GPU, at the points where its
// guards and conventions matter.
#include <gtest/gtest.h>

#include <cmath>

#include "support/GlTestEnv.h"
#include "support/ShaderProbe.h"

namespace {

using vyrtest::ShaderProbe;
using vyrtest::Vec4;

// The argument is evaluated once, which matters when it is a whole probe run, and the do-while
// makes the macro a single statement. EXPECT_NEAR accepts a difference equal to the tolerance, so
// a tolerance of 0 demands exact equality, and a NaN fails at any tolerance.
#define EXPECT_VEC4_NEAR(actual, x, y, z, w, tol)   \
    do {                                            \
        const Vec4 a_ = (actual);                   \
        EXPECT_NEAR(a_[0], (x), (tol)) << #actual;  \
        EXPECT_NEAR(a_[1], (y), (tol)) << #actual;  \
        EXPECT_NEAR(a_[2], (z), (tol)) << #actual;  \
        EXPECT_NEAR(a_[3], (w), (tol)) << #actual;  \
    } while (0)

class ShaderLibrary : public ::testing::Test {
protected:
    void SetUp() override { VYR_REQUIRE_GL(); }
    // Returns one vec4 per index, with element i holding probe( i ). EXPECT is used because ASSERT
    // cannot be used in a function that returns a value, so a probe that failed to build is
    // recorded but does not stop the test here.
    std::vector<Vec4> Eval(ShaderProbe& probe, int count) {
        EXPECT_TRUE(probe.ok());
        return probe.Run(count);
    }
};

// The snippet uses the built-in names at arguments where plain GLSL leaves the result undefined,
// such as a zero vector, equal edges or a negative base. The expected values are the ones the
// guarded wrappers promise instead.
TEST_F(ShaderLibrary, MathWrappersAreDefinedAtTheirGuardedPoints) {
    ShaderProbe probe(R"(
vec4 probe( int i )
{
	if ( i == 0 ) return vec4( normalize( vec2( 0.0 ) ), 0.0, 0.0 );
	if ( i == 1 ) return vec4( normalize( vec3( 0.0 ) ), 0.0 );
	if ( i == 2 ) return normalize( vec4( 0.0 ) );
	if ( i == 3 ) return vec4( normalize( vec3( 3.0, 0.0, 4.0 ) ), 0.0 );
	// equal edges: a step at the edge
	if ( i == 4 ) return vec4( smoothstep( 0.5, 0.5, 0.4 ), smoothstep( 0.5, 0.5, 0.5 ), smoothstep( 0.5, 0.5, 0.6 ), 0.0 );
	// reversed edges fall from 1 to 0
	if ( i == 5 ) return vec4( smoothstep( 1.0, 0.0, 0.0 ), smoothstep( 1.0, 0.0, 0.5 ), smoothstep( 1.0, 0.0, 1.0 ), 0.0 );
	if ( i == 6 ) return smoothstep( vec4( 0.0, 0.0, 1.0, 0.5 ), vec4( 1.0, 0.0, 0.0, 0.5 ), vec4( 0.25, 0.1, 0.75, 0.5 ) );
	if ( i == 7 ) return vec4( smoothstep( 0.0, 1.0, vec3( -1.0, 0.5, 2.0 ) ), 0.0 );
	if ( i == 8 ) return vec4( pow( 0.0, 2.0 ), pow( -1.0, 0.5 ) * 1e15, pow( 2.0, 3.0 ), 0.0 );
	if ( i == 9 ) return vec4( sqrt( -4.0 ), sqrt( 9.0 ), sqrt( vec2( -1.0, 4.0 ) ) );
	if ( i == 10 ) return vec4( log( 0.0 ), log2( 0.0 ), log( 1.0 ), log2( 8.0 ) );
	if ( i == 11 ) return vec4( atan( 0.0, 0.0 ), atan( 1.0, 1.0 ), atan( 0.0, -1.0 ), atan( 1.0 ) );
	return vec4( 0.0 );
}
)");
    auto r = Eval(probe, 12);
    EXPECT_VEC4_NEAR(r[0], 0, 0, 0, 0, 0);
    EXPECT_VEC4_NEAR(r[1], 0, 0, 1, 0, 0);  // a normal facing the viewer
    EXPECT_VEC4_NEAR(r[2], 0, 0, 0, 0, 0);
    EXPECT_VEC4_NEAR(r[3], 0.6f, 0, 0.8f, 0, 1e-6);
    EXPECT_VEC4_NEAR(r[4], 0, 1, 1, 0, 0);
    EXPECT_VEC4_NEAR(r[5], 1, 0.5f, 0, 0, 1e-6);
    // The curve is t * t * ( 3 - 2t ), so t = 0.25 gives 0.0625 * 2.5 = 0.15625. With edges 1 and
    // 0, x = 0.75 also gives t = ( 0.75 - 1 ) / ( 0 - 1 ) = 0.25. The second and fourth components
    // have equal edges with x at or past them, hence 1.
    EXPECT_VEC4_NEAR(r[6], 0.15625f, 1, 0.15625f, 1, 1e-6);
    EXPECT_VEC4_NEAR(r[7], 0, 0.5f, 1, 0, 1e-6);
    EXPECT_EQ(r[8][0], 0.0f);
    // The root of 1e-30 is 1e-15, which the probe scales by 1e15 so that the result can be
    // compared with 1.
    EXPECT_NEAR(r[8][1], 1.0f, 1e-3) << "a negative base is lifted to 1e-30";
    EXPECT_NEAR(r[8][2], 8.0f, 1e-4);
    EXPECT_VEC4_NEAR(r[9], 0, 3, 0, 2, 1e-5);
    // The argument gets the same floor of 1e-30, so log( 0.0 ) is about -69.08 and log2( 0.0 )
    // about -99.66 instead of minus infinity.
    EXPECT_NEAR(r[10][0], std::log(1e-30f), 1e-2);
    EXPECT_NEAR(r[10][1], std::log2(1e-30f), 1e-2);
    EXPECT_NEAR(r[10][2], 0.0f, 1e-6);
    EXPECT_NEAR(r[10][3], 3.0f, 1e-5);
    EXPECT_VEC4_NEAR(r[11], 0, 0.7853982f, 3.1415927f, 0.7853982f, 1e-5);
}

TEST_F(ShaderLibrary, CompositingHelpers) {
    // GLSL has no literals for NaN and infinity, so the probe builds them from their bit patterns.
    ShaderProbe probe(R"(
vec4 probe( int i )
{
	float nan = uintBitsToFloat( 0x7fc00000u );
	float inf = uintBitsToFloat( 0x7f800000u );
	if ( i == 0 ) return safePM( vec4( 1.0, 0.5, 0.2, 0.4 ) );
	if ( i == 1 ) return safePM( vec4( 0.1, nan, 0.1, 0.5 ) );
	if ( i == 2 ) return safePM( vec4( 0.1, 0.1, 0.1, inf ) );
	if ( i == 3 ) return safePM( vec4( -0.5, 2.0, 0.3, 1.5 ) );
	if ( i == 4 ) return over( vec4( 0.2, 0.0, 0.0, 0.5 ), vec4( 0.0, 0.8, 0.0, 0.8 ) );
	if ( i == 5 ) { vec3 c = vec3( 0.3, 0.6, 0.9 ); float a = 0.0; hudOver( c, a, vec4( 0.0 ) ); return vec4( c, a ); }
	if ( i == 6 ) { vec3 c = vec3( 1.0, 0.0, 0.0 ); float a = 1.0; hudOver( c, a, vec4( 0.0, 0.0, 0.5, 0.5 ) ); return vec4( c, a ); }
	if ( i == 7 ) return vec4( grad4( 1.0 / 3.0, vec3( 0.0 ), vec3( 0.1, 0.2, 0.3 ), vec3( 0.4 ), vec3( 1.0 ) ), 0.0 );
	if ( i == 8 ) return vec4( grad4( 2.0 / 3.0, vec3( 0.0 ), vec3( 0.1, 0.2, 0.3 ), vec3( 0.4 ), vec3( 1.0 ) ), 0.0 );
	if ( i == 9 ) return vec4( grad4( 1.0, vec3( 0.0 ), vec3( 0.1 ), vec3( 0.4 ), vec3( 0.7, 0.8, 0.9 ) ), 0.0 );
	if ( i == 10 ) return vec4( grad4( -2.0, vec3( 0.25 ), vec3( 0.1 ), vec3( 0.4 ), vec3( 1.0 ) ), grad4( 7.0, vec3( 0.0 ), vec3( 0.1 ), vec3( 0.4 ), vec3( 0.5 ) ).x );
	if ( i == 11 ) return vec4( hex( 0x7cc4f5 ), 0.0 );
	if ( i == 12 ) return outPM( vec3( 2.0, 0.5, -1.0 ), 0.5 );
	if ( i == 13 ) { vec2 p = rot2( 1.5707963 ) * vec2( 1.0, 0.0 ); return vec4( p, toP( vec2( 0.5, 0.25 ) ) ); }
	return vec4( 0.0 );
}
)");
    auto r = Eval(probe, 14);
    // Premultiplied colour may not exceed its alpha, so 1.0 and 0.5 both come down to 0.4 while
    // 0.2 stays.
    EXPECT_VEC4_NEAR(r[0], 0.4f, 0.4f, 0.2f, 0.4f, 1e-6);
    // A single NaN or infinite component, in colour or alpha, clears the whole pixel to
    // transparent black.
    EXPECT_VEC4_NEAR(r[1], 0, 0, 0, 0, 0);
    EXPECT_VEC4_NEAR(r[2], 0, 0, 0, 0, 0);
    // Alpha is limited to 1 first, and that result is then the ceiling for the colour: 2.0 becomes
    // 1 rather than 1.5.
    EXPECT_VEC4_NEAR(r[3], 0, 1, 0.3f, 1, 1e-6);
    // The lower layer is scaled by 1 - 0.5, so green is 0.8 * 0.5 = 0.4 and alpha 0.5 + 0.8 * 0.5
    // = 0.9.
    EXPECT_VEC4_NEAR(r[4], 0.2f, 0.4f, 0, 0.9f, 1e-6);
    // hudOver changes its first two arguments in place. With both alphas at 0 the colour must come
    // back as it was, not as the result of a division by zero.
    EXPECT_VEC4_NEAR(r[5], 0.3f, 0.6f, 0.9f, 0, 1e-6);
    EXPECT_VEC4_NEAR(r[6], 0.5f, 0, 0.5f, 1, 1e-6);
    // The four stops sit at 0, 1/3, 2/3 and 1, so a position exactly on a stop returns that stop's
    // colour.
    EXPECT_VEC4_NEAR(r[7], 0.1f, 0.2f, 0.3f, 0, 1e-6);
    EXPECT_VEC4_NEAR(r[8], 0.4f, 0.4f, 0.4f, 0, 1e-6);
    EXPECT_VEC4_NEAR(r[9], 0.7f, 0.8f, 0.9f, 0, 1e-6);
    EXPECT_VEC4_NEAR(r[10], 0.25f, 0.25f, 0.25f, 0.5f, 1e-6);  // clamped to the end stops
    EXPECT_VEC4_NEAR(r[11], 0x7c / 255.0f, 0xc4 / 255.0f, 0xf5 / 255.0f, 0, 1e-6);
    // The colour is clamped to 0..1 before it is multiplied by alpha: 2.0 gives 1 * 0.5 = 0.5, and
    // -1.0 gives 0.
    EXPECT_VEC4_NEAR(r[12], 0.5f, 0.25f, 0, 0.5f, 1e-6);
    // resolution is 14 x 1 here: ASPECT() = 14.
    EXPECT_VEC4_NEAR(r[13], 0, 1, 7.0f, 0.25f, 1e-5);
}

// Input texels (premultiplied), sampled at their centres: opaque greys of luma
// 0.08, 0.12 and 0.16; a bright texel below the alpha threshold; a half
// transparent red.
std::vector<float> KeyTexels() {
    return {0.08f, 0.08f, 0.08f, 1.0f, 0.12f, 0.12f, 0.12f, 1.0f, 0.16f, 0.16f, 0.16f, 1.0f,
            5e-5f, 5e-5f, 5e-5f, 5e-5f, 0.5f,  0.0f,  0.0f,  0.5f};
}

const char* const kMaskProbe = R"(
vec4 probe( int i )
{
	vec2 p = vec2( ( float( i ) + 0.5 ) / 5.0, 0.5 );
	return vec4( maskAt( p ), srcRGB( p ) );
}
)";

TEST_F(ShaderLibrary, MaskAtHonoursScopeSourceAndKey) {
    struct Mode {
        const char* name;
        float scope, source;
        float expect[5];
    };
    // The key is a ramp centred on Luma_Key: at 0.12 the three greys give 0, 0.5 and 1. The half
    // transparent red gives 1, since its straight colour is keyed and its alpha is not multiplied
    // in. Scope 0 overrides the source, so the last row is 1 throughout even with the luma key
    // chosen.
    const Mode modes[] = {
        {"alpha", 1, 0, {1, 1, 1, 5e-5f, 0.5f}},
        {"luma key", 1, 1, {0, 0.5f, 1, 0, 1}},
        {"full frame", 0, 1, {1, 1, 1, 1, 1}},
    };
    for (const Mode& m : modes) {
        ShaderProbe probe(kMaskProbe);
        probe.SetParam("Scope", m.scope);
        probe.SetParam("Mask_Source", m.source);
        probe.SetParam("Luma_Key", 0.12f);
        probe.BindTexture(0, "inputTexture", 5, 1, KeyTexels());
        auto r = Eval(probe, 5);
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(r[k][0], m.expect[k], 1e-5) << m.name << " texel " << k;
        // srcRGB: straight colour, black at or below the alpha threshold.
        EXPECT_NEAR(r[0][1], 0.08f, 1e-6);
        // The mask value was compared in the loop above, so it is passed as its own expected value
        // and only the colour is tested here.
        EXPECT_VEC4_NEAR(r[3], r[3][0], 0, 0, 0, 0);
        EXPECT_VEC4_NEAR(r[4], r[4][0], 1, 0, 0, 1e-6);
    }
}

TEST_F(ShaderLibrary, CellReadsClampAndEchoIndicesSaturate) {
    ShaderProbe probe(R"(
vec4 probe( int i )
{
	if ( i == 0 ) return stateCell( vec2( 1.0 ) );
	if ( i == 1 ) return stateCell( vec2( -3.0, 0.0 ) );
	if ( i == 2 ) return stateCell( vec2( 0.3, 0.9 ) );
	if ( i == 3 ) return preCell( vec2( 5.0, -5.0 ) );
	if ( i == 4 ) return echoAt( 0, vec2( 0.5 ) );
	if ( i == 5 ) return echoAt( 2, vec2( 0.5 ) );
	if ( i == 6 ) return echoAt( 3, vec2( 0.5 ) );
	if ( i == 7 ) return echoAt( 7, vec2( 0.5 ) );
	if ( i == 8 ) return echoAt( -1, vec2( 0.5 ) );
	return vec4( 0.0 );
}
)");
    // 4 x 2 state texture: texel (x, y) holds (x, y, 0, 1).
    std::vector<float> state;
    // Rows run outermost, so the texels are laid out row by row with x changing fastest.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) state.insert(state.end(), {float(x), float(y), 0, 1});
    probe.BindTexture(8, "stateTex", 4, 2, state);
    probe.BindTexture(4, "preTex", 4, 2, state);
    // Each echo is a single texel whose red holds its own index, which shows directly which
    // texture a read came from.
    for (int e = 0; e < 4; ++e) probe.BindTexture(9 + e, "echoTex" + std::to_string(e), 1, 1, {float(e), 0, 0, 1});
    auto r = Eval(probe, 9);
    // A coordinate of 1.0 scales to cell (4, 2), one past the end in both directions, and is
    // clamped to the last cell (3, 1).
    EXPECT_VEC4_NEAR(r[0], 3, 1, 0, 1, 0);
    EXPECT_VEC4_NEAR(r[1], 0, 0, 0, 1, 0);
    // The cell is found by rounding down: 0.3 * 4 = 1.2 and 0.9 * 2 = 1.8 both give 1, with no
    // blending between neighbours.
    EXPECT_VEC4_NEAR(r[2], 1, 1, 0, 1, 0);
    EXPECT_VEC4_NEAR(r[3], 3, 0, 0, 1, 0);
    EXPECT_EQ(r[4][0], 0.0f);
    EXPECT_EQ(r[5][0], 2.0f);
    EXPECT_EQ(r[6][0], 3.0f);
    EXPECT_EQ(r[7][0], 3.0f) << "indices past 2 read the last echo";
    // A negative index also ends at the last echo, not the first, so callers cannot count on
    // clamping from below.
    EXPECT_EQ(r[8][0], 3.0f);
}

TEST_F(ShaderLibrary, HashesAndNoiseStayInTheirRanges) {
    // The index picks one of four kinds, 256 samples each, and spreads the points over negative
    // and positive coordinates at a growing scale. The fourth kind and the last component of the
    // third are a constant 0.5, which fills the slot and passes the range checks.
    ShaderProbe probe(R"(
vec4 probe( int i )
{
	vec2 p = vec2( float( i % 64 ) * 1.37 - 40.0, float( i / 64 ) * 3.11 - 7.0 ) * ( 1.0 + float( i ) * 0.013 );
	int kind = i % 4;
	if ( kind == 0 ) return vec4( hash11( p.x ), hash21( p ), hash22( p ) );
	if ( kind == 1 ) return vec4( hash32( p ), vnoise( p ) );
	if ( kind == 2 ) return vec4( fbm2( p ), snoise( vec3( p, p.x * 0.3 ) ), fbm3( vec3( p * 0.2, 1.5 ) ), 0.5 );
	return vec4( 0.5 );
}
)");
    auto r = Eval(probe, 1024);
    // The extremes start the wrong way round, so the first simplex sample replaces both.
    float snoiseMin = 1, snoiseMax = -1;
    for (int i = 0; i < 1024; ++i) {
        const Vec4& v = r[i];
        // This kind has checks of its own because simplex noise is signed; the other kinds must
        // stay within 0..1 in all four components.
        if (i % 4 == 2) {
            EXPECT_GE(v[0], 0.0f) << "fbm2 at " << i;
            EXPECT_LE(v[0], 1.0f) << "fbm2 at " << i;
            EXPECT_GE(v[1], -1.05f) << "snoise at " << i;
            EXPECT_LE(v[1], 1.05f) << "snoise at " << i;
            EXPECT_GE(v[2], -0.05f) << "fbm3 at " << i;
            EXPECT_LE(v[2], 1.05f) << "fbm3 at " << i;
            snoiseMin = std::min(snoiseMin, v[1]);
            snoiseMax = std::max(snoiseMax, v[1]);
        } else {
            for (int c = 0; c < 4; ++c) {
                EXPECT_GE(v[c], 0.0f) << i << ":" << c;
                EXPECT_LT(v[c], 1.0f + 1e-6f) << i << ":" << c;
            }
        }
    }
    // Range checks alone would also pass for noise stuck at 0, so the samples must reach clearly
    // to both sides.
    EXPECT_LT(snoiseMin, -0.3f) << "simplex noise spans both signs";
    EXPECT_GT(snoiseMax, 0.3f);
}

// A field texture with the same value everywhere.
std::vector<float> Flat(float r, float g, float b, float a) { return {r, g, b, a}; }

TEST_F(ShaderLibrary, VolumeLookKeepsFlatAndEmptyFieldsUnchanged) {
    ShaderProbe probe(R"(
vec4 probe( int i )
{
	vec3 col = vec3( 0.9, 0.4, 0.1 );
	if ( i == 0 ) return vec4( vol3D( col, vec2( 0.5 ), 1.0 ), 1.0 );
	if ( i == 1 ) return vec4( vol3D( col, vec2( 0.5 ), 0.001 ), 1.0 );
	if ( i == 2 ) return vol3DPM( vec4( col * 0.5, 0.5 ), vec2( 0.5 ), 0.7 );
	if ( i == 3 ) return make3DPM( vec4( col * 0.5, 0.5 ), vec2( 0.5 ), 0.0, 0.0, 0.0 );
	if ( i == 4 ) return rimTube3( vec2( 0.5 ), 0.0, vec3( 1.0 ), vec3( 1.0 ), vec3( 1.0 ), 1.0, 0.0, 0.0 );
	return vec4( 0.0 );
}
)");
    probe.BindTexture(1, "maskField", 1, 1, Flat(1, 1, 1, 0.5f), true);
    // A flat field's slopes are 0.
    probe.BindTexture(2, "fieldSlopes", 1, 1, Flat(0, 0, 0, 0), true);
    probe.BindTexture(7, "fieldMaskSlopes", 1, 1, Flat(0, 0, 0, 0), true);
    auto flat = Eval(probe, 5);
    EXPECT_VEC4_NEAR(flat[0], 0.9f, 0.4f, 0.1f, 1, 1e-5);
    // An amount as small as 0.001 must hand the colour back exactly, hence the tolerance of 0.
    EXPECT_VEC4_NEAR(flat[1], 0.9f, 0.4f, 0.1f, 1, 0);
    EXPECT_VEC4_NEAR(flat[2], 0.45f, 0.2f, 0.05f, 0.5f, 1e-5);
    EXPECT_VEC4_NEAR(flat[3], 0.45f, 0.2f, 0.05f, 0.5f, 1e-5);
    // With no slope there is no edge to light, so the rim adds nothing, not even alpha.
    EXPECT_VEC4_NEAR(flat[4], 0, 0, 0, 0, 0);

    ShaderProbe far(R"(
vec4 probe( int i )
{
	return vec4( vol3D( vec3( 0.9, 0.4, 0.1 ), vec2( 0.5 ), 1.0 ), 1.0 );
}
)");
    // Here the mask is almost 0 instead of 1, with the slopes still flat.
    far.BindTexture(1, "maskField", 1, 1, Flat(0.01f, 0.0f, 0.0f, 0.3f), true);
    far.BindTexture(2, "fieldSlopes", 1, 1, Flat(0, 0, 0, 0), true);
    far.BindTexture(7, "fieldMaskSlopes", 1, 1, Flat(0, 0, 0, 0), true);
    EXPECT_VEC4_NEAR(Eval(far, 1)[0], 0.9f, 0.4f, 0.1f, 1, 1e-6);  // away from the person the look fades out
}

TEST_F(ShaderLibrary, BrandKitIsSilentWithItsUniformsUnset) {
    // No parameter is set and no texture bound: GLSL uniforms start at zero after linking, and
    // that is the state under test.
    ShaderProbe probe(R"(
vec4 probe( int i )
{
	vec4 c = vec4( 0.2, 0.3, 0.4, 0.5 );
	if ( i == 0 ) return brandScreen( c, vec2( 0.5 ) );
	if ( i == 1 ) return vec4( brandInk( 0, vec2( 0.5 ) ), brandW( 0 ), brandText( 0, vec2( 0.5 ), vec2( 0.0 ), 1.0 ), brandHasLogo() ? 1.0 : 0.0 );
	if ( i == 2 ) return brandLogoAt( vec2( 0.5 ), vec2( 0.0 ), 1.0 );
	if ( i == 3 ) return brandLogoBeside( vec2( 0.5 ), vec2( 0.6, 0.4 ), 0.1 );
	if ( i == 4 ) return vec4( brandLB( 0, vec2( 0.5 ), vec2( 0.0 ), 1.0, 1.0 ), brandWithText() ? 1.0 : 0.0, brandLogoGap( 0.1 ), 0.0 );
	return vec4( 0.0 );
}
)");
    auto r = Eval(probe, 5);
    EXPECT_VEC4_NEAR(r[0], 0.2f, 0.3f, 0.4f, 0.5f, 1e-7);
    for (int i = 1; i < 5; ++i) EXPECT_VEC4_NEAR(r[i], 0, 0, 0, 0, 0);
}

TEST_F(ShaderLibrary, EverySwitchCombinationCompilesOnTheDriver) {
    const std::string src =
        "\nvec4 fxPre( vec2 uv ) { return srcPM( uv ); }\n"
        "vec4 fxState( vec2 uv ) { return stateAt( uv ); }\n"
        "void main()\n{\n\tfragColor = safePM( srcPM( i_uv / maxUV ) );\n}\n";
    // Bit 1 keeps the 3D section, bit 2 drops the common motion parameters, bit 4 turns the brand
    // kit on, and bit 8 adds both extra passes. At 10, for example, the effect has its own
    // Motion_Sens and both passes, but neither 3D nor brand.
    for (int bits = 0; bits < 16; ++bits) {
        vyrtest::EffectSettings s;
        s.make3D = bits & 1;
        if (bits & 2) s.ownParams = {ffglqs::ParamRange::Create("Motion_Sens", 0.5f, {0, 1})};
        s.brand = bits & 4;
        s.pre = s.state = bits & 8;
        // The added comment contains the word inertia, which is enough to switch the generic
        // inertia section off, so bit 8 flips that switch along with the passes.
        const std::string source = (bits & 8) ? src + "// reads inertia itself\n" : src;
        vyrtest::TestEffect fx(source, s);
        vyr::gl::Shader main, pre, state;
        EXPECT_TRUE(main.Compile(fx.GetVertexShader(), fx.MainFragmentSource())) << "switches " << bits;
        if (fx.UsesPre()) {
            EXPECT_TRUE(pre.Compile(fx.GetVertexShader(), fx.PreFragmentSource())) << bits;
        }
        if (fx.UsesState()) {
            EXPECT_TRUE(state.Compile(fx.GetVertexShader(), fx.StateFragmentSource())) << bits;
        }
        // The programs are released in each round, while the context is still current; pre and
        // state are freed even in rounds that compiled nothing into them.
        main.FreeGLResources();
        pre.FreeGLResources();
        state.FreeGLResources();
    }
}

}  // namespace
