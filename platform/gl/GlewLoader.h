#pragma once

namespace vyr::gl {

// Loads the OpenGL entry points once per process on the current context. The
// first attempt's outcome is remembered: after a failure every later call
// fails too, so a broken driver cannot half-work for some instances.
bool InitGlewOnce();

// One attempt without the memory, for tools that manage their own contexts.
bool InitGlew();

}  // namespace vyr::gl
