// The look's formulas written out on the CPU, for checking the shaders'
// numbers: the hashes and noise of the shader library, the Studio 3D light,
// the inertia low-pass with its dead zone and cap, the per-second retention
// of the temporal stages, the large mask blur, a debris birth and the
// material table. Everything is single precision and follows the shader
// text's order of operations (fract(x) = x - floor(x)), so rounding goes the
// same way as on the GPU wherever the driver does not fuse or reorder.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace vyrtest::cpu {

// ---------------------------------------------------------------- GLSL basics

struct V2 {
    float x = 0, y = 0;
};
struct V3 {
    float x = 0, y = 0, z = 0;
};
struct V4 {
    float x = 0, y = 0, z = 0, w = 0;
};

inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, V2 b) { return {a.x * b.x, a.y * b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline V2 operator/(V2 a, float s) { return {a.x / s, a.y / s}; }
inline V2 operator+(V2 a, float s) { return {a.x + s, a.y + s}; }
inline V2 operator-(V2 a, float s) { return {a.x - s, a.y - s}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator/(V3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline V3 operator+(V3 a, float s) { return {a.x + s, a.y + s, a.z + s}; }
inline V3 operator-(float s, V3 a) { return {s - a.x, s - a.y, s - a.z}; }
inline V4 operator+(V4 a, V4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline V4 operator-(V4 a, V4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline V4 operator*(V4 a, V4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline V4 operator*(V4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline V4 operator+(V4 a, float s) { return {a.x + s, a.y + s, a.z + s, a.w + s}; }
inline V4 operator-(float s, V4 a) { return {s - a.x, s - a.y, s - a.z, s - a.w}; }

inline float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot(V4 a, V4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Length(V2 a) { return std::sqrt(Dot(a, a)); }
inline float Length(V3 a) { return std::sqrt(Dot(a, a)); }

inline float Fract(float x) { return x - std::floor(x); }
inline V2 Fract(V2 a) { return {Fract(a.x), Fract(a.y)}; }
inline V3 Fract(V3 a) { return {Fract(a.x), Fract(a.y), Fract(a.z)}; }
inline V2 Floor(V2 a) { return {std::floor(a.x), std::floor(a.y)}; }
inline V3 Floor(V3 a) { return {std::floor(a.x), std::floor(a.y), std::floor(a.z)}; }
inline V4 Floor(V4 a) { return {std::floor(a.x), std::floor(a.y), std::floor(a.z), std::floor(a.w)}; }
inline float Clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
inline V2 Clamp(V2 a, float lo, float hi) { return {Clamp(a.x, lo, hi), Clamp(a.y, lo, hi)}; }
inline V3 Clamp(V3 a, float lo, float hi) { return {Clamp(a.x, lo, hi), Clamp(a.y, lo, hi), Clamp(a.z, lo, hi)}; }
inline float Mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline V3 Mix(V3 a, V3 b, float t) { return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)}; }
inline V3 Mix(V3 a, V3 b, V3 t) { return {Mix(a.x, b.x, t.x), Mix(a.y, b.y, t.y), Mix(a.z, b.z, t.z)}; }
inline float Step(float edge, float x) { return x < edge ? 0.0f : 1.0f; }
// The guarded smoothstep the shaders run (equal edges: a step at the edge).
inline float Smoothstep(float a, float b, float x) {
    const float d = b - a;
    const float t = std::fabs(d) < 1e-20f ? Step(a, x) : Clamp((x - a) / d, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
inline float Pow(float x, float y) { return std::pow(std::max(x, 1e-30f), y); }
inline V2 Normalize(V2 v) {
    const float l = Length(v);
    return l > 1e-20f ? v / l : V2{};
}
inline V3 Normalize(V3 v) {
    const float l = Length(v);
    return l > 1e-20f ? v / l : V3{0, 0, 1};
}
inline V3 Reflect(V3 i, V3 n) { return i - n * (2.0f * Dot(n, i)); }
inline V3 Rgb(V4 c) { return {c.x, c.y, c.z}; }
inline V4 Over(V4 top, V4 under) { return top + under * (1.0f - top.w); }

// An RGBA float texture as a sampler sees it: texel centres at (i + 0.5) / size,
// bilinear filtering, clamp to edge. Rows bottom-up.
struct Texture {
    int w = 1, h = 1;
    std::vector<float> rgba = std::vector<float>(4, 0.0f);

    // Texel (x, y) is f(u, v) at its centre.
    static Texture Of(int w, int h, const std::function<V4(float, float)>& f) {
        Texture t;
        t.w = w;
        t.h = h;
        t.rgba.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const V4 c = f((x + 0.5f) / w, (y + 0.5f) / h);
                float* p = &t.rgba[(size_t(y) * w + x) * 4];
                p[0] = c.x;
                p[1] = c.y;
                p[2] = c.z;
                p[3] = c.w;
            }
        return t;
    }
    V4 Texel(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const float* p = &rgba[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    V4 Sample(V2 uv) const {
        const float x = uv.x * w - 0.5f, y = uv.y * h - 0.5f;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float a = x - float(x0), b = y - float(y0);
        const V4 bottom = Texel(x0, y0) * (1.0f - a) + Texel(x0 + 1, y0) * a;
        const V4 top = Texel(x0, y0 + 1) * (1.0f - a) + Texel(x0 + 1, y0 + 1) * a;
        return bottom * (1.0f - b) + top * b;
    }
};

// ---------------------------------------------------------------- hashes and noise

inline float Hash21(V2 p) {
    V3 p3 = Fract(V3{p.x, p.y, p.x} * 0.1031f);
    p3 = p3 + Dot(p3, V3{p3.y, p3.z, p3.x} + 33.33f);
    return Fract((p3.x + p3.y) * p3.z);
}

inline V2 Hash22(V2 p) {
    V3 p3 = Fract(V3{p.x, p.y, p.x} * V3{0.1031f, 0.1030f, 0.0973f});
    p3 = p3 + Dot(p3, V3{p3.y, p3.z, p3.x} + 33.33f);
    return Fract(V2{(p3.x + p3.y) * p3.z, (p3.x + p3.z) * p3.y});
}

inline float VNoise(V2 p) {
    const V2 i = Floor(p);
    const V2 f = Fract(p);
    const V2 u = f * f * (V2{3.0f, 3.0f} - f * 2.0f);
    const float h00 = Hash21(i), h10 = Hash21(i + V2{1, 0}), h01 = Hash21(i + V2{0, 1}), h11 = Hash21(i + V2{1, 1});
    return Mix(Mix(h00, h10, u.x), Mix(h01, h11, u.x), u.y);
}

// How close the lattice hashes vnoise( p ) interpolates come to the wrap of
// fract() between 1 and 0. The hashes end in fract() of a product of up to
// about 2e4, so the driver's rounding moves them by a few 1e-3; a lattice
// value that close to the wrap may land on either side of it, and the noise
// then jumps by almost 1. Points checked against the GPU keep this margin.
inline float VNoiseWrapMargin(V2 p) {
    const V2 i = Floor(p);
    float m = 1.0f;
    for (V2 o : {V2{0, 0}, V2{1, 0}, V2{0, 1}, V2{1, 1}}) {
        const float h = Hash21(i + o);
        m = std::min(m, std::min(h, 1.0f - h));
    }
    return m;
}

// The five octave positions of fbm2( p ): each rotated by 0.5 rad, scaled by
// 2.03 and shifted by 11.7.
inline std::array<V2, 5> Fbm2Octaves(V2 p) {
    std::array<V2, 5> at;
    const float c = std::cos(0.5f), sn = std::sin(0.5f);
    for (int k = 0; k < 5; ++k) {
        at[k] = p;
        // rot2( 0.5 ) * p: columns ( c, s ) and ( -s, c ).
        p = V2{c * p.x - sn * p.y, sn * p.x + c * p.y} * 2.03f + 11.7f;
    }
    return at;
}

// The octaves' sum with amplitudes 0.5, 0.25, ...
template <typename P, size_t N, typename Noise>
float OctaveSum(const std::array<P, N>& at, Noise noise) {
    float s = 0.0f, a = 0.5f;
    for (const P& q : at) {
        s = s + a * noise(q);
        a = a * 0.5f;
    }
    return s;
}

// The smallest margin over the octaves.
template <typename P, size_t N, typename Margin>
float OctaveMargin(const std::array<P, N>& at, Margin margin) {
    float m = 1.0f;
    for (const P& q : at) m = std::min(m, margin(q));
    return m;
}

// Divided by the sum of the five amplitudes.
inline float Fbm2(V2 p) { return OctaveSum(Fbm2Octaves(p), VNoise) / 0.96875f; }
inline float Fbm2WrapMargin(V2 p) { return OctaveMargin(Fbm2Octaves(p), VNoiseWrapMargin); }

inline V3 M289(V3 x) { return x - Floor(x * (1.0f / 289.0f)) * 289.0f; }
inline V4 M289(V4 x) { return x - Floor(x * (1.0f / 289.0f)) * 289.0f; }
inline V4 Perm(V4 x) { return M289((x * 34.0f + 1.0f) * x); }

// 3D simplex noise with the modulo-289 permutation polynomial.
inline float Snoise(V3 v) {
    const float Cx = 1.0f / 6.0f, Cy = 1.0f / 3.0f;
    V3 i = Floor(v + Dot(v, V3{Cy, Cy, Cy}));
    const V3 x0 = v - i + Dot(i, V3{Cx, Cx, Cx});

    const V3 g{Step(x0.y, x0.x), Step(x0.z, x0.y), Step(x0.x, x0.z)};
    const V3 l = 1.0f - g;
    const V3 i1{std::min(g.x, l.z), std::min(g.y, l.x), std::min(g.z, l.y)};
    const V3 i2{std::max(g.x, l.z), std::max(g.y, l.x), std::max(g.z, l.y)};
    const V3 x1 = x0 - i1 + Cx;
    const V3 x2 = x0 - i2 + Cy;
    const V3 x3 = x0 - V3{0.5f, 0.5f, 0.5f};

    i = M289(i);
    V4 p = Perm(V4{0, i1.z, i2.z, 1} + i.z);
    p = Perm(p + i.y + V4{0, i1.y, i2.y, 1});
    p = Perm(p + i.x + V4{0, i1.x, i2.x, 1});

    const float n_ = 0.142857142857f;
    const V3 ns{n_ * 2.0f - 0.0f, n_ * 0.5f - 1.0f, n_ * 1.0f - 0.0f};
    const V4 j = p - Floor(p * ns.z * ns.z) * 49.0f;
    const V4 x_ = Floor(j * ns.z);
    const V4 y_ = Floor(j - x_ * 7.0f);
    const V4 x = x_ * ns.x + ns.y;
    const V4 y = y_ * ns.x + ns.y;
    const V4 h = 1.0f - V4{std::fabs(x.x), std::fabs(x.y), std::fabs(x.z), std::fabs(x.w)} -
                 V4{std::fabs(y.x), std::fabs(y.y), std::fabs(y.z), std::fabs(y.w)};

    const V4 b0{x.x, x.y, y.x, y.y}, b1{x.z, x.w, y.z, y.w};
    const V4 s0 = Floor(b0) * 2.0f + 1.0f, s1 = Floor(b1) * 2.0f + 1.0f;
    const V4 sh{-Step(h.x, 0.0f), -Step(h.y, 0.0f), -Step(h.z, 0.0f), -Step(h.w, 0.0f)};
    const V4 a0 = V4{b0.x, b0.z, b0.y, b0.w} + V4{s0.x, s0.z, s0.y, s0.w} * V4{sh.x, sh.x, sh.y, sh.y};
    const V4 a1 = V4{b1.x, b1.z, b1.y, b1.w} + V4{s1.x, s1.z, s1.y, s1.w} * V4{sh.z, sh.z, sh.w, sh.w};

    V3 p0{a0.x, a0.y, h.x}, p1{a0.z, a0.w, h.y}, p2{a1.x, a1.y, h.z}, p3{a1.z, a1.w, h.w};
    const V4 norm = 1.79284291400159f - V4{Dot(p0, p0), Dot(p1, p1), Dot(p2, p2), Dot(p3, p3)} * 0.85373472095314f;
    p0 = p0 * norm.x;
    p1 = p1 * norm.y;
    p2 = p2 * norm.z;
    p3 = p3 * norm.w;

    V4 m = 0.6f - V4{Dot(x0, x0), Dot(x1, x1), Dot(x2, x2), Dot(x3, x3)};
    m = V4{std::max(m.x, 0.0f), std::max(m.y, 0.0f), std::max(m.z, 0.0f), std::max(m.w, 0.0f)};
    m = m * m;
    return 42.0f * Dot(m * m, V4{Dot(p0, x0), Dot(p1, x1), Dot(p2, x2), Dot(p3, x3)});
}

// How far v lies from the faces where snoise( v ) changes its simplex: the
// skewed cell's walls and the planes where two of x0's components are equal.
// The corner kernels reach past a simplex, so the noise steps slightly across
// these faces; a point close to one may fall on either side after rounding.
inline float SimplexFaceMargin(V3 v) {
    const float Cy = 1.0f / 3.0f, Cx = 1.0f / 6.0f;
    const V3 t = v + Dot(v, V3{Cy, Cy, Cy});
    const V3 i = Floor(t);
    const V3 x0 = v - i + Dot(i, V3{Cx, Cx, Cx});
    float m = 1.0f;
    for (float c : {t.x, t.y, t.z}) m = std::min(m, std::min(c - std::floor(c), std::ceil(c) - c));
    m = std::min(m, std::fabs(x0.x - x0.y));
    m = std::min(m, std::fabs(x0.y - x0.z));
    return std::min(m, std::fabs(x0.z - x0.x));
}

inline std::array<V3, 4> Fbm3Octaves(V3 p) {
    std::array<V3, 4> at;
    for (int k = 0; k < 4; ++k) {
        at[k] = p;
        p = p * 2.02f + V3{5.1f, 1.7f, 9.3f};
    }
    return at;
}

inline float Fbm3FaceMargin(V3 p) { return OctaveMargin(Fbm3Octaves(p), SimplexFaceMargin); }
inline float Fbm3(V3 p) { return 0.5f + 0.5f * OctaveSum(Fbm3Octaves(p), Snoise) / 0.9375f; }

// ---------------------------------------------------------------- Studio 3D

// What the Studio 3D functions read besides their arguments.
struct LookInputs {
    const Texture* field = nullptr;  // maskField: r mask, g small blur, b large blur, a luma
    const Texture* phys = nullptr;   // physField: rg body velocity
    const Texture* input = nullptr;  // inputTexture, premultiplied
    V2 fieldTexel{1.0f / 480.0f, 1.0f / 270.0f};
    V2 resolution{160.0f, 90.0f};
    V2 maxUV{1.0f, 1.0f};
    float time = 0.0f;

    V4 Field(V2 p) const { return field->Sample(Clamp(p, 0.0f, 1.0f)); }
    V4 SrcPM(V2 p) const { return input->Sample(Clamp(p, 0.0f, 1.0f) * maxUV); }
    V2 BodyVel(V2 p) const {
        const V4 c = phys->Sample(Clamp(p, 0.0f, 1.0f));
        return {c.x, c.y};
    }
    V2 FieldGrad(V2 p, int ch) const {
        const V2 e = fieldTexel * 1.5f;
        auto at = [&](V2 q) {
            const V4 c = Field(q);
            return ch == 0 ? c.x : ch == 1 ? c.y : ch == 2 ? c.z : c.w;
        };
        return {(at(p + V2{e.x, 0}) - at(p - V2{e.x, 0})) / (2.0f * e.x),
                (at(p + V2{0, e.y}) - at(p - V2{0, e.y})) / (2.0f * e.y)};
    }
};

// The height-field differences over +-2 field texels both looks share.
struct Relief {
    V4 F;
    V2 gB, gL, gM;
};
inline Relief Gradients(const LookInputs& in, V2 uv) {
    const V2 e = in.fieldTexel * 2.0f;
    Relief r;
    r.F = in.Field(uv);
    const V4 x1 = in.Field(uv + V2{e.x, 0}), x0 = in.Field(uv - V2{e.x, 0});
    const V4 y1 = in.Field(uv + V2{0, e.y}), y0 = in.Field(uv - V2{0, e.y});
    auto dome = [](V4 c) { return 0.65f * c.z + 0.35f * c.y; };
    r.gB = {dome(x1) - dome(x0), dome(y1) - dome(y0)};
    r.gL = V2{x1.w - x0.w, y1.w - y0.w} * Step(0.2f, r.F.x);
    r.gM = {x1.x - x0.x, y1.x - y0.x};
    return r;
}

inline V3 Vol3D(const LookInputs& in, V3 col, V2 uv, float amt) {
    if (amt <= 0.001f) return col;
    const Relief g = Gradients(in, uv);
    const V2 s = g.gB * 7.0f + g.gM * 1.2f + g.gL * 1.8f;
    const V3 N = Normalize(V3{-s.x, -s.y, 1.0f});
    const V3 Ld = Normalize(V3{-0.45f, 0.55f, 0.7f});
    const V3 H = Normalize(Ld + V3{0, 0, 1});
    const float flatD = 0.3f + Ld.z;
    const float flatS = Pow(H.z, 40.0f);
    const float dif = (0.3f + Clamp(Dot(N, Ld), 0.0f, 1.0f)) / flatD;
    const float rim = Pow(1.0f - Clamp(N.z, 0.0f, 1.0f), 1.6f);
    const float spc = std::max(Pow(Clamp(Dot(N, H), 0.0f, 1.0f), 40.0f) - flatS, 0.0f);
    const float ao = Step(0.02f, 1.0f - g.F.z) > 0.5f ? Smoothstep(0.0f, 0.6f, g.F.z) * 0.45f + 0.55f : 1.0f;
    const V3 lit = col * dif * ao + (col * 0.6f + 0.4f) * rim * 0.7f + spc * 0.55f;
    return Mix(col, lit, amt * Smoothstep(0.02f, 0.25f, g.F.x + g.F.y * 0.5f));
}

// Where rimTube3( uv, ... ) evaluates its fbm2.
inline V2 RimNoiseAt(const LookInputs& in, V2 uv) {
    return uv * V2{in.resolution.x / in.resolution.y, 1.0f} * 7.0f + V2{0.0f, in.time * 0.1f};
}

inline V4 RimTube3(const LookInputs& in, V2 uv, float width, V3 c0, V3 c1, V3 hi, float gloss, float inset,
                   float lumpy) {
    if (width <= 0.001f) return {};
    const float hw = 0.05f + 0.14f * width;
    const float cb = 0.5f + inset * 0.2f;
    const float nz = (Fbm2(RimNoiseAt(in, uv)) - 0.5f) * lumpy * 1.2f;
    const float b = in.Field(uv).z;
    const float w = 1.0f - std::fabs(b - cb) / hw + nz;
    if (w <= 0.0f) return {};
    const V2 e = in.fieldTexel * 1.5f;
    const float wx = std::fabs(in.Field(uv + V2{e.x, 0}).z - cb) - std::fabs(in.Field(uv - V2{e.x, 0}).z - cb);
    const float wy = std::fabs(in.Field(uv + V2{0, e.y}).z - cb) - std::fabs(in.Field(uv - V2{0, e.y}).z - cb);
    const float prof = std::sqrt(Clamp(w, 0.0f, 1.0f));
    const V2 t = V2{wx, wy} / hw * 5.0f / std::max(prof, 0.2f) + V2{nz, nz} * 0.6f;
    const V3 N = Normalize(V3{t.x, t.y, 1.0f});
    const V3 Ld = Normalize(V3{-0.4f, 0.6f, 0.7f});
    const float df = std::max(Dot(N, Ld), 0.0f);
    const float sp = Pow(std::max(Dot(Reflect(V3{-Ld.x, -Ld.y, -Ld.z}, N), V3{0, 0, 1}), 0.0f), 20.0f + 60.0f * gloss);
    const float fr = Pow(1.0f - N.z, 2.0f);
    const V3 col = Mix(c0, c1, df) * (0.45f + 0.7f * df) + hi * sp * (0.4f + gloss) + c1 * fr * 0.35f;
    const float al = Smoothstep(0.0f, 0.15f, w);
    const V3 pm = col * al;
    return {pm.x, pm.y, pm.z, al};
}

// Whether rimTube3 draws nothing at uv whatever its noise: the noise adds at
// most 0.6 lumpy to the tube's profile.
inline bool RimTubeAbsentAnyNoise(const LookInputs& in, V2 uv, float width, float inset, float lumpy) {
    if (width <= 0.001f) return true;
    const float hw = 0.05f + 0.14f * width;
    return 1.0f - std::fabs(in.Field(uv).z - (0.5f + inset * 0.2f)) / hw + 0.6f * lumpy < 0.0f;
}

inline V4 Make3DPM(const LookInputs& in, V4 fx, V2 uv, float relief, float edge, float shadow) {
    const Relief g = Gradients(in, uv);
    const V2 s = (g.gB * 7.5f + g.gL * 2.2f) * relief;
    const V3 N = Normalize(V3{-s.x, -s.y, 1.0f});
    const V3 c = fx.w > 1e-4f ? Rgb(fx) / fx.w : V3{};
    const float cm = std::max(c.x, std::max(c.y, c.z));
    const V3 hueC = cm > 1e-3f ? c / cm : V3{1, 1, 1};

    const V2 bv = in.BodyVel(uv) * 1.6f;
    const V3 V{0, 0, 1};
    const V3 Lk = Normalize(V3{-0.45f - bv.x * 0.5f, 0.62f - bv.y * 0.5f, 0.62f});
    const V3 Lr = Normalize(V3{0.75f, 0.25f, -0.35f});
    const V3 Lf = Normalize(V3{0.5f, -0.3f, 0.8f});
    const float dk = std::max(Dot(N, Lk), 0.0f);
    const float df = std::max(Dot(N, Lf), 0.0f);
    const float wrapR = Clamp((Dot(N, Lr) + 0.55f) / 1.55f, 0.0f, 1.0f);
    const float fres = Pow(1.0f - std::max(N.z, 0.0f), 2.5f);
    const V3 Hk = Normalize(Lk + V);
    const float coat = Pow(std::max(Dot(N, Hk), 0.0f), 110.0f);
    const float broad = Pow(std::max(Dot(N, Hk), 0.0f), 14.0f);
    const float ao = Mix(0.55f, 1.0f, Smoothstep(0.45f, 0.92f, g.F.z));

    V3 lit = c * (V3{1.0f, 0.96f, 0.9f} * dk + V3{0.75f, 0.85f, 1.0f} * df * 0.28f + 0.4f) * ao +
             V3{1.0f, 0.97f, 0.92f} * (coat * 0.95f + broad * 0.18f) +
             Mix(V3{0.65f, 0.8f, 1.0f}, hueC, 0.65f) * fres * wrapR * 0.9f;
    lit = 1.0f - V3{std::exp(-lit.x * 1.7f), std::exp(-lit.y * 1.7f), std::exp(-lit.z * 1.7f)};
    const float y = Dot(lit, V3{0.299f, 0.587f, 0.114f});
    lit = Mix(V3{y, y, y}, lit, 1.18f);
    const V3 rc = Mix(c, lit, Clamp(relief * 1.1f, 0.0f, 1.0f)) * fx.w;
    const V4 r{rc.x, rc.y, rc.z, fx.w};

    const V2 gr = in.FieldGrad(uv, 2);
    const V2 inw = Length(gr) > 1e-3f ? Normalize(gr) * 0.015f : V2{};
    const V4 s4 = in.SrcPM(uv + inw);
    const V3 tint = fx.w > 0.25f ? c : (s4.w > 1e-3f ? Rgb(s4) / s4.w : V3{0.6f, 0.6f, 0.6f});
    const V4 rim = RimTube3(in, uv, edge, tint * 0.3f, tint * 1.15f + 0.05f, V3{1, 1, 1}, 0.9f, 0.35f, 0.55f);
    const V4 res = Over(rim, r);

    const float sh = Smoothstep(0.05f, 0.55f, in.Field(uv - V2{0.02f, -0.032f}).z) * 0.55f +
                     Smoothstep(0.3f, 0.6f, in.Field(uv - V2{0.004f, -0.006f}).z) * 0.35f;
    return Over(res, V4{0, 0, 0, Clamp(sh * shadow, 0.0f, 0.9f) * (1.0f - res.w)});
}

// ---------------------------------------------------------------- inertia

// The nine-tap low-pass of the spring displacement (ba of the physics field)
// at uv: a golden-angle spiral within 0.04 frame heights, x scaled by
// height / width, the centre counted twice.
inline V2 InertiaLowPass(const Texture& phys, V2 uv, float aspYX) {
    V2 sum{};
    float wsum = 0.0f;
    for (int k = 0; k < 9; ++k) {
        const float a = 2.39996f * float(k);
        const float r = k == 0 ? 0.0f : 0.04f * std::sqrt(float(k) / 8.0f);
        const V2 q = Clamp(uv + V2{std::cos(a) * r * aspYX, std::sin(a) * r}, 0.0f, 1.0f);
        const float w = k == 0 ? 2.0f : 1.0f;
        const V4 d = phys.Sample(q);
        sum = sum + V2{d.z, d.w} * w;
        wsum = wsum + w;
    }
    return sum / wsum;
}

// The displacement the main wrapper applies for a low-passed Dm: cut to
// length 0.02, faded in between lengths 0.0015 and 0.005 (of the uncut length).
inline V2 InertiaShift(V2 Dm) {
    const float d = Length(Dm);
    if (d > 0.02f) Dm = Dm * (0.02f / d);
    return Dm * Smoothstep(0.0015f, 0.005f, d);
}

// ---------------------------------------------------------------- temporal stages

// The fraction a temporal stage keeps per frame, from its fraction kept per
// second: perSecond^(frameDt) = base^(60 frameDt) with perSecond = base^60.
inline double KeptPerFrame(double base, double frameDt) { return std::pow(base, 60.0 * frameDt); }
// Mask smoothing and stabilisation: base 0.9 x Edge_Smooth.
inline double SmoothingKept(double edgeSmooth, double frameDt) { return KeptPerFrame(0.9 * edgeSmooth, frameDt); }
// Motion trails: base Motion_Decay, at most 0.999.
inline double DecayKept(double motionDecay, double frameDt) {
    return KeptPerFrame(std::clamp(motionDecay, 0.0, 0.999), frameDt);
}

// ---------------------------------------------------------------- large mask blur

// Weight of the large blur's tap i (i = -7..7, taps three texels apart).
inline double LargeBlurWeight(int i) { return std::exp(-double(i * i) / 32.0); }

// One axis of the large blur at texel x of a line of n texels that holds 1 at
// texel spot and 0 elsewhere; taps past the ends repeat the end texel.
inline double LargeBlurAxis(int x, int spot, int n) {
    double sum = 0.0, wsum = 0.0;
    for (int i = -7; i <= 7; ++i) {
        const int at = std::clamp(x + 3 * i, 0, n - 1);
        sum += at == spot ? LargeBlurWeight(i) : 0.0;
        wsum += LargeBlurWeight(i);
    }
    return sum / wsum;
}

// ---------------------------------------------------------------- debris

// One row of the material table, in the order of its fields.
struct Material {
    float mG, mTau, mInherit, mPop, mSpin, mFlutA, mFlutW, mStretch, mExpand, mTwinkle, mAdditive, mLife, mSizeMin,
        mSizeMax, mSpawn, mDrip, mQuant, mTurb;
    int mShape;
    float mSizeBy, mRest, mFric, collide;
};

constexpr int kMaterialRows = 10;

// The material table: one line per field, one column per row (Fragment,
// Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks, Sand Dust,
// Digital).
struct MaterialField {
    const char* name;
    float Material::*member;  // null for mShape, the integer field
    float rows[kMaterialRows];
};
// clang-format off
inline const MaterialField kMaterialFields[] = {
    {"mG",       &Material::mG,       {0.03f, 4.9f, 4.9f, 4.9f, 4.9f, -0.9f, 0.0f, 2.2f, 4.9f, 3.0f}},
    {"mTau",     &Material::mTau,     {0.3f, 2.5f, 0.09f, 1.5f, 0.9f, 0.45f, 0.35f, 0.7f, 0.22f, 0.6f}},
    {"mInherit", &Material::mInherit, {2.0f, 1.2f, 1.4f, 1.3f, 0.9f, 0.8f, 0.7f, 1.6f, 1.1f, 1.0f}},
    {"mPop",     &Material::mPop,     {0.13f, 0.35f, 0.2f, 0.45f, 0.15f, 0.1f, 0.08f, 0.3f, 0.15f, 0.12f}},
    {"mSpin",    &Material::mSpin,    {3.5f, 6.0f, 1.5f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"mFlutA",   &Material::mFlutA,   {0.0f, 0.0f, 0.28f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"mFlutW",   &Material::mFlutW,   {0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"mStretch", &Material::mStretch, {0.0f, 0.0f, 0.0f, 0.12f, 0.25f, 0.0f, 0.0f, 0.35f, 0.05f, 0.0f}},
    {"mExpand",  &Material::mExpand,  {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.2f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"mTwinkle", &Material::mTwinkle, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.3f, 0.0f, 0.0f}},
    {"mAdditive",&Material::mAdditive,{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f}},
    {"mLife",    &Material::mLife,    {1.8f, 2.2f, 3.0f, 1.4f, 1.6f, 2.0f, 1.0f, 0.9f, 1.6f, 1.2f}},
    {"mSizeMin", &Material::mSizeMin, {0.012f, 0.012f, 0.016f, 0.004f, 0.008f, 0.02f, 0.006f, 0.004f, 0.003f, 0.008f}},
    {"mSizeMax", &Material::mSizeMax, {0.034f, 0.03f, 0.032f, 0.012f, 0.022f, 0.045f, 0.016f, 0.01f, 0.007f, 0.02f}},
    {"mSpawn",   &Material::mSpawn,   {1.0f, 1.0f, 1.0f, 2.2f, 1.0f, 1.2f, 1.6f, 2.0f, 3.0f, 1.2f}},
    {"mDrip",    &Material::mDrip,    {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"mQuant",   &Material::mQuant,   {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
    {"mTurb",    &Material::mTurb,    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.05f, 0.0f, 0.02f, 0.0f}},
    {"mShape",   nullptr,             {0, 1, 2, 3, 3, 4, 5, 6, 7, 8}},
    {"mSizeBy",  &Material::mSizeBy,  {0.3f, 1.0f, 0.5f, -1.0f, -0.5f, 1.0f, 0.0f, -0.3f, 0.0f, 0.5f}},
    {"mRest",    &Material::mRest,    {0.25f, 0.45f, 0.1f, 0.05f, 0.0f, 0.0f, 0.0f, 0.5f, 0.2f, 0.3f}},
    {"mFric",    &Material::mFric,    {0.4f, 0.3f, 0.6f, 0.25f, 0.9f, 0.05f, 0.0f, 0.2f, 0.5f, 0.3f}},
    {"collide",  &Material::collide,  {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f}},
};
// clang-format on

inline Material MaterialRow(int row) {
    Material m{};
    for (const MaterialField& f : kMaterialFields) {
        if (f.member)
            m.*f.member = f.rows[row];
        else
            m.mShape = int(f.rows[row]);
    }
    return m;
}

// The row a "Material" index selects: "Auto" (1) the effect's default row,
// the named entries (2..11) rows 0..9.
inline int MaterialRowOf(int material, int defaultRow) {
    return std::clamp(material > 1 ? material - 2 : defaultRow, 0, kMaterialRows - 1);
}

// The debris simulation's hash.
inline float H21(V2 p) {
    p = Fract(p * V2{123.34f, 456.21f});
    p = p + Dot(p, p + 45.32f);
    return Fract(p.x * p.y);
}

// The debris step's seed for its frame counter (taken after the increment).
inline float DebrisSeed(unsigned counter) { return float(counter % 9973u) * 0.61803f + 1.0f; }

// Whether x * a * b comes out the same whichever product is rounded first.
// The simulation passes some hash arguments already multiplied by a constant
// (i x 3, seed x 0.7, seed x 1.1, seed x 2.3) and the hash multiplies them
// by its own; a compiler may fold the two constants into one, which can move
// the product by one float step, and the hash turns that step into another
// value altogether. Only where both orders agree is the hash the same on
// every driver.
inline bool FoldStable(float x, float a, float b) { return (x * a) * b == x * (a * b); }

// What a debris step reads.
struct DebrisInputs {
    const Texture* field = nullptr;    // mask field
    const Texture* phys = nullptr;     // body physics: rg velocity
    const Texture* capture = nullptr;  // this frame's effect picture
    const Texture* motion = nullptr;   // null: no motion field
    float aspect = 1.7778f;
    float seed = 1.0f;
    float amount = 0.0f;
    float inertia = 1.0f;
};

// A newborn piece.
struct Birth {
    bool born = false;
    bool drip = false;
    bool reliable = true;    // every hash argument is the same on every driver (FoldStable)
    float birthHash = 0.0f;  // h21( i, seed ), the draw against the birth probability
    float threshold = 0.0f;  // the birth probability
    V2 pos, vel;
    float grav = 0, spin = 0, size = 0, sd = 0, lifeS = 0, vz = 0, tspd = 0;
};

// Central difference of the wide blur over +-0.004 uv: points into the body.
inline V2 WideGradient(const Texture& field, V2 p) {
    const float h = 0.004f;
    return {field.Sample(p + V2{h, 0}).z - field.Sample(p - V2{h, 0}).z,
            field.Sample(p + V2{0, h}).z - field.Sample(p - V2{0, h}).z};
}

// The birth of dead piece i: the draw, the first of 24 candidate places that
// passes, and the piece's starting state.
inline Birth DebrisBirth(const DebrisInputs& in, const Material& m, int i) {
    Birth b;
    const float fi = float(i), seed = in.seed;
    const float asp = std::max(in.aspect, 1e-4f);
    b.reliable = FoldStable(seed, 1.1f, 456.21f) && FoldStable(seed, 0.7f, 123.34f) && FoldStable(fi, 3.0f, 456.21f) &&
                 (m.mDrip <= 0.0f || FoldStable(seed, 2.3f, 456.21f));
    b.birthHash = H21(V2{fi, seed});
    b.threshold = std::min(in.amount * 0.6f * m.mSpawn, 0.95f);
    if (!(b.birthHash < b.threshold)) return b;
    for (int k = 0; k < 24; ++k) {
        const float fk = float(k);
        const V2 c{H21(V2{fi * 1.37f + fk, seed * 1.1f}), H21(V2{fk * 2.11f + fi, seed * 1.7f + 3.0f})};
        const V4 ph = in.phys->Sample(c);
        const V2 bv = V2{ph.x, ph.y} * 1.6f;
        const float spd = Length(bv * V2{asp, 1.0f});
        const float edge = 1.0f - std::fabs(in.field->Sample(c).z - 0.5f) * 2.0f;
        const float mot = in.motion ? in.motion->Sample(c).x : 1.0f;
        if (edge < 0.35f || mot < 0.3f || in.capture->Sample(c).w < 0.6f) continue;
        const V2 gn = WideGradient(*in.field, c);
        const float gl = Length(gn);
        const V2 nout = gl > 1e-5f ? V2{-gn.x / gl, -gn.y / gl} : V2{};
        const bool drip = m.mDrip > 0.0f && nout.y < -0.55f && spd < 0.15f;
        if (spd < 0.15f && !drip) continue;
        if (drip && H21(V2{fi + 3.0f, seed * 2.3f}) > 0.25f) continue;

        const V4 hh{H21(V2{fi, seed + 7.0f}), H21(V2{fi + 9.0f, seed}), H21(V2{seed, fi * 3.0f}),
                    H21(V2{seed * 0.7f, fi + 11.0f})};
        const float strong = Smoothstep(0.15f, 1.2f, spd);
        b.born = true;
        b.drip = drip;
        b.pos = c;
        const V2 u = bv * m.mInherit * in.inertia;
        if (drip)
            b.vel = V2{0.0f, -0.05f};
        else
            b.vel = u + nout * (m.mPop * (0.6f + 0.8f * hh.z) * (0.5f + strong)) * V2{1.0f / asp, 1.0f} * in.inertia +
                    V2{hh.x - 0.5f, hh.y - 0.5f} * V2{0.14f / asp, 0.14f} * (0.5f + strong);
        b.vz = drip ? 0.0f : (hh.w - 0.5f) * 2.0f * (m.mPop * 1.8f + 0.15f) * (0.4f + strong) * in.inertia;
        b.grav = (m.mG >= 0.0f && m.mG < 0.5f) ? 0.02f + 0.12f * hh.x : m.mG * (0.8f + 0.4f * hh.x);
        b.spin = (hh.y - 0.5f) * 2.0f * m.mSpin * (0.5f + strong);
        b.tspd = (hh.z - 0.5f) * 2.0f * (m.mSpin * 1.2f + 0.4f) * (0.4f + strong);
        const float sMid = 0.5f * (m.mSizeMin + m.mSizeMax);
        const float target = m.mSizeBy >= 0.0f ? m.mSizeMax : m.mSizeMin;
        float size = Mix(sMid, target, strong * std::fabs(m.mSizeBy)) * (0.65f + 0.7f * hh.z);
        size = size * std::exp((hh.w - 0.5f) * 1.9f);
        b.size = Clamp(size, m.mSizeMin * 0.4f, m.mSizeMax * 2.0f);
        // Light pieces are flung harder, heavy ones lag.
        const float massK = Clamp(b.size / std::max(sMid, 1e-4f), 0.4f, 2.5f);
        if (!drip) b.vel = (b.vel - u) / std::sqrt(massK) + u * (0.7f + 0.6f * Fract(hh.y * 5.3f));
        b.lifeS = 0.6f + 0.8f * Fract(hh.x * 7.31f + hh.w);
        b.sd = hh.x * 97.0f;
        return b;
    }
    return b;
}

}  // namespace vyrtest::cpu
