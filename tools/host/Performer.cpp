// The dancer is a 2D puppet: forward kinematics place the joints, every body
// part is a signed distance function evaluated only inside its own bounding
// box, and the parts are layered back to front with coverage taken from the
// distance, which gives keyer-like soft edges at any frame size.
#include "tools/host/Performer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vyrhost {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.f;

struct V2 {
    float x, y;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float Len(V2 a) { return std::sqrt(Dot(a, a)); }
// Positive angles turn counterclockwise because y points up. The same centre with the negated
// angle undoes the turn, which is how shading gets from a drawn point back to a part's own axes.
inline V2 Rotate(V2 p, V2 centre, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const V2 d = p - centre;
    return {centre.x + c * d.x - s * d.y, centre.y + s * d.x + c * d.y};
}

struct Rgb {
    float r, g, b;
};
inline Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
inline Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

inline float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so the same inputs give the same hash on each
    // platform and a frame can be reproduced.
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

inline float Hash01(int x, int y, uint32_t seed) {
    // A float holds 24-bit integers exactly, so keeping the low 24 bits makes the largest result
    // 0xFFFFFF / 0x1000000, just below 1. More bits could round up to 1.
    return float(Hash(uint32_t(x), uint32_t(y), seed) & 0xFFFFFFu) / float(0x1000000);
}

// Smooth lattice noise in [0, 1].
float ValueNoise(float x, float y, uint32_t seed) {
    // Floor, not a plain cast, picks the cell for negative coordinates: -0.3 belongs to cell -1
    // with fraction 0.7, whereas a cast would give cell 0.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    // This easing has zero slope at 0 and 1, so neighbouring cells join without a crease. A
    // fraction of 0.25 becomes 0.15625.
    tx = tx * tx * (3.f - 2.f * tx);
    ty = ty * ty * (3.f - 2.f * ty);
    const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
    const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// ---------------------------------------------------------------------------
// Distance functions, all in figure units (the figure is 1 unit tall).

struct CapsuleHit {
    float d;       // signed distance
    float along;   // 0 at a, 1 at b
    float across;  // -1 .. 1 across the limb
};

// Projects p onto the segment and clamps to its ends, which rounds both caps. The ends must
// differ, since the squared length is a divisor. The cross product makes across positive to the
// left of the direction a to b, so for a limb hanging down it is positive on the viewer's right.
// It is clamped because soft-edge pixels lie slightly outside the radius.
inline CapsuleHit Capsule(V2 p, V2 a, V2 b, float r) {
    const V2 pa = p - a, ba = b - a;
    const float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
    const V2 q = pa - ba * h;
    const float len = Len(ba);
    const float cross = (ba.x * pa.y - ba.y * pa.x) / (len * r);
    return {Len(q) - r, h, std::max(-1.f, std::min(1.f, cross))};
}

// Trapezoid centred on the origin, half widths r1 at the bottom and r2 at the
// top, half height he.
float Trapezoid(V2 p, float r1, float r2, float he) {
    const V2 k1{r2, he};
    const V2 k2{r2 - r1, 2.f * he};
    // The shape is symmetric about x = 0, so only the right half is solved. ca then measures to
    // the nearer horizontal edge and cb to the slanted side; the smaller one wins, and the sign is
    // negative only when p is inside both.
    p.x = std::fabs(p.x);
    const V2 ca{p.x - std::min(p.x, p.y < 0.f ? r1 : r2), std::fabs(p.y) - he};
    const V2 cb = p - k1 + k2 * Clamp01(Dot(k1 - p, k2) / Dot(k2, k2));
    const float s = (cb.x < 0.f && ca.y < 0.f) ? -1.f : 1.f;
    return s * std::sqrt(std::min(Dot(ca, ca), Dot(cb, cb)));
}

// Close to the true distance near the outline, which is all the edge needs.
float Ellipse(V2 p, V2 r) {
    const V2 q{p.x / r.x, p.y / r.y};
    const V2 q2{p.x / (r.x * r.x), p.y / (r.y * r.y)};
    const float k0 = Len(q), k1 = Len(q2);
    // At the centre both lengths vanish and the quotient below would be 0 / 0, so the depth to the
    // nearest side is returned instead.
    if (k1 < 1e-9f) return -std::min(r.x, r.y);
    // Along an axis this is exact: radii (2, 1) and p = (3, 0) give 1.5 * 0.5 / 0.75 = 1.
    return k0 * (k0 - 1.f) / k1;
}

// ---------------------------------------------------------------------------
// The canvas: premultiplied float RGBA, rows bottom-up.

class Canvas {
public:
    Canvas(int w, int h, float scale, V2 origin)
        : w_(w), h_(h), scale_(scale), origin_(origin), px_(size_t(w) * h * 4, 0.f) {}

    // Draws one part: sdf(p) gives the distance at figure point p, shade(p)
    // its colour. lo/hi bound the part in figure units.
    template <typename Sdf, typename Shade>
    void draw(V2 lo, V2 hi, Sdf sdf, Shade shade) {
        // Coverage reaches zero 0.75 pixels outside the outline, so two pixels leave room for the
        // whole ramp.
        const float margin = 2.f;  // pixels, covers the edge ramp
        const int x0 = std::max(0, int(std::floor(origin_.x + lo.x * scale_ - margin)));
        const int x1 = std::min(w_ - 1, int(std::ceil(origin_.x + hi.x * scale_ + margin)));
        const int y0 = std::max(0, int(std::floor(origin_.y + lo.y * scale_ - margin)));
        const int y1 = std::min(h_ - 1, int(std::ceil(origin_.y + hi.y * scale_ + margin)));
        // A part wholly outside the frame must leave here, before the touched bounds grow, or
        // finish() could be sent to pixels that do not exist.
        if (x0 > x1 || y0 > y1) return;
        touchedX0_ = std::min(touchedX0_, x0);
        touchedX1_ = std::max(touchedX1_, x1);
        touchedY0_ = std::min(touchedY0_, y0);
        touchedY1_ = std::max(touchedY1_, y1);
        const float inv = 1.f / scale_;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Samples at the pixel centre, hence the half, and maps it back from pixels to
                // figure units.
                const V2 p{(float(x) + 0.5f - origin_.x) * inv, (float(y) + 0.5f - origin_.y) * inv};
                const float dpx = sdf(p) * scale_;
                // The alpha ramp spans 1.5 pixels across the outline.
                const float cover = Clamp01(0.5f - dpx / 1.5f);
                // A pixel on the outline has coverage 0.5; from 0.75 pixels inwards it is 1.
                // Skipping zero coverage also spares the shading call, the dearer half for
                // textured parts.
                if (cover <= 0.f) continue;
                const Rgb c = shade(p);
                float* d = &px_[(size_t(y) * w_ + x) * 4];
                const float keep = 1.f - cover;
                // Premultiplied "over": the new part hides what earlier calls drew, so call order
                // is depth order. Clamping the colour before weighting it keeps each channel at or
                // below alpha, even when shading goes above 1. Coverage 0.5 over alpha 0.5 gives
                // 0.75.
                d[0] = Clamp01(c.r) * cover + d[0] * keep;
                d[1] = Clamp01(c.g) * cover + d[1] * keep;
                d[2] = Clamp01(c.b) * cover + d[2] * keep;
                d[3] = cover + d[3] * keep;
            }
        }
    }

    // A keyer's matte trembles along the outline from frame to frame.
    Image finish(uint32_t frameSeed) const {
        Image img;
        img.width = w_;
        img.height = h_;
        img.rgba.assign(size_t(w_) * h_ * 4, 0);
        // Only the area the parts touched can hold anything.
        for (int y = touchedY0_; y <= touchedY1_; ++y) {
            for (int x = touchedX0_; x <= touchedX1_; ++x) {
                const size_t i = (size_t(y) * w_ + x) * 4;
                float a = px_[i + 3];
                if (a <= 0.f) continue;
                float k = 1.f;
                // Only partly covered pixels flicker, by less than 6%, while solid ones stay
                // steady. The same k scales colour and alpha, so the pixel remains premultiplied.
                if (a < 0.999f) k = 1.f - 0.06f * Hash01(x, y, frameSeed);
                a = Clamp01(a * k);
                const uint8_t a8 = uint8_t(std::lround(a * 255.f));
                img.rgba[i + 3] = a8;
                for (int c = 0; c < 3; ++c) {
                    const float v = std::min(px_[i + c] * k, a);
                    // Colour and alpha are rounded separately, so the cap at a8 guarantees that no
                    // stored channel exceeds its alpha.
                    img.rgba[i + c] = std::min(a8, uint8_t(std::lround(Clamp01(v) * 255.f)));
                }
            }
        }
        return img;
    }

private:
    int w_, h_;
    float scale_;
    V2 origin_;
    std::vector<float> px_;
    // The bounds start inverted, so the first drawn part sets them, and the loops in finish() do
    // nothing if no part touched the frame.
    int touchedX0_ = 1 << 30, touchedX1_ = -1, touchedY0_ = 1 << 30, touchedY1_ = -1;
};

inline V2 Min(V2 a, V2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
inline V2 Max(V2 a, V2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

// Colours.
const Rgb kSkin{0.87f, 0.66f, 0.52f};
const Rgb kHair{0.20f, 0.12f, 0.07f};
const Rgb kStripeDark{0.12f, 0.19f, 0.48f};
const Rgb kStripeLight{0.93f, 0.90f, 0.84f};
const Rgb kTrousers{0.17f, 0.18f, 0.26f};
const Rgb kShoe{0.07f, 0.06f, 0.06f};
const Rgb kBelt{0.33f, 0.20f, 0.10f};

// Rounded-limb shading: bright along the middle, darker towards the sides,
// lit slightly from the viewer's left.
inline float CylinderShade(float across) {
    // Height of a unit half circle at this offset, standing in for how far the surface faces the
    // viewer. The result is 0.95 in the middle, 0.65 at across = -1 and 0.45 at +1.
    const float n = std::sqrt(std::max(0.f, 1.f - across * across));
    return 0.55f + 0.4f * n - 0.1f * across;
}

inline Rgb Stripes(float coord, float frequency) {
    // The product coord * frequency counts stripe pairs. The gain of 2.5 with clamping leaves flat
    // colours and blends only where the sine lies within 0.2 of zero.
    const float s = std::sin(coord * frequency * 2.f * kPi);
    return Mix(kStripeDark, kStripeLight, Clamp01(s * 2.5f + 0.5f));
}

uint32_t FrameSeed(double seconds) {
    uint64_t bits;
    // Hashing all the bits of the time gives the edge flicker a seed that repeats for an equal
    // time. The copy avoids reading a double through an integer pointer.
    std::memcpy(&bits, &seconds, sizeof bits);
    return Hash(uint32_t(bits), uint32_t(bits >> 32), 0x5EEDu);
}

}  // namespace

Image RenderPerformer(int width, int height, double seconds) {
    // Later code converts the sizes to size_t, where a negative one would become huge.
    if (width <= 0 || height <= 0) return Image{};

    const float t = float(seconds);
    const float phase = 2.f * kPi * t;  // one step per second
    // Pixels per figure unit: a frame 1080 high gives 864. Geometry below stays in figure units,
    // so only scale and origin depend on the frame size.
    const float scale = 0.8f * float(height);
    const float sway = 0.12f * float(width) * std::sin(2.f * kPi * t / 2.5f);
    const float bob = 0.012f * std::sin(2.f * phase);
    // The figure's ground line sits a tenth of the way up the frame. Sway is already in pixels,
    // while bob is in figure units and needs the scale.
    const V2 origin{0.5f * float(width) + sway, 0.1f * float(height) + bob * scale};
    Canvas canvas(width, height, scale, origin);

    // One value in [-1, 1] drives the lean, both legs and both upper arms, which keeps them in
    // step.
    const float swing = std::sin(phase);

    // Upper body leans a little with the step, about the pelvis.
    const V2 pelvis{0.f, 0.50f};
    const float tilt = 5.f * kDeg * swing;
    // upper() places a joint in the leaning pose and toUpperLocal() takes a drawn point back to
    // the upright one. Both hold references to locals, which works because draw() runs its
    // callbacks before it returns; they must not be stored for later.
    auto upper = [&](V2 p) { return Rotate(p, pelvis, tilt); };
    auto toUpperLocal = [&](V2 p) { return Rotate(p, pelvis, -tilt); };

    // ---- Legs (behind the torso). Angles are measured from straight down,
    // positive away from the body's centre line.
    struct Leg {
        V2 hip, knee, ankle, toe;
    };
    auto makeLeg = [&](float side, float thighAngle, float kneeBend) {
        Leg l;
        l.hip = {side * 0.055f, 0.50f};
        // The bend is subtracted, so the shin folds back towards the centre line. At swing = 1 the
        // left thigh is at 22 degrees and its shin at -18, while the right leg is straight at -10.
        const float a1 = thighAngle, a2 = thighAngle - kneeBend;
        l.knee = l.hip + V2{side * std::sin(a1), -std::cos(a1)} * 0.24f;
        l.ankle = l.knee + V2{side * std::sin(a2), -std::cos(a2)} * 0.23f;
        l.toe = l.ankle + V2{side * 0.06f, -0.01f};
        return l;
    };
    const Leg legs[2] = {
        makeLeg(-1.f, (6.f + 16.f * swing) * kDeg, 40.f * kDeg * std::max(0.f, swing)),
        makeLeg(+1.f, (6.f - 16.f * swing) * kDeg, 40.f * kDeg * std::max(0.f, -swing)),
    };
    for (int i = 0; i < 2; ++i) {
        const Leg& l = legs[i];
        // A separate seed per leg keeps the two trouser legs from showing the same grain.
        const uint32_t seed = 11u + uint32_t(i);
        auto trousers = [&](V2 a, V2 b, float r) {
            const V2 lo = Min(a, b) - V2{r, r}, hi = Max(a, b) + V2{r, r};
            canvas.draw(
                lo, hi, [=](V2 p) { return Capsule(p, a, b, r).d; },
                [=](V2 p) {
                    const CapsuleHit h = Capsule(p, a, b, r);
                    // The coarse noise uses limb coordinates and so moves with the leg, while the
                    // fine noise is fixed in figure space. Together they reach at most 1.4.
                    const float grain = 0.75f + 0.5f * ValueNoise(h.along * 40.f, h.across * 6.f, seed) +
                                        0.15f * ValueNoise(p.x * 300.f, p.y * 300.f, seed + 7u);
                    return Scale(kTrousers, grain * CylinderShade(h.across));
                });
        };
        trousers(l.hip, l.knee, 0.05f);
        trousers(l.knee, l.ankle, 0.038f);
        const V2 a = l.ankle, b = l.toe;
        const float r = 0.024f;
        canvas.draw(
            Min(a, b) - V2{r, r}, Max(a, b) + V2{r, r}, [=](V2 p) { return Capsule(p, a, b, r).d; },
            [=](V2 p) {
                const CapsuleHit h = Capsule(p, a, b, r);
                return Scale(kShoe, 1.f + 2.5f * std::max(0.f, -h.across));
            });
    }

    // ---- Neck.
    {
        // Drawn before the torso and head, so the shirt and the chin cover the two ends of the
        // neck.
        const V2 a = upper({0.f, 0.78f}), b = upper({0.f, 0.87f});
        const float r = 0.024f;
        canvas.draw(
            Min(a, b) - V2{r, r}, Max(a, b) + V2{r, r}, [=](V2 p) { return Capsule(p, a, b, r).d; },
            [=](V2 p) { return Scale(kSkin, 0.8f * CylinderShade(Capsule(p, a, b, r).across)); });
    }

    // ---- Torso: a striped shirt over a rounded trapezoid, with moving folds
    // and a belt.
    {
        const V2 centre{0.f, 0.65f};
        // The trapezoid is shrunk by rr and its distance then lowered by rr, which rounds the
        // corners yet keeps the height: 0.13 + 0.02 is the half height 0.15 again.
        const float rr = 0.02f, r1 = 0.075f, r2 = 0.105f, he = 0.15f;
        auto local = [=](V2 p) { return toUpperLocal(p) - centre; };
        canvas.draw(
            V2{-0.16f, 0.45f}, V2{0.16f, 0.85f},
            [=](V2 p) { return Trapezoid(local(p), r1 - rr, r2 - rr, he - rr) - rr; },
            [=](V2 p) {
                const V2 q = local(p);
                // Follows the slanted sides, so the shading reaches the outline at each height;
                // halfway up, the half width is 0.09.
                const float halfWidth = r1 + (r2 - r1) * Clamp01((q.y + he) / (2.f * he));
                const float across = std::max(-1.f, std::min(1.f, q.x / halfWidth));
                float shade = CylinderShade(across);
                // Time shifts only the inner sine, so the folds ripple sideways while their
                // brightness stays between 0.7 and 1.
                const float folds = 0.85f + 0.15f * std::sin(q.x * 70.f + 3.f * std::sin(q.y * 16.f + t * 2.f));
                shade *= folds;
                if (q.y < -he + 0.035f) return Scale(kBelt, shade * (q.y < -he + 0.017f ? 0.9f : 1.1f));
                return Scale(Stripes(q.y, 22.f), shade);
            });
    }

    // ---- Head: skin, face, then a hair cap.
    const V2 headCentre = upper({0.f, 0.915f});
    const V2 headRadius{0.058f, 0.072f};
    {
        // The head centre already includes the lean, so this undoes the rotation about that centre
        // and moves it to zero. Eyes, mouth and hairline can then use upright coordinates.
        auto local = [=](V2 p) { return Rotate(p, headCentre, -tilt) - headCentre; };
        canvas.draw(
            headCentre - headRadius - V2{0.01f, 0.01f}, headCentre + headRadius + V2{0.01f, 0.01f},
            [=](V2 p) { return Ellipse(local(p), headRadius); },
            [=](V2 p) {
                const V2 q = local(p);
                const float nx = q.x / headRadius.x, ny = q.y / headRadius.y;
                float shade = 0.6f + 0.4f * std::sqrt(std::max(0.f, 1.f - nx * nx - ny * ny)) - 0.1f * nx;
                // Eyes and mouth.
                const V2 eyeL{-0.021f, -0.005f}, eyeR{0.021f, -0.005f};
                // Features are tested before the skin colour is returned. They only recolour
                // pixels the head already covers, so they cannot alter its outline.
                if (Len(q - eyeL) < 0.008f || Len(q - eyeR) < 0.008f) return Rgb{0.08f, 0.06f, 0.05f};
                if (std::fabs(q.y + 0.038f) < 0.0045f && std::fabs(q.x) < 0.018f) return Rgb{0.55f, 0.2f, 0.2f};
                return Scale(kSkin, shade);
            });
        const V2 hairCentre{0.f, 0.022f};
        const V2 hairRadius{0.064f, 0.062f};
        canvas.draw(
            headCentre - V2{0.08f, 0.02f}, headCentre + V2{0.08f, 0.1f},
            [=](V2 p) {
                const V2 q = local(p);
                // Cap: an ellipse cut off above the eyes by a hairline that
                // curves down towards the temples.
                const float hairline = 0.015f - 6.f * q.x * q.x;
                // Taking the maximum intersects two shapes: a point must be within the ellipse and
                // above the hairline. The hairline is at 0.015 in the middle and 0 at q.x = 0.05.
                return std::max(Ellipse(q - hairCentre, hairRadius), hairline - q.y);
            },
            [=](V2 p) {
                const V2 q = local(p);
                const float strands = 0.75f + 0.25f * std::sin(q.x * 900.f + 4.f * ValueNoise(q.x * 80.f, q.y * 80.f, 3u));
                return Scale(kHair, strands * (1.f + 2.f * Clamp01(q.y / 0.08f)));
            });
    }

    // ---- Arms (in front of the torso): striped sleeve, bare forearm, hand.
    auto drawArm = [&](float side, float armAngle, float elbowBend) {
        // The shoulder follows the leaning torso, but the arm angles below are measured from the
        // true vertical.
        const V2 shoulder = upper({side * 0.105f, 0.775f});
        // Unlike the knee, the elbow bend is added, so the forearm swings further out than the
        // upper arm.
        const float a1 = armAngle, a2 = armAngle + elbowBend;
        const V2 elbow = shoulder + V2{side * std::sin(a1), -std::cos(a1)} * 0.15f;
        const V2 wrist = elbow + V2{side * std::sin(a2), -std::cos(a2)} * 0.14f;
        const V2 hand = wrist + V2{side * std::sin(a2), -std::cos(a2)} * 0.025f;
        {
            const V2 a = shoulder, b = elbow;
            const float r = 0.032f;
            canvas.draw(
                Min(a, b) - V2{r, r}, Max(a, b) + V2{r, r}, [=](V2 p) { return Capsule(p, a, b, r).d; },
                [=](V2 p) {
                    const CapsuleHit h = Capsule(p, a, b, r);
                    // The sleeve is 0.15 long, so this factor turns along into figure units and
                    // gives stripes as wide as the shirt's.
                    return Scale(Stripes(h.along * 0.15f, 22.f), CylinderShade(h.across));
                });
        }
        {
            const V2 a = elbow, b = wrist;
            const float r = 0.022f;
            canvas.draw(
                Min(a, b) - V2{r, r}, Max(a, b) + V2{r, r}, [=](V2 p) { return Capsule(p, a, b, r).d; },
                [=](V2 p) { return Scale(kSkin, CylinderShade(Capsule(p, a, b, r).across)); });
        }
        {
            const float r = 0.03f;
            canvas.draw(
                hand - V2{r, r}, hand + V2{r, r}, [=](V2 p) { return Len(p - hand) - r; },
                [=](V2 p) {
                    // Offset in hand radii. Edge pixels lie a little beyond 1, where the square
                    // root below would be of a negative number without the max.
                    const V2 q = (p - hand) * (1.f / r);
                    return Scale(kSkin, 0.6f + 0.4f * std::sqrt(std::max(0.f, 1.f - Dot(q, q))) - 0.1f * q.x);
                });
        }
    };
    // The 0.8 radian offset puts the elbows out of step with the shoulders, so the arms do not
    // move as rigid pieces.
    const float elbowSwing = std::sin(phase + 0.8f);
    // At swing = 1 the left arm is at 65 degrees and the right at -15. The elbow bends run between
    // 20 and 55 degrees and mirror each other, one opening as the other closes.
    drawArm(-1.f, (25.f + 40.f * swing) * kDeg, (20.f + 35.f * (0.5f + 0.5f * elbowSwing)) * kDeg);
    drawArm(+1.f, (25.f - 40.f * swing) * kDeg, (20.f + 35.f * (0.5f - 0.5f * elbowSwing)) * kDeg);

    return canvas.finish(FrameSeed(seconds));
}

}  // namespace vyrhost
