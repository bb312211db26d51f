// Compiling one OpenGL shader stage: shared by the Direct3D 9 module and the reference sprite loop.
#pragma once

#include <GL/glcorearb.h>

namespace platform::d3d9 {

// The shader's name, or 0 when the text does not compile (nothing is left behind then). The
// calling thread's context must be current.
GLuint CompileShader(GLenum _kind, const char* _text);

}  // namespace platform::d3d9
