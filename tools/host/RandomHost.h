// A random host: what a restless, careless or broken host sends the plugin,
// drawn from a source of random choices. The soak (bench/soak/) and the
// plugMain fuzzer (fuzz/) speak this one vocabulary, each with a source of
// its own: the soak a seeded generator, so that a seed repeats a run; the
// fuzzer its input bytes, so that libFuzzer steers every choice.
//
//   vyrhost::SeededRandom dice(seed);          // or vyrhost::ByteRandom bytes(data, size)
//   const std::vector<vyrhost::ParamInfo> params = vyrhost::ReadParameters(host);
//
//   const uint32_t p = vyrhost::ParameterNumber(dice, uint32_t(params.size()));
//   if (p < params.size()) host.setParam(instance, p, vyrhost::ParameterValue(dice, params[p]));
//
//   host.setTime(instance, vyrhost::HostTime(dice, clock));         // clock: the instance's time
//   const SetBeatinfoStruct beat = vyrhost::HostBeat(dice, tempo, clock);
//   FFGLTextureStruct odd = vyrhost::OddTexture(dice, input.record());
//
// Every function is a plain function of the source's answers: the same seed
// or the same bytes give the same values. Only ReadParameters calls the plugin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/ffgl/FFGLTypes.h"

namespace vyrhost {

class Host;

// ---------------------------------------------------------------------------
// Sources

class RandomSource {
public:
    virtual ~RandomSource() = default;

    // A whole number from 0 to n - 1 (0 when n is 0 or 1).
    virtual uint32_t Below(uint32_t n) = 0;
    // A number from 0 up to, not including, 1.
    virtual double Fraction() = 0;
    // `count` bits (1 to 64) as they come, for values taken bit for bit.
    virtual uint64_t Bits(int count) = 0;

    // lo to hi, both included.
    int Int(int lo, int hi) { return lo + int(Below(uint32_t(hi - lo + 1))); }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Fraction(); }
    bool Chance(double p) { return Fraction() < p; }
    template <typename T, size_t N>
    const T& Pick(const T (&values)[N]) {
        return values[Below(uint32_t(N))];
    }
};

// A 64-bit Mersenne Twister: one draw for every answer, whatever it asks.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(uint64_t seed = 0) : engine_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); }

    uint32_t Below(uint32_t n) override { return uint32_t(engine_() % (n > 1 ? n : 1)); }
    double Fraction() override { return std::generate_canonical<double, 53>(engine_); }
    uint64_t Bits(int count) override { return engine_() >> (64 - count); }

private:
    std::mt19937_64 engine_;
};

// Answers read from a run of bytes, as few as each answer needs, so that a
// fuzzer's mutations map to nearby choices: one byte for Below(n) up to 256,
// two up to 65536, four beyond; two for a fraction; whole bytes, least
// significant first, for bits. Past the end every byte reads as 0.
class ByteRandom final : public RandomSource {
public:
    ByteRandom(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Exhausted() const { return pos_ >= size_; }

    uint32_t Below(uint32_t n) override;
    double Fraction() override;
    uint64_t Bits(int count) override;

private:
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Numbers

// A value no sane host sends for a number and a broken one might: NaN, the
// infinities, +-1e30, -0, the largest float and its negative, a denormal,
// the smallest normal float.
float OddFloat(RandomSource& r);

// ---------------------------------------------------------------------------
// Parameters

// A parameter as the plugin reports it.
struct ParamInfo {
    std::string name;
    uint32_t type = 0;
    float min = 0, max = 1, def = 0;
    std::vector<float> entries;  // option parameters: the value of each entry
    std::vector<std::string> entryNames;
    bool Text() const { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }
};

// Everything the plugin reports of its parameters, asked through `host`;
// empty when it reports no parameter count.
std::vector<ParamInfo> ReadParameters(Host& host);

// A parameter number for a plugin with `count` parameters: one of them; one
// time in fifty a number that does not exist (one of the four past the last,
// or ~0).
uint32_t ParameterNumber(RandomSource& r, uint32_t count);

// A value a host, a controller or a broken preset might send for `p`: inside
// its range, at its ends, up to three ranges beyond, or an odd float; for an
// option parameter mostly its entries, also entries that do not exist and
// values between entries.
float ParameterValue(RandomSource& r, const ParamInfo& p);

// ---------------------------------------------------------------------------
// Sizes and textures

// One side of a viewport or a texture as a careless host gives it: mostly 1
// to `usual`, sometimes 0, now and then far beyond any GL limit (100000 and
// more).
uint32_t CarelessSide(RandomSource& r, uint32_t usual);

// The record of `texture` as a host sends it when its source is not ready or
// its bookkeeping is off: handle 0, every size 0, allocated smaller than its
// picture, or any of its sizes careless (see CarelessSide); sometimes as it is.
FFGLTextureStruct OddTexture(RandomSource& r, FFGLTextureStruct texture);

// ---------------------------------------------------------------------------
// Time and beat

// The host time to send with a frame, given the instance's `clock` (seconds,
// advanced here): mostly a frame of 1/120 to 1/24 s on; now and then a jump
// of up to 10 minutes ahead or a step back; sometimes NaN, an infinity, 1e12
// or a negative time, sent without moving the clock.
double HostTime(RandomSource& r, double& clock);

// The beat information to send with a frame at `clock`, for a host whose
// tempo is `tempo` (changed here now and then): the bar phase that follows
// from them; sometimes a tempo no tempo is (0, negative, NaN, infinite, 1e30,
// 1e-30) or a phase outside 0 to 1.
SetBeatinfoStruct HostBeat(RandomSource& r, float& tempo, double clock);

}  // namespace vyrhost
