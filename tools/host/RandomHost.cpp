// The random host's choices (see RandomHost.h). The shares of each kind of
// value are the soak's: mostly what a working host sends, often enough
// something odd that a few seconds of automation meet every kind.
#include "tools/host/RandomHost.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/host/HeadlessHost.h"

namespace vyrhost {

// ---------------------------------------------------------------------------
// ByteRandom

uint32_t ByteRandom::Below(uint32_t n) {
    // With a single possible outcome no byte is drawn. Otherwise one, two or four bytes are used
    // depending on n, so changing a bound shifts the meaning of all later bytes.
    if (n <= 1) return 0;
    uint32_t v = Byte();
    if (n > 256) v |= uint32_t(Byte()) << 8;
    if (n > 65536) v |= uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24;
    // The remainder favours low results slightly: with n = 200, a byte of 0 to 55 and one of 200
    // to 255 land on the same values.
    return v % n;
}

// Steps of 1 / 65536; the largest is 65535 / 65536, so 1 is not reached.
double ByteRandom::Fraction() { return double(Bits(16)) / 65536.0; }

uint64_t ByteRandom::Bits(int count) {
    uint64_t v = 0;
    for (int shift = 0; shift < count; shift += 8) v |= uint64_t(Byte()) << shift;
    // Whole bytes are drawn, lowest first, so 12 bits use two bytes and the mask drops the upper
    // four. Shifting by 64 would be undefined, hence the separate case.
    return count < 64 ? v & ((uint64_t(1) << count) - 1) : v;
}

// ---------------------------------------------------------------------------
// Numbers

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
}  // namespace

float OddFloat(RandomSource& r) {
    const float odd[] = {kNaN,  kInf,  -kInf, 1e30f, -1e30f, -0.0f, std::numeric_limits<float>::max(),
                         -std::numeric_limits<float>::max(), 1e-40f, std::numeric_limits<float>::min()};
    return r.Pick(odd);
}

// ---------------------------------------------------------------------------
// Parameters

std::vector<ParamInfo> ReadParameters(Host& host) {
    std::vector<ParamInfo> params;
    const uint32_t count = host.paramCount();
    // The failure code is itself a uint32_t, so without this test it would be taken for a huge
    // parameter count.
    if (count == FF_FAIL) return params;
    for (uint32_t i = 0; i < count; ++i) {
        ParamInfo p;
        p.name = host.paramName(i);
        p.type = host.paramType(i);
        const RangeStruct range = host.paramRange(i);
        p.min = range.min;
        p.max = range.max;
        p.def = p.Text() ? 0.0f : host.paramDefault(i);
        if (p.type == FF_TYPE_OPTION) {
            const uint32_t n = host.elementCount(i);
            // A failed count yields no entries, and ParameterValue then treats the option like a
            // plain range.
            for (uint32_t e = 0; e < n && n != FF_FAIL; ++e) {
                p.entries.push_back(host.elementValue(i, e));
                p.entryNames.push_back(host.elementName(i, e));
            }
        }
        params.push_back(p);
    }
    return params;
}

uint32_t ParameterNumber(RandomSource& r, uint32_t count) {
    uint32_t p = uint32_t(r.Int(0, int(count) - 1));
    // About one call in fifty names a parameter that does not exist: half of those fall just past
    // the end, the others use the largest index.
    if (r.Chance(0.02)) p = r.Chance(0.5) ? count + uint32_t(r.Int(0, 3)) : ~0u;
    return p;
}

float ParameterValue(RandomSource& r, const ParamInfo& p) {
    // One roll selects the kind of value. An option gets a real entry in 70% of cases and a bad
    // one in 18%; other types stay inside their range in 55%, hit an end in 10% and overshoot in
    // 17%. The rest falls through to OddFloat.
    const int roll = r.Int(0, 99);
    if (p.type == FF_TYPE_OPTION && !p.entries.empty()) {
        const float n = float(p.entries.size());
        if (roll < 70) return p.entries[size_t(r.Int(0, int(p.entries.size()) - 1))];
        if (roll < 88) {
            // Entry indices that do not exist, and values between entries.
            const float beyond[] = {-1.0f, n, n + 1.0f, 255.0f, 1e9f, 0.5f, n - 0.5f, -0.0f};
            return r.Pick(beyond);
        }
    } else {
        // An empty or reversed range gets a span of 1, so overshooting still moves away from the
        // ends. For 0 to 1 it reaches down to -3 or up to 4.
        const float span = p.max > p.min ? p.max - p.min : 1.0f;
        if (roll < 55) return float(r.Uniform(p.min, p.max));
        if (roll < 65) return r.Chance(0.5) ? p.min : p.max;
        if (roll < 82)
            return r.Chance(0.5) ? p.min - float(r.Uniform(0.0, 3.0)) * span
                                 : p.max + float(r.Uniform(0.0, 3.0)) * span;
    }
    return OddFloat(r);
}

// ---------------------------------------------------------------------------
// Sizes and textures

uint32_t CarelessSide(RandomSource& r, uint32_t usual) {
    // Of 256 outcomes, 8 give zero, 4 give a side from 100000 to 165535, and the others give 1 to
    // usual.
    const uint32_t kind = r.Below(256);
    if (kind < 8) return 0;
    if (kind < 12) return 100000u + r.Below(65536);
    return 1u + r.Below(usual);
}

FFGLTextureStruct OddTexture(RandomSource& r, FFGLTextureStruct t) {
    switch (r.Below(5)) {
        case 0: t.Handle = 0; break;
        case 1: t.Width = t.Height = t.HardwareWidth = t.HardwareHeight = 0; break;
        case 2:
            // The floor of 1 keeps a one-pixel texture from halving to zero, which is the business
            // of the case above.
            t.HardwareWidth = std::max(1u, t.Width / 2);
            t.HardwareHeight = std::max(1u, t.Height / 2);
            break;
        case 3:
            // Sizes that have nothing to do with the texture, small ones
            // mostly: the bookkeeping of a host that swapped its sources.
            for (uint32_t* side : {&t.Width, &t.Height, &t.HardwareWidth, &t.HardwareHeight})
                if (r.Chance(0.5)) *side = CarelessSide(r, 192);
            break;
        default: break;
    }
    return t;
}

// ---------------------------------------------------------------------------
// Time and beat

double HostTime(RandomSource& r, double& clock) {
    // Jumps and normal steps change the caller's clock and so last, while NaN, infinity and the
    // extreme times are returned without touching it, so the next call resumes from the old time.
    const int t = r.Int(0, 999);
    if (t < 20) {
        clock += r.Uniform(1.0, 600.0);
    } else if (t < 30) {
        clock = std::max(0.0, clock - r.Uniform(0.0, 100.0));
    } else if (t < 34) {
        return std::numeric_limits<double>::quiet_NaN();
    } else if (t < 38) {
        return r.Chance(0.5) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    } else if (t < 41) {
        return r.Chance(0.5) ? 1e12 : -r.Uniform(0.0, 1e6);
    } else {
        clock += 1.0 / r.Uniform(24.0, 120.0);
    }
    return clock;
}

// At tempo 120 and clock 3, 360 / 240 = 1.5 bars gives a phase of 0.5. The phase is worked out
// before the tempo may change, so a new tempo affects it from the next call.
SetBeatinfoStruct HostBeat(RandomSource& r, float& tempo, double clock) {
    // 4/4: a bar is four beats.
    const float phase = float(std::fmod(std::max(0.0, clock) * tempo / 240.0, 1.0));
    const int b = r.Int(0, 999);
    if (b < 30) tempo = float(r.Uniform(60.0, 200.0));
    // Odd values go into the returned struct only; storing one in tempo would spoil later phases
    // too.
    if (b >= 30 && b < 40) {
        const float odd[] = {0.0f, -120.0f, kNaN, kInf, 1e30f, 1e-30f};
        return {r.Pick(odd), phase};
    }
    if (b >= 40 && b < 50) {
        const float odd[] = {-0.5f, 1.5f, kNaN, kInf, -kInf, 1e30f};
        return {tempo, r.Pick(odd)};
    }
    return {tempo, phase};
}

}  // namespace vyrhost
