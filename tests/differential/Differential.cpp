// vyr_differential: the built plugin against another build of it, picture for
// picture. Both are loaded through the headless host on one context and given
// the same random settings and the same frames; every output byte must be
// equal. scripts/differential.sh builds an earlier commit and runs this
// against it, so a change that is meant to leave the picture alone can be
// checked against the build before it, over far more settings than the
// reference pictures hold.
//
//   vyr_differential --reference OTHER/Vyr_Brush.so [--plugin THIS.so]
//                    [--cases N] [--seed S] [--frames F] [--full-work]
//
// With --full-work the reference's instances are made with FX_FULL_WORK set
// (none of the cheaper paths): given the same build twice, that checks the
// cheaper paths against doing all the work.
//
// Each case draws its frame size from odd, padded (the picture in the corner
// of a larger texture), portrait, tiny and ordinary sizes, its input from a
// moving figure, an opaque frame or an empty one, and every parameter from
// its range (sometimes at an end of it). Exit status 0 when every case
// matched, 1 when one differed (each difference is reported), 2 on a setup
// error.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/host/HeadlessHost.h"
#include "tools/host/HostPlatform.h"

namespace {

using vyrhost::Image;

struct Size {
    int width, height, hwWidth, hwHeight;
    const char* kind;
};

Size RandomSize(std::mt19937& rng) {
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (in(0, 5)) {
        case 0: return {in(1, 15), in(1, 15), 0, 0, "tiny"};
        case 1: {
            const int w = in(40, 200) | 1, h = in(30, 120) | 1;
            return {w, h, 0, 0, "odd"};
        }
        case 2: {
            const int w = in(40, 200), h = in(30, 120);
            return {w, h, w + in(1, 60), h + in(1, 40), "padded"};
        }
        case 3: return {in(30, 100), in(120, 240), 0, 0, "portrait"};
        case 4: return {in(16, 40), in(16, 40), 0, 0, "small"};
        default: return {160, 90, 0, 0, "160x90"};
    }
}

// The picture of frame k: a figure moving across, an opaque frame, or nothing.
Image Picture(int kind, int w, int h, int k) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, 0);
    if (kind == 2) return img;
    const float cx = 0.3f * w + 0.05f * w * k, cy = 0.5f * h, r = 0.3f * std::min(w, h) + 1.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            float a = 1.0f;
            if (kind == 0) a = std::clamp((r - std::hypot(x + 0.5f - cx, y + 0.5f - cy)) / 2.0f + 0.5f, 0.0f, 1.0f);
            if (a <= 0.0f) continue;
            p[0] = uint8_t(std::lround(a * (30 + (x * 200) / std::max(1, w))));
            p[1] = uint8_t(std::lround(a * (180 - (y * 120) / std::max(1, h))));
            p[2] = uint8_t(std::lround(a * (60 + 40 * ((x / 7 + y / 5) % 3))));
            p[3] = uint8_t(std::lround(a * 255));
        }
    return img;
}

struct Side {
    std::unique_ptr<vyrhost::PluginLibrary> library;
    std::unique_ptr<vyrhost::Host> host;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Compares the built plugin with another build of it, picture for picture"};
    std::string plugin = vyrhost::DefaultPluginPath(), reference;
    int cases = 200, frames = 4;
    unsigned seed = 1;
    bool fullWork = false;
    int only = -1;
    app.add_option("--plugin", plugin, "the plugin under test (default: the one built with this program)");
    app.add_option("--reference", reference, "the other build to compare with")->required();
    app.add_option("--cases", cases, "random settings to try")->check(CLI::PositiveNumber);
    app.add_option("--frames", frames, "frames per case, the last compared")->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "seed of the random settings");
    app.add_flag("--full-work", fullWork, "make the reference's instances with FX_FULL_WORK");
    app.add_option("--case", only, "run only this case of the sequence (its settings as in a whole run)");
    CLI11_PARSE(app, argc, argv);

    // Read by each plugin when it loads or makes an instance: the effect's
    // clock follows the host's time, and instances skip the rehearsal.
    vyrhost::platform::SetEnvironment("FX_DEMO_CLOCK", "1");
    vyrhost::platform::SetEnvironment("FX_NO_REHEARSAL", "1");
    vyrhost::GlContext context;
    if (!context.ok()) {
        std::fprintf(stderr, "vyr_differential: no OpenGL context: %s\n", context.error().c_str());
        return 2;
    }
    Side sides[2];
    const std::string paths[2] = {plugin, reference};
    for (int i = 0; i < 2; ++i) {
        sides[i].library = std::make_unique<vyrhost::PluginLibrary>(paths[i]);
        if (!sides[i].library->ok()) {
            std::fprintf(stderr, "vyr_differential: %s: %s\n", paths[i].c_str(), sides[i].library->error().c_str());
            return 2;
        }
        sides[i].host = std::make_unique<vyrhost::Host>(*sides[i].library);
        sides[i].host->initialise();
    }
    vyrhost::Host& a = *sides[0].host;
    const uint32_t params = a.paramCount();

    std::mt19937 rng(seed);
    int differed = 0;
    for (int c = 0; c < cases; ++c) {
        const Size size = RandomSize(rng);
        const int pictureKind = std::uniform_int_distribution<int>(0, 5)(rng) < 4 ? 0 : (rng() % 2 ? 1 : 2);
        // Every parameter anywhere in its range, one in four at an end of it.
        std::vector<std::pair<uint32_t, float>> values;
        std::string described;
        for (uint32_t i = 0; i < params; ++i) {
            float v;
            if (a.paramType(i) == 11) {
                v = float(std::uniform_int_distribution<uint32_t>(0, std::max(1u, a.elementCount(i)) - 1)(rng));
            } else {
                const RangeStruct r = a.paramRange(i);
                const int pick = std::uniform_int_distribution<int>(0, 7)(rng);
                v = pick == 0 ? r.min : pick == 1 ? r.max : std::uniform_real_distribution<float>(r.min, r.max)(rng);
            }
            values.push_back({i, v});
            char text[64];
            std::snprintf(text, sizeof text, " %s=%g", a.paramName(i).c_str(), double(v));
            described += text;
        }

        if (only >= 0 && c != only) continue;
        vyrhost::InputTexture input(size.width, size.height, size.hwWidth, size.hwHeight);
        vyrhost::HostFramebuffer out[2] = {vyrhost::HostFramebuffer(size.width, size.height),
                                           vyrhost::HostFramebuffer(size.width, size.height)};
        void* instances[2] = {nullptr, nullptr};
        for (int s = 0; s < 2; ++s) {
            sides[s].host->setTarget(out[s]);
            if (s == 1 && fullWork) vyrhost::platform::SetEnvironment("FX_FULL_WORK", "1");
            instances[s] = sides[s].host->instantiate(size.width, size.height);
            vyrhost::platform::SetEnvironment("FX_FULL_WORK", "0");
            if (!instances[s]) {
                std::fprintf(stderr, "vyr_differential: case %d: no instance of %s\n", c, paths[s].c_str());
                return 2;
            }
            for (const auto& [index, value] : values) sides[s].host->setParam(instances[s], index, value);
        }
        long firstAt = -1;
        size_t differing = 0;
        for (int k = 0; k < frames; ++k) {
            input.upload(Picture(pictureKind, size.width, size.height, k));
            for (int s = 0; s < 2; ++s) {
                sides[s].host->setTarget(out[s]);
                sides[s].host->setTime(instances[s], 1.0 + k / 60.0);
                sides[s].host->setBeat(instances[s], 120.0f, float(std::fmod(k / 120.0, 1.0)));
                sides[s].host->process(instances[s], input);
            }
            const Image x = out[0].read(), y = out[1].read();
            for (size_t i = 0; i < x.rgba.size(); ++i)
                if (x.rgba[i] != y.rgba[i] && differing++ == 0) firstAt = long(i / 4);
        }
        for (int s = 0; s < 2; ++s) {
            sides[s].host->deinstantiate(instances[s]);
            sides[s].host->setTarget(0, 0, 0, 1, 1);  // this case's framebuffers go now
        }
        const char* const pictures[3] = {"figure", "opaque", "empty"};
        if (differing) {
            ++differed;
            std::printf("case %d (%s %dx%d in %dx%d, %s): %zu bytes differ, first at %ld,%ld;%s\n", c, size.kind,
                        size.width, size.height, size.hwWidth ? size.hwWidth : size.width,
                        size.hwHeight ? size.hwHeight : size.height, pictures[pictureKind], differing,
                        firstAt % size.width, firstAt / size.width, described.c_str());
        }
    }
    int violations = 0;
    for (Side& s : sides) {
        for (const std::string& v : s.host->violations()) std::printf("host contract: %s\n", v.c_str());
        violations += int(s.host->violations().size());
    }
    std::printf("vyr_differential: %d of %d cases differed (seed %u, %d frames each); %d contract violations\n",
                differed, cases, seed, frames, violations);
    for (Side& s : sides) s.host->deinitialise();
    return differed == 0 && violations == 0 ? 0 : 1;
}
