#pragma once
// The GL headers the renderer compiles against. The desktop reaches OpenGL 3.3
// core (or GLES 3.0) through libepoxy's loader; the browser's WebGL 2 is
// OpenGL ES 3.0 and needs no loader.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
