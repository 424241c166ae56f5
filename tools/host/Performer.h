// A built-in dancer to feed the effect when no footage is given: a keyed
// figure on a fully transparent background, as a VJ would get from a live
// keyer. Deterministic for a given (width, height, seconds).
#pragma once

#include "tools/host/HeadlessHost.h"

namespace vyrhost {

// Premultiplied RGBA8, rows bottom-up. The figure stands about 80% of the frame
// height, centred, dances at about one step per second and sways sideways.
Image RenderPerformer(int width, int height, double seconds);

}  // namespace vyrhost
