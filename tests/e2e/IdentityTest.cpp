// What a host learns about the plugin before it renders anything.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "support/PluginFixture.h"

namespace {

using vyrtest::PluginTest;

// Sends raw request codes through the fixture's host and compares the answers with fixed values.
// callU passes a number and callP a pointer; the reply is then read as UIntValue or PointerValue,
// whichever the request answers with. Most checks need no instance, and the tests that create one
// release it before they end. The last test leaves the host aside and reads the built library's
// symbol table.
TEST_F(PluginTest, IdentityRecord) {
    auto* info = static_cast<const PluginInfoStruct*>(host().callU(FF_GET_INFO, 0).PointerValue);
    // ASSERT leaves the test at once, which matters because the following lines dereference the
    // record.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    // The ID is read as exactly four characters, so the check does not depend on a terminator
    // after them.
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "VL06");
    // Nine characters and seven NULs fill the 16 bytes. memcmp compares the padding too, so stray
    // bytes after the name fail here, where a string compare would stop at the first NUL.
    const char name[16] = {'V', 'y', 'r', ' ', 'B', 'r', 'u', 's', 'h', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(info->PluginName, name, 16), 0) << "name padded with NUL bytes";
    EXPECT_EQ(info->PluginType, FF_EFFECT);

    auto* ext = static_cast<const PluginExtendedInfoStruct*>(host().callU(FF_GET_EXTENDED_INFO, 0).PointerValue);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->PluginMajorVersion, 1u);
    EXPECT_EQ(ext->PluginMinorVersion, 0u);
    ASSERT_NE(ext->Description, nullptr);
    ASSERT_NE(ext->About, nullptr);
    EXPECT_STREQ(ext->Description, "");
    EXPECT_STREQ(ext->About, "");
    EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);
}

TEST_F(PluginTest, CapabilitiesAndUnsupportedCodes) {
    struct Cap {
        uint32_t cap, answer;
    };
    // A capability that is not offered answers 0, not FF_FAIL, and so do the numbers 0 and 99.
    for (Cap c : {Cap{5, 1}, Cap{10, 1}, Cap{11, 1}, Cap{16, 0}, Cap{0, 0}, Cap{99, 0}})
        EXPECT_EQ(host().callU(FF_GET_PLUGIN_CAPS, c.cap).UIntValue, c.answer) << "capability " << c.cap;

    // The list ends at the largest 32-bit value, so a code far outside the handled range must also
    // come back as a plain failure.
    for (uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 52u, 53u, 100u, 0xFFFFFFFFu})
        EXPECT_EQ(host().callU(code, 0).UIntValue, FF_FAIL) << "code " << code;

    // These requests have nothing to report but are not failures: the answer is null or a count of
    // 0. FF_FAIL in a count would read as 4294967295 entries.
    EXPECT_EQ(host().callU(FF_GET_PLUGIN_SHORT_NAME, 0).PointerValue, nullptr);
    EXPECT_EQ(host().callU(FF_GET_PARAMETER_USAGE, 0).UIntValue, 0u);
    EXPECT_EQ(host().callU(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, 0).UIntValue, 0u);
    EXPECT_EQ(host().callU(FF_GET_NUM_ELEMENT_SEPARATORS, 0).UIntValue, 0u);
    // The size starts at 64 x 64 so that the zeros checked below can only come from the plugin,
    // which must write them even though the request fails.
    GetThumbnailStruct thumb{64, 64, nullptr};
    EXPECT_EQ(host().callP(FF_GET_THUMBNAIL, &thumb).UIntValue, FF_FAIL);
    EXPECT_EQ(thumb.width, 0u);
    EXPECT_EQ(thumb.height, 0u);
}

TEST_F(PluginTest, NullRecordsAndNullInstancesFailCleanly) {
    // Requests that need a record fail on a null pointer instead of reading it.
    for (uint32_t code : {FF_INSTANTIATE_GL, FF_GET_RANGE, FF_GET_PARAMETER_ELEMENT_VALUE, FF_GET_PARAMETER_GROUP,
                          FF_GET_PARAMETER_DISPLAY_NAME})
        EXPECT_EQ(host().callP(code, nullptr).UIntValue, FF_FAIL) << "code " << code;
    // This request answers with a pointer, so its failure is null rather than FF_FAIL.
    EXPECT_EQ(host().callP(FF_GET_PARAMETER_ELEMENT_NAME, nullptr).PointerValue, nullptr);

    // Requests that need an instance fail without one.
    for (uint32_t code : {FF_SET_PARAMETER, FF_GET_PARAMETER, FF_GET_INPUT_STATUS, FF_PROCESS_OPENGL,
                          FF_DEINSTANTIATE_GL, FF_SET_TIME, FF_CONNECT, FF_DISCONNECT, FF_RESIZE,
                          FF_SET_PARAMETER_ELEMENT_VALUE, FF_SET_BEATINFO, FF_SET_HOSTINFO, FF_SET_SAMPLERATE,
                          FF_GET_PARAMETER_EVENTS, FF_ENABLE_PLUGIN_CAP})
        EXPECT_EQ(host().callU(code, 0, nullptr).UIntValue, FF_FAIL) << "code " << code;
    EXPECT_EQ(host().callU(FF_GET_PARAMETER_DISPLAY, 0, nullptr).PointerValue, nullptr);

    // With an instance, a null record still fails.
    void* instance = host().instantiate(160, 90);
    ASSERT_NE(instance, nullptr);
    // Shorter than the list above because some of those requests take a number, for which 0 is a
    // valid argument: FF_CONNECT with 0 succeeds on an instance.
    for (uint32_t code : {FF_SET_PARAMETER, FF_PROCESS_OPENGL, FF_SET_TIME, FF_RESIZE, FF_SET_PARAMETER_ELEMENT_VALUE,
                          FF_SET_BEATINFO, FF_SET_HOSTINFO, FF_GET_PARAMETER_EVENTS})
        EXPECT_EQ(host().callP(code, nullptr, instance).UIntValue, FF_FAIL) << "code " << code;

    // A frame record without a usable input fails without drawing.
    ProcessOpenGLStruct noInputs{0, nullptr, 0};
    EXPECT_EQ(host().callP(FF_PROCESS_OPENGL, &noInputs, instance).UIntValue, FF_FAIL);
    FFGLTextureStruct* nullInput = nullptr;
    // The count and the array pointer both look valid here; only the entry itself is null, so it
    // has to be checked before it is read.
    ProcessOpenGLStruct nullEntry{1, &nullInput, 0};
    EXPECT_EQ(host().callP(FF_PROCESS_OPENGL, &nullEntry, instance).UIntValue, FF_FAIL);
    EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
}

TEST_F(PluginTest, InputStatusAndHostRequestsOnAnInstance) {
    void* instance = host().instantiate(160, 90);
    ASSERT_NE(instance, nullptr);
    // Input 0 reports 1; index 1 is the first one past the single input and fails.
    EXPECT_EQ(host().callU(FF_GET_INPUT_STATUS, 0, instance).UIntValue, 1u);
    EXPECT_EQ(host().callU(FF_GET_INPUT_STATUS, 1, instance).UIntValue, FF_FAIL);
    EXPECT_EQ(host().callU(FF_CONNECT, 0, instance).UIntValue, FF_SUCCESS);
    EXPECT_EQ(host().callU(FF_DISCONNECT, 0, instance).UIntValue, FF_SUCCESS);
    EXPECT_EQ(host().callU(FF_SET_SAMPLERATE, 48000, instance).UIntValue, FF_SUCCESS);
    SetHostinfoStruct hostInfo{"Test Host", "1.0"};
    EXPECT_EQ(host().callP(FF_SET_HOSTINFO, &hostInfo, instance).UIntValue, FF_SUCCESS);
    // The instance is valid here, so this failure is the answer to the request itself, unlike the
    // one for a null instance.
    EXPECT_EQ(host().callU(FF_ENABLE_PLUGIN_CAP, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, instance).UIntValue, FF_FAIL);

    GetParamEventsStruct events{0, nullptr};
    EXPECT_EQ(host().callP(FF_GET_PARAMETER_EVENTS, &events, instance).UIntValue, FF_SUCCESS);
    EXPECT_EQ(events.numEvents, 0u) << "display names are set without notifying the host";
    EXPECT_EQ(host().deinstantiate(instance), FF_SUCCESS);
}

#if !defined(_WIN32)
// The Windows DLL's export table is read on the build machine instead
// (cmake/CheckWindowsDll.cmake): there is no nm to run under Wine.
TEST_F(PluginTest, OnlyTheTwoEntryPointsAreExported) {
    // -D lists the dynamic symbols and --defined-only drops the ones the library merely imports.
    // The quotes keep a path with spaces in one piece.
    std::string cmd = "nm -D --defined-only '" + vyrhost::DefaultPluginPath() + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        // Each buffer is one byte larger than its width in the sscanf format, which leaves room
        // for the terminator. Change the two together.
        char addr[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) symbols.insert(name);
    }
    // popen succeeds as soon as the shell starts, so a missing or failing nm shows up only in the
    // exit status returned here.
    ASSERT_EQ(pclose(pipe), 0) << cmd;
    EXPECT_EQ(symbols, (std::set<std::string>{"SetLogCallback", "plugMain"}));
}
#endif

}  // namespace
