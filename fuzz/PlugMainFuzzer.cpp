// Coverage-guided fuzzing of the host boundary: sequences of plugMain
// requests with fuzzed codes, indices, values and record fields, on a real
// OpenGL context so instantiation, frames and release run for real. Record
// pointers are null or point at records built here, as a host's would; after
// every call the host contract is checked and any violation aborts the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ffgl/Dispatch.h"
#include "tools/host/HeadlessHost.h"

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    uint64_t u64() { return uint64_t(u32()) | (uint64_t(u32()) << 32); }
    float f32() {
        uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double f64() {
        uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // A size: mostly small, sometimes zero or far beyond any GL limit.
    uint32_t size() {
        const uint8_t kind = u8();
        if (kind < 8) return 0;
        if (kind < 12) return 100000u + u16();
        return 1u + u8() % 192;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct Env {
    vyrhost::GlContext context;
    std::unique_ptr<vyrhost::HostFramebuffer> fb;
    std::unique_ptr<vyrhost::InputTexture> input;
    std::unique_ptr<vyrhost::Host> host;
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
    Reader r(data, size);
    void* instances[2] = {nullptr, nullptr};

    for (int step = 0; step < 48 && !r.empty(); ++step) {
        const uint8_t op = r.u8();
        const uint32_t code = op < 240 ? kCodes[op % (sizeof kCodes / sizeof kCodes[0])] : r.u32();
        const uint8_t sel = r.u8() % 3;
        void* instance = sel == 0 ? nullptr : instances[sel - 1];
        const bool withRecord = (r.u8() & 7) != 0;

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
            case 23:
                viewport = FFGLViewportStruct{0, 0, r.size(), r.size()};
                record = &viewport;
                break;
            case 17: {
                for (int i = 0; i < 2; ++i) {
                    const vyrhost::InputTexture& t = *env.input;
                    textures[i] = t.record();
                    const uint8_t shape = r.u8();
                    if (shape & 1) textures[i].Width = r.size();
                    if (shape & 2) textures[i].Height = r.size();
                    if (shape & 4) textures[i].HardwareWidth = r.size();
                    if (shape & 8) textures[i].HardwareHeight = r.size();
                    if (shape & 16) textures[i].Handle = 0;
                    inputs[i] = (shape & 32) ? nullptr : &textures[i];
                }
                frame.numInputTextures = r.u8() % 3;
                frame.inputTextures = (r.u8() & 3) ? inputs : nullptr;
                frame.HostFBO = env.fb->fbo();
                record = &frame;
                break;
            }
            case 8:
                setParam.ParameterNumber = r.u8() % 28;
                setParam.NewParameterValue.UIntValue = r.u32();
                record = &setParam;
                break;
            case 20:
                seconds = r.f64();
                record = &seconds;
                break;
            case 38:
                beat = SetBeatinfoStruct{r.f32(), r.f32()};
                record = &beat;
                break;
            case 39:
                hostInfo = SetHostinfoStruct{(r.u8() & 1) ? "Fuzz Host" : nullptr, (r.u8() & 1) ? "1.0" : nullptr};
                record = &hostInfo;
                break;
            case 41:
                range.parameterNumber = r.u8() % 28;
                record = &range;
                break;
            case 35:
            case 36:
            case 44:
            case 48:
                element = ElementQueryStruct{uint32_t(r.u8() % 28), uint32_t(r.u8() % 14)};
                record = &element;
                break;
            case 37:
                setElement.ParameterNumber = r.u8() % 28;
                setElement.ElementNumber = r.u8() % 14;
                setElement.NewParameterValue.UIntValue = r.u32();
                record = &setElement;
                break;
            case 42:
                thumb = GetThumbnailStruct{r.u8(), r.u8(), nullptr};
                record = &thumb;
                break;
            case 46:
                eventQuery.numEvents = r.u8() % 9;
                eventQuery.events = (r.u8() & 1) ? events : nullptr;
                record = &eventQuery;
                break;
            case 50:
            case 51:
                stringQuery.parameterNumber = r.u8() % 28;
                stringQuery.stringBuffer.address = text;
                stringQuery.stringBuffer.maxToWrite = r.u8() % sizeof text;
                record = &stringQuery;
                break;
            default:
                // Index-like inputs, kept near the valid range most of the time.
                input.UIntValue = (r.u8() & 3) ? r.u8() % 30 : r.u32();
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
