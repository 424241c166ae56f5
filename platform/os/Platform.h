// The few operating-system services the plugin needs, behind one small
// interface so that each platform supplies its own (Linux here, Windows later).
#pragma once

#include <string>

namespace vyr::os {

// Handle of the OpenGL rendering context current on this thread (WGL on
// Windows; EGL, else GLX, on Linux), or nullptr when none is current. Used as
// the key under which GL objects may be shared between plugin instances.
void* CurrentGlContext();

// Writes text to the debugger's output (OutputDebugStringA on Windows; Linux
// has no equivalent, so there it goes nowhere).
void DebugOutput(const char* text);

// True when the environment variable exists, whatever its value (also empty).
bool HasEnv(const char* name);

}  // namespace vyr::os
