// The request dispatch behind the exported plugMain.
#pragma once

#include "platform/ffgl/FFGLTypes.h"

FFMixed DispatchHostRequest(uint32_t code, FFMixed input, void* instance);

// The host's log function: stored, never called (nothing of this plugin is
// meant for the host's log).
void StoreHostLogCallback(FFGLLogCallback callback);
FFGLLogCallback GetHostLogCallback();
