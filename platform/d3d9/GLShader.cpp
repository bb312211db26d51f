// Compiling one OpenGL shader stage.
#include "platform/d3d9/GLShader.h"

namespace platform::d3d9 {

// Compiles one stage in the current context and reads the compile status back, deleting a failed
// shader so that callers only test for zero.
GLuint CompileShader(GLenum _kind, const char* _text)
{
    const GLuint shader = glCreateShader(_kind);
    glShaderSource(shader, 1, &_text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace platform::d3d9
