// The plugin's identity record and instance factory, registered once when the
// library is loaded (by a static object in the plugin's own code).
#pragma once

#include <cstdint>

#include "platform/ffgl/FFGLTypes.h"

class CFFGLPlugin;

// Creates one instance; returns FF_SUCCESS and sets *instance, or fails.
typedef uint32_t (*FPCREATEINSTANCEGL)(CFFGLPlugin** instance);

class CFFGLPluginInfo {
public:
    CFFGLPluginInfo(FPCREATEINSTANCEGL createInstance, const char* uniqueId, const char* name,
                    uint32_t apiMajor, uint32_t apiMinor, uint32_t versionMajor, uint32_t versionMinor,
                    uint32_t pluginType, const char* description, const char* about,
                    uint32_t extendedDataSize = 0, const void* extendedDataBlock = nullptr);
    ~CFFGLPluginInfo();

    const PluginInfoStruct* GetPluginInfo() const { return &info_; }
    const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extended_; }
    FPCREATEINSTANCEGL GetFactoryMethod() const { return factory_; }

private:
    CFFGLPluginInfo* previous_;  // registration this one replaced, put back on destruction
    PluginInfoStruct info_;
    PluginExtendedInfoStruct extended_;
    FPCREATEINSTANCEGL factory_;
};

// The registered record (the latest constructed that still exists), or nullptr.
CFFGLPluginInfo* GetRegisteredPluginInfo();
