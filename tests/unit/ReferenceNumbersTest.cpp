// Reference numbers for the look: what the GPU computes, compared with the
// formulas written out on the CPU (support/CpuReference.h) at a few points
// each. They pin every constant of the noise, the Studio 3D light, the
// inertia path, the frame-rate rules, the large blur and the debris, so the
// shaders can be rewritten for speed and must still give the same numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/brush/IMAG_Brush.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/ScreenQuad.h"
#include "platform/gl/Shader.h"
#include "support/CpuReference.h"
#include "support/GlTestEnv.h"
#include "support/InProcessRig.h"
#include "support/PassProbe.h"
#include "support/ProbeInputs.h"
#include "support/ShaderProbe.h"
#include "support/TestEffect.h"
#include "unit/DebrisTest.h"

namespace {

namespace cpu = vyrtest::cpu;
using cpu::V2;
using cpu::V3;
using cpu::V4;
using vyrtest::InProcessRig;
using vyrtest::ReadTexture;
using vyrtest::ShaderProbe;
using vyrtest::Solid;
using vyrtest::Texel;

// ---------------------------------------------------------------- hashes and noise

enum class Noise { kHash21, kHash22, kVNoise, kFbm2, kSnoise, kFbm3 };
const char* const kNoiseNames[] = {"hash21", "hash22", "vnoise", "fbm2", "snoise", "fbm3"};
const char kChannels[] = "rgba";

TEST(ReferenceNumbers, HashesAndNoiseFollowTheirFormulas) {
    VYR_REQUIRE_GL();
    // Tolerances. The hashes end in fract() of a product that reaches about
    // 2e4, where one float step is 2e-3: a driver that fuses the dot
    // product's multiply-adds, or orders them otherwise, moves the result by a
    // few of those steps whatever the size of the input (the input's own
    // product is rounded the same everywhere). 1e-2 keeps clear of that and
    // still catches a wrong constant, which sends the value anywhere in 0..1.
    // The points keep their hash values at least 0.02 from the wrap of
    // fract() (asserted below for the lattice of the value noise), so no
    // rounding can flip a value from near 1 to near 0.
    // Simplex noise subtracts the cell corner from v, so it keeps only the
    // float spacing of v's coordinates: 1e-5 up to |v| of about 10, more in
    // the hundreds and thousands; the points lie away from the simplex faces
    // where the noise steps.
    constexpr float kHashTol = 1e-2f;
    struct Row {
        Noise f;
        V3 p;
        float tol;
    };
    // Negative, fractional and large inputs for each function.
    // clang-format off
    const Row rows[] = {
        {Noise::kHash21, {-3.25f, 7.5f, 0}, kHashTol},
        {Noise::kHash21, {0.65f, -0.3f, 0}, kHashTol},
        {Noise::kHash21, {157.3f, 402.9f, 0}, kHashTol},
        {Noise::kHash21, {-1234.5f, 987.25f, 0}, kHashTol},
        {Noise::kHash21, {5123.75f, -2048.5f, 0}, kHashTol},
        {Noise::kHash22, {12.625f, -0.375f, 0}, kHashTol},
        {Noise::kHash22, {-0.35f, -0.3f, 0}, kHashTol},
        {Noise::kHash22, {-41.7f, -18.3f, 0}, kHashTol},
        {Noise::kHash22, {5123.75f, -2048.5f, 0}, kHashTol},
        {Noise::kVNoise, {-41.7f, -18.3f, 0}, kHashTol},
        {Noise::kVNoise, {73.11f, 2.5f, 0}, kHashTol},
        {Noise::kVNoise, {-250.125f, 17.875f, 0}, kHashTol},
        {Noise::kVNoise, {1000.5f, 3000.25f, 0}, kHashTol},
        {Noise::kFbm2,   {3.7f, -8.2f, 0}, kHashTol},
        {Noise::kFbm2,   {157.3f, 402.9f, 0}, kHashTol},
        {Noise::kFbm2,   {-250.125f, 17.875f, 0}, kHashTol},
        {Noise::kFbm2,   {1000.5f, 3000.25f, 0}, kHashTol},
        {Noise::kSnoise, {0.1f, 0.2f, 0.3f}, 1e-5f},
        {Noise::kSnoise, {-0.45f, 2.2f, -1.3f}, 1e-5f},
        {Noise::kSnoise, {-12.25f, 5.5f, 0.125f}, 1e-5f},
        {Noise::kSnoise, {123.4f, -56.7f, 8.9f}, 5e-5f},
        {Noise::kSnoise, {1523.3f, -811.6f, 42.7f}, 1e-3f},
        {Noise::kFbm3,   {-0.45f, 2.2f, -1.3f}, 1e-5f},
        {Noise::kFbm3,   {7.77f, 0.5f, -9.1f}, 1e-5f},
        {Noise::kFbm3,   {123.4f, -56.7f, 8.9f}, 5e-5f},
        {Noise::kFbm3,   {1523.3f, -811.6f, 42.7f}, 5e-4f},
    };
    // clang-format on
    const int n = int(std::size(rows));

    // Row i's point and function, one texel each.
    std::vector<float> points;
    for (const Row& r : rows) points.insert(points.end(), {r.p.x, r.p.y, r.p.z, float(int(r.f))});
    ShaderProbe probe(R"(
uniform sampler2D points;
vec4 probe( int i )
{
	vec4 q = texelFetch( points, ivec2( i, 0 ), 0 );
	int f = int( q.w + 0.5 );
	if ( f == 0 ) return vec4( hash21( q.xy ), 0.0, 0.0, 0.0 );
	if ( f == 1 ) return vec4( hash22( q.xy ), 0.0, 0.0 );
	if ( f == 2 ) return vec4( vnoise( q.xy ), 0.0, 0.0, 0.0 );
	if ( f == 3 ) return vec4( fbm2( q.xy ), 0.0, 0.0, 0.0 );
	if ( f == 4 ) return vec4( snoise( q.xyz ), 0.0, 0.0, 0.0 );
	return vec4( fbm3( q.xyz ), 0.0, 0.0, 0.0 );
}
)");
    ASSERT_TRUE(probe.ok());
    probe.BindTexture(2, "points", n, 1, points);
    const auto got = probe.Run(n);

    // A point is usable where the driver's rounding cannot carry a value
    // across the wrap of fract() or the noise across a simplex face.
    auto awayFromWrap = [](float h) { return h > 0.02f && h < 0.98f; };
    for (int i = 0; i < n; ++i) {
        const Row& r = rows[i];
        const V2 p2{r.p.x, r.p.y};
        const std::string where = std::string(kNoiseNames[int(r.f)]) + "(" + std::to_string(r.p.x) + ", " +
                                  std::to_string(r.p.y) + (r.f >= Noise::kSnoise ? ", " + std::to_string(r.p.z) : "") +
                                  ")";
        V2 want{};
        bool usable = true;
        switch (r.f) {
            case Noise::kHash21:
                want.x = cpu::Hash21(p2);
                usable = awayFromWrap(want.x);
                break;
            case Noise::kHash22:
                want = cpu::Hash22(p2);
                usable = awayFromWrap(want.x) && awayFromWrap(want.y);
                break;
            case Noise::kVNoise:
                want.x = cpu::VNoise(p2);
                usable = cpu::VNoiseWrapMargin(p2) >= 0.02f;
                break;
            case Noise::kFbm2:
                want.x = cpu::Fbm2(p2);
                usable = cpu::Fbm2WrapMargin(p2) >= 0.02f;
                break;
            case Noise::kSnoise:
                want.x = cpu::Snoise(r.p);
                usable = cpu::SimplexFaceMargin(r.p) >= 0.01f;
                break;
            case Noise::kFbm3:
                want.x = cpu::Fbm3(r.p);
                usable = cpu::Fbm3FaceMargin(r.p) >= 0.01f;
                break;
        }
        ASSERT_TRUE(usable) << where << " lies too close to a wrap or a face to compare";
        EXPECT_NEAR(got[i][0], want.x, r.tol) << where;
        if (r.f == Noise::kHash22) {
            EXPECT_NEAR(got[i][1], want.y, r.tol) << where << ".y";
        }
    }
}

// ---------------------------------------------------------------- Studio 3D

// A person as the mask field sees it: a disc of radius 0.3 uv around
// (0.5, 0.45) with a sharp mask (r), a small (g) and a wide (b) blur falling
// across its outline, and luma (a) with texture from 0.15 uv off the centre
// outwards, so the middle of the body is a flat, fully covered field.
V4 BodyField(float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.45f);
    auto ramp = [&](float width) { return cpu::Clamp((0.3f - d) / width + 0.5f, 0.0f, 1.0f); };
    const float r = ramp(0.02f);
    const float texture = cpu::Clamp((d - 0.1f) / 0.05f, 0.0f, 1.0f);
    return {r, ramp(0.06f), ramp(0.2f), r * (0.4f + 0.2f * std::sin(9.0f * u) * std::cos(7.0f * v) * texture)};
}

// An opaque input whose colour tells where it was read: red rises along u,
// green along v.
V4 RampInput(float u, float v) {
    return {cpu::Clamp(3.0f * (u - 0.2f), 0.0f, 1.0f), cpu::Clamp(3.0f * (v - 0.1f), 0.0f, 1.0f), 0.4f, 1.0f};
}

// The field's slopes as the pipeline makes them for the volume looks: the
// slopes pass run over the field, for the dome and luma (mask 0) or the mask
// (mask 1), one target at a time.
cpu::Texture SlopesOf(const cpu::Texture& field, bool mask) {
    vyrtest::PassProbe pass(vyr::ProgramId::kFieldSlopes);
    EXPECT_TRUE(pass.ok());
    pass.Texture(0, "fieldTex", field.w, field.h, field.rgba);
    pass.Uniform("maskFirst", mask ? 1.0f : 0.0f);
    cpu::Texture slopes;
    slopes.w = field.w + 2;
    slopes.h = field.h + 2;
    slopes.rgba = pass.Run(slopes.w, slopes.h);
    return slopes;
}

// The looks' inputs bound where the main pass binds them, with the field's
// slopes made from in.field.
void BindLookInputs(ShaderProbe& probe, const cpu::LookInputs& in, const cpu::Texture& slopes,
                    const cpu::Texture& maskSlopes) {
    probe.BindTexture(0, "inputTexture", in.input->w, in.input->h, in.input->rgba, true);
    probe.BindTexture(1, "maskField", in.field->w, in.field->h, in.field->rgba, true);
    probe.BindTexture(2, "fieldSlopes", slopes.w, slopes.h, slopes.rgba, true);
    probe.BindTexture(7, "fieldMaskSlopes", maskSlopes.w, maskSlopes.h, maskSlopes.rgba, true);
    probe.BindTexture(5, "physField", in.phys->w, in.phys->h, in.phys->rgba, true);
    probe.SetUniform("fieldTexel", in.fieldTexel.x, in.fieldTexel.y);
    probe.SetUniform("resolution", in.resolution.x, in.resolution.y);
    probe.SetUniform("time", in.time);
}

TEST(ReferenceNumbers, StudioLookFollowsItsFormulas) {
    VYR_REQUIRE_GL();
    const cpu::Texture field = cpu::Texture::Of(64, 36, BodyField);
    const cpu::Texture slopes = SlopesOf(field, false), maskSlopes = SlopesOf(field, true);
    const cpu::Texture rampInput = cpu::Texture::Of(64, 36, RampInput);
    const cpu::Texture clearInput = cpu::Texture::Of(4, 4, [](float, float) { return V4{}; });
    cpu::LookInputs in;
    in.field = &field;
    in.fieldTexel = {1.0f / 64.0f, 1.0f / 36.0f};
    in.resolution = {160.0f, 90.0f};
    in.time = 17.0f;  // keeps the rim's noise lattice clear of the hashes' wrap at the tube point

    // Points on the disc's diagonals at distance d from its centre.
    auto at = [](float d, float dx, float dy) { return V2{0.5f + d * dx, 0.45f + d * dy}; };
    const V2 centre = at(0.0f, 0, 0);
    const V2 slope = at(0.226f, -0.7071f, 0.7071f);   // inside, b 0.87: steep dome, luma relief, no tube
    const V2 crease = at(0.29f, -0.7071f, -0.7071f);  // b 0.55: occlusion
    const V2 outline = at(0.32f, 0.7071f, 0.7071f);   // mask 0, small blur 0.17: the look half faded
    const V2 tube = at(0.283f, -0.7071f, -0.7071f);   // b 0.585, at the tube's level 0.57
    const V2 beside = at(0.335f, 0.7071f, -0.7071f);  // outside, below right: in the drop shadow

    enum class Look { kVol3D, kMake3D };
    struct Row {
        const char* name;
        Look look;
        V2 uv;
        V4 fx;        // premultiplied effect colour (vol3D takes its rgb as straight colour)
        float amt;    // vol3D
        V3 params;    // make3DPM relief, edge, shadow
        V2 velocity;  // body velocity, uv per second
        const cpu::Texture* input;
    };
    const V3 studio1{0.9f, 0.6f, 0.7f};  // what the wrapper passes at Studio_3D 1
    const V4 orange{0.45f, 0.2f, 0.05f, 0.5f}, blue{0.2f, 0.5f, 0.8f, 1.0f}, faint{0.1f, 0.05f, 0.02f, 0.2f};
    const V4 black{0, 0, 0, 1}, none{0, 0, 0, 0};
    const cpu::Texture* const ramp = &rampInput;
    // clang-format off
    const Row rows[] = {
        {"vol3D in a crease", Look::kVol3D, crease, {0.9f, 0.4f, 0.1f, 1}, 1.0f, {}, {}, ramp},
        {"vol3D fading at the outline", Look::kVol3D, outline, {0.3f, 0.6f, 0.9f, 1}, 0.7f, {}, {}, ramp},
        {"vol3D on the slope", Look::kVol3D, slope, {0.5f, 0.5f, 0.5f, 1}, 0.45f, {}, {}, ramp},
        {"flat, fully covered field", Look::kMake3D, centre, orange, 0, studio1, {}, ramp},
        {"slope, body at rest", Look::kMake3D, slope, blue, 0, studio1, {}, ramp},
        {"slope, body moving right", Look::kMake3D, slope, blue, 0, studio1, {0.8f, 0.0f}, ramp},
        {"slope, body moving up and left", Look::kMake3D, slope, blue, 0, studio1, {-0.4f, 0.6f}, ramp},
        {"slope, half relief", Look::kMake3D, slope, blue, 0, {0.45f, 0.3f, 0.35f}, {}, ramp},
        {"black effect: white hue in the rim light", Look::kMake3D, slope, black, 0, studio1, {}, ramp},
        {"tube tinted by the effect (alpha 0.5)", Look::kMake3D, tube, orange, 0, studio1, {}, ramp},
        {"tube tinted by the input inside (alpha 0.2)", Look::kMake3D, tube, faint, 0, studio1, {}, ramp},
        {"tube grey over a transparent input", Look::kMake3D, tube, faint, 0, studio1, {}, &clearInput},
        {"drop shadow beside the body", Look::kMake3D, beside, none, 0, studio1, {}, ramp},
        {"drop shadow capped at 0.9", Look::kMake3D, beside, none, 0, {0.9f, 0.6f, 2.0f}, {}, ramp},
    };
    // clang-format on
    // The float textures are filtered exactly, so GPU and CPU agree to about
    // 1e-6. On the tube the colour also follows the rim's fbm2: a driver
    // rounding its hashes otherwise moves the noise by a few 1e-3, and the
    // tube's colour by 1e-4 at most at this point.
    constexpr float kTol = 2e-4f;

    for (const Row& r : rows) {
        const cpu::Texture phys = cpu::Texture::Of(1, 1, [&](float, float) {
            return V4{r.velocity.x, r.velocity.y, 0, 0};
        });
        in.phys = &phys;
        in.input = r.input;
        V4 want;
        if (r.look == Look::kVol3D) {
            const V3 c = cpu::Vol3D(in, {r.fx.x, r.fx.y, r.fx.z}, r.uv, r.amt);
            want = {c.x, c.y, c.z, 1.0f};
        } else {
            // The rim's noise matters only on the tube; there its lattice must
            // be clear of the wrap.
            if (!cpu::RimTubeAbsentAnyNoise(in, r.uv, r.params.y, 0.35f, 0.55f)) {
                ASSERT_GE(cpu::Fbm2WrapMargin(cpu::RimNoiseAt(in, r.uv)), 0.02f) << r.name;
            }
            want = cpu::Make3DPM(in, r.fx, r.uv, r.params.x, r.params.y, r.params.z);
        }

        ShaderProbe probe(R"(
uniform vec2 at;
uniform vec2 fxRG;
uniform vec2 fxBA;
uniform float amt;
uniform float relief;
uniform float edge;
uniform float shadow;
vec4 probe( int i )
{
	vec4 fx = vec4( fxRG, fxBA );
	if ( i == 0 ) return vec4( vol3D( fx.rgb, at, amt ), 1.0 );
	return make3DPM( fx, at, relief, edge, shadow );
}
)");
        ASSERT_TRUE(probe.ok());
        BindLookInputs(probe, in, slopes, maskSlopes);
        probe.SetUniform("at", r.uv.x, r.uv.y);
        probe.SetUniform("fxRG", r.fx.x, r.fx.y);
        probe.SetUniform("fxBA", r.fx.z, r.fx.w);
        probe.SetUniform("amt", r.amt);
        probe.SetUniform("relief", r.params.x);
        probe.SetUniform("edge", r.params.y);
        probe.SetUniform("shadow", r.params.z);
        const vyrtest::Vec4 got = probe.Run(2)[r.look == Look::kVol3D ? 0 : 1];
        EXPECT_NEAR(got[0], want.x, kTol) << r.name << ", red";
        EXPECT_NEAR(got[1], want.y, kTol) << r.name << ", green";
        EXPECT_NEAR(got[2], want.z, kTol) << r.name << ", blue";
        EXPECT_NEAR(got[3], want.w, kTol) << r.name << ", alpha";
    }
}

// The volume looks read the field's slopes once where their formulas read
// the field four times, two texels to either side: the same numbers, up to
// the field's edges, where those four reads clamp one by one. A field that
// varies right to its borders, read within half a texel of each edge and
// corner (the slopes' margin texels), within the two texels where the reads
// clamp, and inside.
TEST(ReferenceNumbers, VolumeLooksReadTheSlopesAsTheirFourFieldReadsUpToTheEdges) {
    VYR_REQUIRE_GL();
    const cpu::Texture field = cpu::Texture::Of(64, 36, [](float u, float v) {
        return V4{0.75f + 0.25f * std::sin(7.0f * u + 1.0f), 0.5f + 0.4f * std::cos(5.0f * v - 0.3f),
                  0.5f + 0.45f * std::sin(4.0f * u) * std::cos(6.0f * v), 0.5f + 0.3f * std::sin(11.0f * u + 9.0f * v)};
    });
    const cpu::Texture slopes = SlopesOf(field, false), maskSlopes = SlopesOf(field, true);
    const cpu::Texture input = cpu::Texture::Of(4, 4, [](float, float) { return V4{0.5f, 0.4f, 0.3f, 1.0f}; });
    const cpu::Texture phys = cpu::Texture::Of(1, 1, [](float, float) { return V4{0.3f, -0.2f, 0, 0}; });
    cpu::LookInputs in;
    in.field = &field;
    in.phys = &phys;
    in.input = &input;
    in.fieldTexel = {1.0f / 64.0f, 1.0f / 36.0f};

    ShaderProbe probe(R"(
uniform vec2 at;
vec4 probe( int i )
{
	if ( i == 0 ) return vec4( vol3D( vec3( 0.6, 0.45, 0.3 ), at, 1.0 ), 1.0 );
	// Relief and shadow; no rim tube (edge 0).
	return make3DPM( vec4( 0.3, 0.45, 0.6, 0.75 ), at, 0.9, 0.0, 0.7 );
}
)");
    ASSERT_TRUE(probe.ok());
    // Half a texel is 0.0078 across and 0.0139 up; the reads clamp within two
    // and a half texels of the edge (0.039 and 0.069).
    const float edges[] = {0.002f, 0.006f, 0.02f, 0.05f, 0.5f, 0.95f, 0.98f, 0.994f, 0.999f};
    constexpr float kTol = 2e-4f;
    for (float u : edges)
        for (float v : edges) {
            BindLookInputs(probe, in, slopes, maskSlopes);
            probe.SetUniform("at", u, v);
            const std::vector<vyrtest::Vec4> got = probe.Run(2);
            const V3 vol = cpu::Vol3D(in, {0.6f, 0.45f, 0.3f}, {u, v}, 1.0f);
            const V4 studio = cpu::Make3DPM(in, {0.3f, 0.45f, 0.6f, 0.75f}, {u, v}, 0.9f, 0.0f, 0.7f);
            const V4 want[2] = {{vol.x, vol.y, vol.z, 1.0f}, studio};
            auto channel = [](V4 p, int c) { return c == 0 ? p.x : c == 1 ? p.y : c == 2 ? p.z : p.w; };
            for (int i = 0; i < 2; ++i)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(got[i][c], channel(want[i], c), kTol)
                        << (i == 0 ? "vol3D" : "make3DPM") << " at " << u << "," << v << ", channel " << c;
        }
}

// ---------------------------------------------------------------- inertia

// An effect that shows the main wrapper's inertia shift of its coordinate,
// fxUV0 - fxUV (texture units), as 10 x shift + 0.5 in red and green.
const char* const kShiftEffect = R"(
void main()
{
	fragColor = vec4( ( fxUV0 - i_uv ) * 10.0 + 0.5, 0.0, 1.0 );
}
)";

// The main program of that effect, wrapper included, drawn into a float
// target with the physics and inertia fields the test gives it.
class WrapperProbe {
public:
    WrapperProbe() : effect_(kShiftEffect, Settings()) {
        shader_.Compile(effect_.GetVertexShader(), effect_.MainFragmentSource());
        quad_.Initialise();
    }
    ~WrapperProbe() {
        shader_.FreeGLResources();
        quad_.Release();
    }
    bool ok() const { return shader_.IsReady() && effect_.GenericInertia(); }
    vyrtest::ProbeInputs& inputs() { return inputs_; }

    // The shift at every pixel of a w x h output, rows bottom-up.
    std::vector<V2> Run(int w, int h, float inertia, V2 maxUV) {
        std::vector<V2> shift(size_t(w) * h);
        std::vector<float> px(shift.size() * 4);
        vyr::gl::RenderTarget target;
        if (!ok() || !target.Create(w, h, GL_RGBA32F)) return shift;
        effect_.GetParam("Inertia")->SetValue(inertia);
        glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
        glViewport(0, 0, w, h);
        glUseProgram(shader_.GetGLID());
        effect_.SendParams(shader_);
        shader_.Set("resolution", float(w), float(h));
        shader_.Set("maxUV", maxUV.x, maxUV.y);
        inputs_.Apply(shader_);
        quad_.Draw();
        inputs_.Unbind();
        glUseProgram(0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, px.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.Release();
        for (size_t i = 0; i < shift.size(); ++i)
            shift[i] = {(px[i * 4] - 0.5f) / 10.0f, (px[i * 4 + 1] - 0.5f) / 10.0f};
        return shift;
    }

private:
    static vyrtest::EffectSettings Settings() {
        vyrtest::EffectSettings s;
        s.make3D = false;  // nothing after the effect but the final guard
        return s;
    }
    vyrtest::TestEffect effect_;
    vyr::gl::Shader shader_;
    vyr::gl::ScreenQuad quad_;
    vyrtest::ProbeInputs inputs_;
};

TEST(ReferenceNumbers, InertiaLowPassDeadZoneAndCapFollowTheirFormulas) {
    VYR_REQUIRE_GL();
    // The spring displacement (ba of the physics field) is a field of 48 x 27
    // texels, as the framework's 480-wide fields are, only smaller.
    constexpr int kFieldW = 48, kFieldH = 27;
    // The same displacement everywhere; rg holds a body velocity the low-pass
    // must leave alone.
    auto uniform = [](float x, float y) { return [x, y](float, float) { return V4{0.3f, -0.2f, x, y}; }; };
    // Lengths from 0 to about 0.035 across the frame: dead zone, fade-in, cap.
    auto swirl = [](float u, float v) {
        return V4{0.0f, 0.0f, 0.028f * std::sin(7.0f * u + 1.3f * v), 0.022f * std::cos(6.0f * v - 2.5f * u)};
    };
    struct Row {
        const char* name;
        std::function<V4(float, float)> displacement;
        int w, h;  // output size; its aspect shapes the tap disc
        float inertia;
        V2 maxUV;
    };
    const Row rows[] = {
        {"nine samples of (0.01, 0)", uniform(0.01f, 0.0f), 64, 36, 1.0f, {1, 1}},
        {"length 0.001: removed", uniform(0.0006f, -0.0008f), 64, 36, 1.0f, {1, 1}},
        {"length 0.003: faded in", uniform(0.0018f, 0.0024f), 64, 36, 1.0f, {1, 1}},
        {"length 0.05: cut to 0.02", uniform(0.03f, -0.04f), 64, 36, 1.0f, {1, 1}},
        {"varying, wide output", swirl, 64, 36, 1.0f, {1, 1}},
        {"varying, tall output, Inertia 2, part of the input texture", swirl, 30, 48, 2.0f, {0.75f, 0.9f}},
    };
    // Float rounding of the tap positions and weights leaves about 1e-8 uv;
    // the fade-in's slope (up to 430 per uv of length) makes that 1e-7 at most.
    constexpr float kTol = 1e-6f;

    for (const Row& r : rows) {
        const cpu::Texture phys = cpu::Texture::Of(kFieldW, kFieldH, r.displacement);
        const float aspYX = float(r.h) / float(r.w);

        // The once-per-frame pass of big outputs, at field size.
        vyrtest::PassProbe pass(vyr::ProgramId::kInertia);
        ASSERT_TRUE(pass.ok());
        pass.Texture(0, "physTex", kFieldW, kFieldH, phys.rgba);
        pass.Uniform("aspYX", aspYX);
        const std::vector<float> lowPassed = pass.Run(kFieldW, kFieldH);
        cpu::Texture cpuLowPassed = cpu::Texture::Of(kFieldW, kFieldH, [&](float u, float v) {
            const V2 m = cpu::InertiaLowPass(phys, {u, v}, aspYX);
            return V4{m.x, m.y, 0.0f, 1.0f};
        });
        for (size_t i = 0; i < lowPassed.size(); ++i)
            ASSERT_NEAR(lowPassed[i], cpuLowPassed.rgba[i], kTol)
                << r.name << ": the low-pass pass at texel " << i / 4 % kFieldW << "," << i / 4 / kFieldW
                << ", channel " << kChannels[i % 4];

        // The main wrapper: its own nine taps (fxInertiaPre 0), and the pass's
        // result read back (fxInertiaPre 1).
        for (float pre : {0.0f, 1.0f}) {
            WrapperProbe wrapper;
            ASSERT_TRUE(wrapper.ok());
            wrapper.inputs().Texture(5, "physField", kFieldW, kFieldH, phys.rgba, true);
            wrapper.inputs().Texture(15, "inertiaField", kFieldW, kFieldH, lowPassed, true);
            wrapper.inputs().Uniform("fxInertiaPre", pre);
            const std::vector<V2> shift = wrapper.Run(r.w, r.h, r.inertia, r.maxUV);
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x) {
                    const V2 uv{(x + 0.5f) / r.w, (y + 0.5f) / r.h};
                    V2 Dm;
                    if (pre > 0.5f) {
                        const V4 t = cpuLowPassed.Sample(uv);
                        Dm = {t.x, t.y};
                    } else {
                        Dm = cpu::InertiaLowPass(phys, uv, aspYX);
                    }
                    const V2 want = cpu::InertiaShift(Dm) * r.inertia * r.maxUV;
                    const V2 got = shift[size_t(y) * r.w + x];
                    ASSERT_NEAR(got.x, want.x, kTol)
                        << r.name << (pre > 0.5f ? ", precomputed" : ", in the wrapper") << ", pixel " << x << "," << y;
                    ASSERT_NEAR(got.y, want.y, kTol)
                        << r.name << (pre > 0.5f ? ", precomputed" : ", in the wrapper") << ", pixel " << x << "," << y;
                }
        }
    }
}

// ---------------------------------------------------------------- frame-rate rules

// What the pipeline's temporal stages hold at the centre of their fields.
struct TemporalReading {
    float maskLuma;   // mask field a, smoothed
    float stabAlpha;  // stabilised input alpha, 0..255 (RGBA8)
    float motion;     // motion field r, the trail
};

TemporalReading ReadTemporal(InProcessRig& rig) {
    const FXBase::Inspection view = rig.fx().Inspect();
    const auto mask = ReadTexture(view.maskField, 480, view.fieldHeight);
    const auto motion = ReadTexture(view.motionField, 480, view.fieldHeight);
    const auto stab = ReadTexture(view.stabField, view.stabWidth, view.stabHeight);
    return {Texel(mask, 480, 240, view.fieldHeight / 2)[3], Texel(stab, view.stabWidth, 8, 8)[3] * 255.0f,
            Texel(motion, 480, 240, view.fieldHeight / 2)[0]};
}

TEST(ReferenceNumbers, TemporalStagesKeepTheirFractionPerSecondAtAnyFrameRate) {
    VYR_REQUIRE_GL();
    // A dark grey, opaque input steps to black at alpha 230/255. Each stage
    // then runs on its own rule for 0.1 s: the smoothed mask luma (0.051 to 0,
    // a change below the 0.06 where the smoothing starts to take changes at
    // once) keeps (0.9 Edge_Smooth)^60 per second; the stabilised alpha (a
    // change of 0.098, below the 0.1 where the stabilisation does the same)
    // keeps the same, in 8 bits; the motion trail the step leaves (a luma
    // change of 0.051 at Motion_Sens 1 is full motion) keeps Motion_Decay^60
    // per second. With these settings a whole second would leave less than
    // 0.2 % of the step, too little to read in 8 bits, so the span is 0.1 s.
    constexpr float kEdgeSmooth = 0.95f, kMotionDecay = 0.9f;
    constexpr double kSpan = 0.1;
    struct Rate {
        int fps;
        double maskKept, stabAlpha, motionKept;  // the three readings after kSpan
    };
    std::vector<Rate> rates;
    for (int fps : {60, 30}) {
        InProcessRig rig(160, 10);  // a flat viewport keeps the analysis fields small
        ASSERT_TRUE(rig.ok());
        rig.Set("Edge_Smooth", kEdgeSmooth);
        rig.Set("Motion_Decay", kMotionDecay);
        rig.Set("Motion_Sens", 1.0f);
        vyrhost::InputTexture grey(16, 16), black(16, 16);
        grey.upload(Solid(16, 16, 13, 13, 13, 255));
        black.upload(Solid(16, 16, 0, 0, 0, 230));
        const double dt = 1.0 / fps;
        double t = 0.0;
        // Past the warm-up of every stage, at the frame rate under test.
        for (int i = 0; i < 4; ++i) ASSERT_EQ(rig.Frame(grey, t += dt), FF_SUCCESS);
        ASSERT_EQ(rig.Frame(black, t += dt), FF_SUCCESS);
        const TemporalReading first = ReadTemporal(rig);
        const int frames = int(std::lround(kSpan * fps));
        for (int i = 0; i < frames; ++i) ASSERT_EQ(rig.Frame(black, t += dt), FF_SUCCESS);
        const TemporalReading last = ReadTemporal(rig);
        ASSERT_GT(first.maskLuma, 0.02f);
        ASSERT_GT(first.motion, 0.99f) << "the step is full motion";

        // The stabilised alpha on the CPU: the same rule, stored in 8 bits
        // after every frame, from 255 before the step.
        const float amin = float(1.0 - cpu::SmoothingKept(kEdgeSmooth, float(dt)));
        float alpha = 1.0f;
        for (int i = 0; i <= frames; ++i) alpha = std::round(cpu::Mix(alpha, 230.0f / 255.0f, amin) * 255.0f) / 255.0f;

        EXPECT_NEAR(last.stabAlpha, alpha * 255.0f, 1.0f) << fps << " fps: stabilised alpha, 0..255";

        rates.push_back({fps, last.maskLuma / first.maskLuma, last.stabAlpha, last.motion / first.motion});
    }
    // The rules, per second, over the span.
    const double maskKept = std::pow(cpu::SmoothingKept(kEdgeSmooth, 1.0), kSpan);
    const double motionKept = std::pow(cpu::DecayKept(kMotionDecay, 1.0), kSpan);
    // Half-float fields round each frame's value to 1 part in 2048.
    constexpr double kTol = 3e-3;
    for (const Rate& r : rates) {
        EXPECT_NEAR(r.maskKept, maskKept, kTol) << r.fps << " fps: smoothed mask";
        EXPECT_NEAR(r.motionKept, motionKept, kTol) << r.fps << " fps: motion trail";
    }
    EXPECT_NEAR(rates[0].maskKept, rates[1].maskKept, kTol) << "the mask smoothing depends on the frame rate";
    EXPECT_NEAR(rates[0].motionKept, rates[1].motionKept, kTol) << "the motion decay depends on the frame rate";
    // In 8 bits each frame rounds by up to half a step, so the two rates
    // agree to a few steps.
    EXPECT_NEAR(rates[0].stabAlpha, rates[1].stabAlpha, 2.0) << "the stabilisation depends on the frame rate";
}

// ---------------------------------------------------------------- large blur

TEST(ReferenceNumbers, LargeMaskBlurFollowsItsKernel) {
    VYR_REQUIRE_GL();
    InProcessRig rig(480, 270);  // a 480 x 270 field
    ASSERT_TRUE(rig.ok());
    rig.Set("Edge_Smooth", 0.0f);  // the field as the blur leaves it
    // Two one-texel spots: one in the middle, one in the corner, where the
    // blur's taps fall past two edges. Each field texel is 2 x 2 pixels of
    // the 960 x 540 input.
    struct Spot {
        int x, y;
    };
    const Spot spots[] = {{240, 135}, {0, 0}};
    vyrhost::Image img = Solid(960, 540, 0, 0, 0, 0);
    for (const Spot& s : spots)
        for (int y = 2 * s.y; y < 2 * s.y + 2; ++y)
            for (int x = 2 * s.x; x < 2 * s.x + 2; ++x)
                for (int c = 0; c < 4; ++c) img.at(x, y)[c] = 255;
    vyrhost::InputTexture input(960, 540);
    input.upload(img);
    ASSERT_EQ(rig.Frame(input), FF_SUCCESS);
    const FXBase::Inspection view = rig.fx().Inspect();
    ASSERT_EQ(view.fieldHeight, 270);
    const auto field = ReadTexture(view.maskField, 480, 270);

    struct Probe {
        const char* name;
        int spot, x, y;
    };
    const Probe probes[] = {
        {"peak", 0, 240, 135},
        {"one tap right", 0, 243, 135},
        {"one tap down", 0, 240, 132},
        {"between taps", 0, 241, 135},
        {"two taps up, one left", 0, 237, 141},
        {"last tap", 0, 261, 135},
        {"past the last tap", 0, 264, 135},
        {"corner", 1, 0, 0},
        {"next to the corner", 1, 1, 0},
        {"one tap from the corner", 1, 3, 0},
        {"diagonal from the corner", 1, 2, 2},
    };
    for (const Probe& p : probes) {
        const Spot& s = spots[p.spot];
        // The blur is linear: the spot's own mask value scales it.
        const double amplitude = Texel(field, 480, s.x, s.y)[0];
        ASSERT_NEAR(amplitude, 1.0, 5e-3) << "the spot fills its field texel";
        const double want = amplitude * cpu::LargeBlurAxis(p.x, s.x, 480) * cpu::LargeBlurAxis(p.y, s.y, 270);
        // The passes store half floats twice, after the horizontal and after
        // the vertical pass: up to 1 part in 1024 each, relative.
        EXPECT_NEAR(Texel(field, 480, p.x, p.y)[2], want, 3e-3 * want + 1e-6) << p.name;
    }
}

// ---------------------------------------------------------------- debris

V4 ToV4(vyrtest::Rgba c) { return {c[0], c[1], c[2], c[3]}; }

TEST(ReferenceNumbers, DebrisBirthFollowsItsFormulas) {
    VYR_REQUIRE_GL();
    // Every place qualifies, so each born piece takes its first candidate:
    // the wide blur stays inside the silhouette band (|b - 0.5| <= 0.275)
    // and slopes the same way everywhere, so the outward normal is one
    // direction; the body moves everywhere, faster to the right and up.
    auto mask = [](float u, float v) {
        return vyrtest::Rgba{0.2f, 0.3f, 0.5f + 0.3f * (u - 0.5f) - 0.25f * (v - 0.5f), 0.0f};
    };
    auto phys = [](float u, float v) {
        return vyrtest::Rgba{0.25f + 0.3f * (u - 0.5f), -0.1f + 0.4f * (v - 0.5f), 0.0f, 0.0f};
    };
    const vyrtest::Rgba drawn{0.5f, 0.3f, 0.2f, 1.0f};
    struct Row {
        const char* name;
        int material;
        float amount, inertia;
    };
    const Row rows[] = {
        {"Solid", vyrtest::kSolid, 1.0f, 1.0f},
        {"Water: faster pieces are smaller", vyrtest::kWater, 0.4f, 1.0f},
        {"Fragment: small random gravity, half inertia", vyrtest::kFragment, 1.0f, 0.5f},
        {"Gas Fire: rises, double inertia", vyrtest::kGasFire, 1.0f, 2.0f},
        {"Sparks", vyrtest::kSparks, 0.7f, 1.0f},
        {"Auto: the brush's Viscous", vyrtest::kAuto, 1.0f, 1.0f},
    };
    const cpu::Texture field = cpu::Texture::Of(vyrtest::DebrisBench::kFieldW, vyrtest::DebrisBench::kFieldH,
                                                [&](float u, float v) { return ToV4(mask(u, v)); });
    const cpu::Texture body = cpu::Texture::Of(vyrtest::DebrisBench::kFieldW, vyrtest::DebrisBench::kFieldH,
                                               [&](float u, float v) { return ToV4(phys(u, v)); });
    const cpu::Texture picture = cpu::Texture::Of(1, 1, [&](float, float) { return ToV4(drawn); });
    // The hashes match to the last bit where their arguments do (FoldStable);
    // what remains is the outward normal, a difference of two wide-blur
    // samples 0.008 uv apart, whose float rounding leaves about 2e-5 of the
    // velocities.
    constexpr float kVelTol = 5e-5f, kTol = 1e-5f;

    for (const Row& r : rows) {
        vyrtest::DebrisBench bench;
        ASSERT_TRUE(bench.Prepare());
        bench.SetCapture([&](float, float) { return drawn; });
        bench.SetMask(mask);
        bench.SetPhys(phys);
        vyr::DebrisFrame frame = bench.Frame(r.material, r.amount);
        frame.inertia = r.inertia;
        bench.WriteState(vyrtest::DebrisBench::AllDead());
        bench.Step(frame);
        const auto pieces = bench.ReadState();

        cpu::DebrisInputs in;
        in.field = &field;
        in.phys = &body;
        in.capture = &picture;
        in.aspect = bench.Aspect();
        in.seed = cpu::DebrisSeed(bench.debris.FrameCounter());
        in.amount = r.amount;
        in.inertia = r.inertia;
        // The bench gives the effect's default row as the brush does: 4.
        const cpu::Material m = cpu::MaterialRow(cpu::MaterialRowOf(r.material, 4));
        int compared = 0;
        for (int i = 0; i < vyr::Debris::kPieces; ++i) {
            const cpu::Birth b = cpu::DebrisBirth(in, m, i);
            const vyrtest::Piece& p = pieces[i];
            const std::string where = std::string(r.name) + ", piece " + std::to_string(i);
            ASSERT_GT(std::fabs(b.birthHash - b.threshold), 1e-4f) << where << ": the draw is too close to call";
            EXPECT_EQ(p.spawned > 0.5f, b.born) << where;
            if (!b.born || p.spawned < 0.5f || !b.reliable) continue;
            ++compared;
            EXPECT_EQ(p.px, b.pos.x) << where << ": place";
            EXPECT_EQ(p.py, b.pos.y) << where << ": place";
            EXPECT_NEAR(p.vx, b.vel.x, kVelTol) << where << ": velocity";
            EXPECT_NEAR(p.vy, b.vel.y, kVelTol) << where << ": velocity";
            EXPECT_NEAR(p.vz, b.vz, kVelTol) << where << ": depth speed";
            EXPECT_NEAR(p.grav, b.grav, kTol) << where << ": gravity";
            EXPECT_NEAR(p.spin, b.spin, kVelTol) << where << ": spin";
            EXPECT_NEAR(p.tspd, b.tspd, kVelTol) << where << ": flip speed";
            EXPECT_NEAR(p.size, b.size, 1e-7f) << where << ": size";
            EXPECT_NEAR(p.sd, b.sd, kTol) << where << ": phase";
            EXPECT_NEAR(p.lifeS, b.lifeS, kTol) << where << ": life scale";
            EXPECT_EQ(p.life, 1.0f) << where;
            EXPECT_EQ(p.z, 0.0f) << where;
            EXPECT_EQ(p.ang, 0.0f) << where;
            EXPECT_EQ(p.tilt, 0.0f) << where;
            if (::testing::Test::HasFailure()) return;  // one piece tells enough
        }
        EXPECT_GT(compared, 10) << r.name;
    }
}

TEST(ReferenceNumbers, MaterialTableHoldsEveryValue) {
    const char* const names[cpu::kMaterialRows] = {"Fragment", "Solid", "Leaf Paper", "Water",     "Viscous",
                                                   "Gas Fire", "Light", "Sparks",     "Sand Dust", "Digital"};
    for (int row = 0; row < cpu::kMaterialRows; ++row) {
        const vyr::DebrisMaterial& got = vyr::kDebrisMaterials[row];
        const cpu::Material want = cpu::MaterialRow(row);
        // clang-format off
#define VYR_EXPECT_FIELD(f) EXPECT_EQ(got.f, want.f) << names[row] << ": " #f;
        VYR_EXPECT_FIELD(mG)      VYR_EXPECT_FIELD(mTau)     VYR_EXPECT_FIELD(mInherit) VYR_EXPECT_FIELD(mPop)
        VYR_EXPECT_FIELD(mSpin)   VYR_EXPECT_FIELD(mFlutA)   VYR_EXPECT_FIELD(mFlutW)   VYR_EXPECT_FIELD(mStretch)
        VYR_EXPECT_FIELD(mExpand) VYR_EXPECT_FIELD(mTwinkle) VYR_EXPECT_FIELD(mAdditive) VYR_EXPECT_FIELD(mLife)
        VYR_EXPECT_FIELD(mSizeMin) VYR_EXPECT_FIELD(mSizeMax) VYR_EXPECT_FIELD(mSpawn)  VYR_EXPECT_FIELD(mDrip)
        VYR_EXPECT_FIELD(mQuant)  VYR_EXPECT_FIELD(mTurb)    VYR_EXPECT_FIELD(mShape)   VYR_EXPECT_FIELD(mSizeBy)
        VYR_EXPECT_FIELD(mRest)   VYR_EXPECT_FIELD(mFric)    VYR_EXPECT_FIELD(collide)
#undef VYR_EXPECT_FIELD
        // clang-format on
    }

    // The "Material" entries after "None", in order, and the row each takes
    // in the brush, whose "Auto" is Viscous.
    struct Entry {
        const char* name;
        int row;
    };
    const Entry entries[] = {{"Auto", 4},   {"Fragment", 0},  {"Solid", 1},    {"Leaf Paper", 2},
                             {"Water", 3},  {"Viscous", 4},   {"Gas Fire", 5}, {"Light", 6},
                             {"Sparks", 7}, {"Sand Dust", 8}, {"Digital", 9}};
    const int brushDefault = IMAG_Brush().DefaultMaterial();
    for (int k = 0; k < int(std::size(entries)); ++k)
        EXPECT_EQ(vyr::DebrisMaterialRow(k + 1, brushDefault), entries[k].row) << entries[k].name;
}

}  // namespace
