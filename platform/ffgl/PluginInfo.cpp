/*
 * Fills a plugin's identity records once, at construction, and publishes the object through one
 * global pointer. Each record remembers the one it displaced, so destroying the current one puts
 * its predecessor back.
 */
#include "platform/ffgl/PluginInfo.h"

#include <cstring>

namespace {
// Constant-initialised, so it is already null when static constructors in other source files start
// registering.
CFFGLPluginInfo* g_registered = nullptr;

// Copies at most n characters; the fields are fixed-size and not terminated.
void CopyFixed(char* dst, const char* src, size_t n) {
    // With n = 4, "ab" is stored as ab and two zero bytes, while "abcdef" becomes abcd with no
    // terminator.
    std::memset(dst, 0, n);
    if (!src) return;
    size_t len = std::strlen(src);
    std::memcpy(dst, src, len < n ? len : n);
}
}  // namespace

CFFGLPluginInfo::CFFGLPluginInfo(FPCREATEINSTANCEGL createInstance, const char* uniqueId, const char* name,
                                 uint32_t apiMajor, uint32_t apiMinor, uint32_t versionMajor,
                                 uint32_t versionMinor, uint32_t pluginType, const char* description,
                                 const char* about, uint32_t extendedDataSize, const void* extendedDataBlock)
    : previous_(g_registered), factory_(createInstance) {
    info_.APIMajorVersion = apiMajor;
    info_.APIMinorVersion = apiMinor;
    CopyFixed(info_.PluginUniqueID, uniqueId, sizeof info_.PluginUniqueID);
    CopyFixed(info_.PluginName, name, sizeof info_.PluginName);
    info_.PluginType = pluginType;
    extended_.PluginMajorVersion = versionMajor;
    extended_.PluginMinorVersion = versionMinor;
    extended_.Description = description;
    extended_.About = about;
    extended_.FreeFrameExtendedDataSize = extendedDataSize;
    // Kept by pointer, so the block must outlive this record.
    extended_.FreeFrameExtendedDataBlock = const_cast<void*>(extendedDataBlock);
    g_registered = this;
}

CFFGLPluginInfo::~CFFGLPluginInfo() {
    if (g_registered == this) g_registered = previous_;
}

CFFGLPluginInfo* GetRegisteredPluginInfo() { return g_registered; }
