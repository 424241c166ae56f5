// Binary interface between an FFGL 2 host and this plugin: the records, request
// codes and answers a host exchanges through plugMain. Field order is the memory
// layout, with natural alignment, so a 64-bit host can hand us its own records.
#pragma once

#include <cstdint>
#include <cstring>

typedef unsigned int FFGLuint;  // same width as GLuint, without pulling in GL headers

union FFMixed {
    uint32_t UIntValue;
    void* PointerValue;
};
static_assert(sizeof(FFMixed) == sizeof(void*), "FFMixed is pointer sized");

static const uint32_t FF_SUCCESS = 0;
static const uint32_t FF_FAIL = 0xFFFFFFFFu;

// Request codes.
enum : uint32_t {
    FF_GET_INFO = 0,
    FF_DEINITIALISE = 2,
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_GET_EXTENDED_INFO = 13,
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_INPUT_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_PARAMETER_ELEMENT_VALUE = 37,
    FF_SET_BEATINFO = 38,
    FF_SET_HOSTINFO = 39,
    FF_SET_SAMPLERATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_THUMBNAIL = 42,
    FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
    FF_GET_FILE_PARAMETER_EXTENSION = 44,
    FF_GET_PARAMETER_VISIBILITY = 45,
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_NUM_ELEMENT_SEPARATORS = 47,
    FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
    FF_ENABLE_PLUGIN_CAP = 49,
    FF_GET_PARAMETER_GROUP = 50,
    FF_GET_PARAMETER_DISPLAY_NAME = 51,
};

// Plugin types.
enum : uint32_t { FF_EFFECT = 0, FF_SOURCE = 1, FF_MIXER = 2 };

// Capabilities.
enum : uint32_t {
    FF_CAP_SET_TIME = 5,
    FF_CAP_MINIMUM_INPUT_FRAMES = 10,
    FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
    FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

// Parameter types.
enum : uint32_t {
    FF_TYPE_BOOLEAN = 0,
    FF_TYPE_EVENT = 1,
    FF_TYPE_RED = 2,
    FF_TYPE_GREEN = 3,
    FF_TYPE_BLUE = 4,
    FF_TYPE_XPOS = 5,
    FF_TYPE_YPOS = 6,
    FF_TYPE_STANDARD = 10,
    FF_TYPE_OPTION = 11,
    FF_TYPE_BUFFER = 12,
    FF_TYPE_INTEGER = 13,
    FF_TYPE_FILE = 14,
    FF_TYPE_TEXT = 100,
    FF_TYPE_HUE = 200,
    FF_TYPE_SATURATION = 201,
    FF_TYPE_BRIGHTNESS = 202,
    FF_TYPE_ALPHA = 203,
};

// Input status.
enum : uint32_t { FF_INPUT_NOT_IN_USE = 0, FF_INPUT_IN_USE = 1 };

// Parameter event flags.
static const uint64_t FF_EVENT_FLAG_VISIBILITY = 0x1;
static const uint64_t FF_EVENT_FLAG_DISPLAY_NAME = 0x2;
static const uint64_t FF_EVENT_FLAG_VALUE = 0x4;

struct PluginInfoStruct {
    uint32_t APIMajorVersion;
    uint32_t APIMinorVersion;
    char PluginUniqueID[4];  // not NUL-terminated
    char PluginName[16];     // not NUL-terminated, padded with NUL bytes
    uint32_t PluginType;
};

struct PluginExtendedInfoStruct {
    uint32_t PluginMajorVersion;
    uint32_t PluginMinorVersion;
    const char* Description;
    const char* About;
    uint32_t FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

struct FFGLViewportStruct {
    FFGLuint x, y, width, height;
};

struct FFGLTextureStruct {
    uint32_t Width, Height;
    uint32_t HardwareWidth, HardwareHeight;
    FFGLuint Handle;
};

struct ProcessOpenGLStruct {
    uint32_t numInputTextures;
    FFGLTextureStruct** inputTextures;
    FFGLuint HostFBO;
};

struct SetParameterStruct {
    uint32_t ParameterNumber;
    FFMixed NewParameterValue;
};

struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};

struct SetHostinfoStruct {
    const char* appname;
    const char* version;
};

struct RangeStruct {
    float min;
    float max;
};

struct GetRangeStruct {
    uint32_t parameterNumber;
    RangeStruct range;
};

struct GetStringStructTag {
    char* address;
    uint32_t maxToWrite;  // characters to copy at most; no terminating NUL is written
};

struct GetStringStruct {
    uint32_t parameterNumber;
    GetStringStructTag stringBuffer;
};

struct ElementQueryStruct {  // element name, element value, file extension, separator queries
    uint32_t ParameterNumber;
    uint32_t ElementNumber;
};

struct SetParameterElementValueStruct {
    uint32_t ParameterNumber;
    uint32_t ElementNumber;
    FFMixed NewParameterValue;
};

struct GetThumbnailStruct {
    uint32_t width;
    uint32_t height;
    void* rgbaPixelBuffer;
};

struct ParamEventStruct {
    uint32_t ParameterNumber;
    uint64_t eventFlags;
};

struct GetParamEventsStruct {
    uint32_t numEvents;
    ParamEventStruct* events;
};

// The two exported entry points. __stdcall changes nothing on x64 but keeps the
// declaration identical to what Windows hosts expect.
#if defined(_WIN32)
#define FF_CALL __stdcall
#define FF_EXPORT extern "C" __declspec(dllexport)
#else
#define FF_CALL
#define FF_EXPORT extern "C" __attribute__((visibility("default")))
#endif

typedef FFMixed(FF_CALL* FF_Main_FuncPtr)(uint32_t, FFMixed, void*);
typedef void (*FFGLLogCallback)(const char* text);
typedef void(FF_CALL* FF_SetLogCallback_FuncPtr)(FFGLLogCallback);

static inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
static inline float BitsToFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
