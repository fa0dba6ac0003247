#pragma once
// The OpenGL entry points, linked from libOpenGL (glvnd), which dispatches to whatever
// context is current: the EGL headless one or a window host's. Only the device layer
// includes this.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
