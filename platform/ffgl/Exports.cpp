// The only two symbols the library exports.
#include "platform/ffgl/Dispatch.h"

FF_EXPORT FFMixed FF_CALL plugMain(uint32_t code, FFMixed input, void* instance) {
    return DispatchHostRequest(code, input, instance);
}

FF_EXPORT void FF_CALL SetLogCallback(FFGLLogCallback log) { StoreHostLogCallback(log); }
