#pragma once
// The desktop renderer reaches GL through libepoxy; on the web the same code
// runs on WebGL 2, which is OpenGL ES 3.0 and needs no function loader.
#include <GLES3/gl3.h>
