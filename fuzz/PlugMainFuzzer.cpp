// Coverage-guided fuzzing of the host boundary: sequences of plugMain
// requests with fuzzed codes, indices, values and record fields, on a real
// OpenGL context so instantiation, frames and release run for real. Record
// pointers are null or point at records built here, as a host's would; after
// every call the host contract is checked and any violation aborts the run.
//
// The input is read as a random host's choices (tools/host/RandomHost.h, the
// vocabulary the soak draws from a seed): parameter numbers and the values a
// host or a broken preset sends for them, viewport and texture sizes, odd
// texture records, host time and beat. Which request comes next, on which
// instance, and the fields no host would think about are the fuzzer's own.
// Every choice takes a byte or two, so a mutation changes one choice.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ffgl/Dispatch.h"
#include "tools/host/HeadlessHost.h"
#include "tools/host/RandomHost.h"

namespace {

struct Env {
    vyrhost::GlContext context;
    std::unique_ptr<vyrhost::HostFramebuffer> fb;
    std::unique_ptr<vyrhost::InputTexture> input;
    std::unique_ptr<vyrhost::Host> host;
    std::vector<vyrhost::ParamInfo> params;  // as the plugin reports them
    Env() {
        if (!context.ok()) {
            std::fprintf(stderr, "fuzzer: no OpenGL context: %s\n", context.error().c_str());
            std::abort();
        }
        fb = std::make_unique<vyrhost::HostFramebuffer>(96, 54);
        input = std::make_unique<vyrhost::InputTexture>(48, 27, 64, 32);
        vyrhost::Image img;
        img.width = 48;
        img.height = 27;
        img.rgba.assign(size_t(48) * 27 * 4, 0);
        for (size_t i = 0; i < img.rgba.size(); i += 4)
            if ((i / 4) % 48 > 12 && (i / 4) % 48 < 36) img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 3] = 255;
        input->upload(img);
        host = std::make_unique<vyrhost::Host>(&DispatchHostRequest);
        host->setTarget(*fb);
        params = vyrhost::ReadParameters(*host);
        if (params.empty()) {
            std::fprintf(stderr, "fuzzer: the plugin reports no parameters\n");
            std::abort();
        }
    }
};

const uint32_t kCodes[] = {0,  2,  4,  5,  6,  7,  8,  9,  10, 13, 15, 16, 17, 17, 17, 18, 18, 19, 20, 21, 22, 23,
                           31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};

void Check(vyrhost::Host& host) {
    if (host.violations().empty()) return;
    for (const std::string& v : host.violations()) std::fprintf(stderr, "host contract: %s\n", v.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    vyrhost::Host& host = *env.host;
    const uint32_t paramCount = uint32_t(env.params.size());
    vyrhost::ByteRandom r(data, size);
    void* instances[2] = {nullptr, nullptr};
    double clock = 0.0;  // the host's time, as HostTime moves it
    float tempo = 120.0f;

    for (int step = 0; step < 48 && !r.Exhausted(); ++step) {
        const uint32_t op = r.Below(256);
        const uint32_t code = op < 240 ? kCodes[op % (sizeof kCodes / sizeof kCodes[0])] : uint32_t(r.Bits(32));
        const uint32_t sel = r.Below(3);
        void* instance = sel == 0 ? nullptr : instances[sel - 1];
        const bool withRecord = r.Below(8) != 0;

        // Records live for the call; pointers are null or point at these.
        FFGLViewportStruct viewport{0, 0, 0, 0};
        FFGLTextureStruct textures[2];
        FFGLTextureStruct* inputs[2] = {nullptr, nullptr};
        ProcessOpenGLStruct frame{};
        SetParameterStruct setParam{};
        double seconds = 0.0;
        SetBeatinfoStruct beat{};
        SetHostinfoStruct hostInfo{};
        GetRangeStruct range{};
        ElementQueryStruct element{};
        SetParameterElementValueStruct setElement{};
        GetThumbnailStruct thumb{};
        ParamEventStruct events[8];
        GetParamEventsStruct eventQuery{};
        char text[64];
        GetStringStruct stringQuery{};

        FFMixed input{};
        input.UIntValue = 0;
        void* record = nullptr;
        switch (code) {
            case 18:
            case 23: {
                const uint32_t w = vyrhost::CarelessSide(r, 192);
                const uint32_t h = vyrhost::CarelessSide(r, 192);
                viewport = FFGLViewportStruct{0, 0, w, h};
                record = &viewport;
                break;
            }
            case 17: {
                // Each input: the texture as the host made it, an odd record
                // of it, or no texture at all.
                for (int i = 0; i < 2; ++i) {
                    const uint32_t kind = r.Below(4);
                    textures[i] = kind == 1 || kind == 2 ? vyrhost::OddTexture(r, env.input->record())
                                                         : env.input->record();
                    inputs[i] = kind == 3 ? nullptr : &textures[i];
                }
                frame.numInputTextures = r.Below(3);
                frame.inputTextures = r.Below(4) != 0 ? inputs : nullptr;
                frame.HostFBO = env.fb->fbo();
                record = &frame;
                break;
            }
            case 8: {
                const uint32_t p = vyrhost::ParameterNumber(r, paramCount);
                setParam.ParameterNumber = p;
                setParam.NewParameterValue.UIntValue =
                    FloatBits(p < paramCount ? vyrhost::ParameterValue(r, env.params[p]) : vyrhost::OddFloat(r));
                record = &setParam;
                break;
            }
            case 20:
                seconds = vyrhost::HostTime(r, clock);
                record = &seconds;
                break;
            case 38:
                beat = vyrhost::HostBeat(r, tempo, clock);
                record = &beat;
                break;
            case 39: {
                const char* name = r.Below(2) ? "Fuzz Host" : nullptr;
                const char* version = r.Below(2) ? "1.0" : nullptr;
                hostInfo = SetHostinfoStruct{name, version};
                record = &hostInfo;
                break;
            }
            case 41:
                range.parameterNumber = vyrhost::ParameterNumber(r, paramCount);
                record = &range;
                break;
            case 35:
            case 36:
            case 44:
            case 48: {
                const uint32_t p = vyrhost::ParameterNumber(r, paramCount);
                element = ElementQueryStruct{p, r.Below(14)};
                record = &element;
                break;
            }
            case 37:
                setElement.ParameterNumber = vyrhost::ParameterNumber(r, paramCount);
                setElement.ElementNumber = r.Below(14);
                setElement.NewParameterValue.UIntValue = uint32_t(r.Bits(32));
                record = &setElement;
                break;
            case 42: {
                const uint32_t w = r.Below(256);
                thumb = GetThumbnailStruct{w, r.Below(256), nullptr};
                record = &thumb;
                break;
            }
            case 46:
                eventQuery.numEvents = r.Below(9);
                eventQuery.events = r.Below(2) ? events : nullptr;
                record = &eventQuery;
                break;
            case 50:
            case 51:
                stringQuery.parameterNumber = vyrhost::ParameterNumber(r, paramCount);
                stringQuery.stringBuffer.address = text;
                stringQuery.stringBuffer.maxToWrite = r.Below(sizeof text);
                record = &stringQuery;
                break;
            default:
                // Index-like inputs, kept near the valid range most of the time.
                input.UIntValue = r.Below(4) != 0 ? r.Below(paramCount + 2) : uint32_t(r.Bits(32));
                break;
        }
        if (record) input.PointerValue = withRecord ? record : nullptr;

        const FFMixed result = host.call(code, input, instance);
        Check(host);

        if (code == 18 && result.PointerValue != reinterpret_cast<void*>(uintptr_t(FF_FAIL)) && result.PointerValue) {
            int slot = instances[0] ? (instances[1] ? -1 : 1) : 0;
            if (slot < 0) {
                host.deinstantiate(result.PointerValue);
                Check(host);
            } else {
                instances[slot] = result.PointerValue;
            }
        }
        if (code == 19 && instance) {
            for (void*& i : instances)
                if (i == instance) i = nullptr;
        }
    }
    for (void* i : instances)
        if (i) host.deinstantiate(i);
    Check(host);
    return 0;
}
