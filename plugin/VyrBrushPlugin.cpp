// The plugin's identity and instance factory, registered when the library loads.
#include <new>

#include "effects/brush/IMAG_Brush.h"
#include "platform/ffgl/PluginInfo.h"

namespace {

uint32_t CreateBrush(CFFGLPlugin** instance) {
    if (!instance) return FF_FAIL;
    *instance = new (std::nothrow) IMAG_Brush();
    return *instance ? FF_SUCCESS : FF_FAIL;
}

CFFGLPluginInfo g_info(CreateBrush, "VL06", "Vyr Brush", 2, 1, 1, 0, FF_EFFECT, "", "");

}  // namespace
