// The one place the OpenGL declarations come from: GLEW loads every entry
// point beyond OpenGL 1.1 on the host's context.
#pragma once

#include <GL/glew.h>
