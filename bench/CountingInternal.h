// State shared by the two counting layers (OpenGL calls and allocations).
#pragma once

namespace vyrbench {

// The calling thread's gate (see Gate in Counting.h). Only the thread that
// calls plugMain ever opens it.
extern thread_local int t_gate;

}  // namespace vyrbench
