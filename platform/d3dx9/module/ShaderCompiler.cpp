// The run-time module "d3dx9d": "compiles" a pixel shader file. Our shader files hold GLSL
// fragment shaders (version 330 core) written for the OpenGL device: they read the inputs
// v_Diffuse (vec4) and v_TexCoord (vec2), sample stage 0 as s0 and write one vec4. The entry
// function is named as the caller asks ("ps_main"); the code handed back is the GLSL text that
// IDirect3DDevice9::CreatePixelShader takes.
#include "platform/d3dx9/D3DX9.h"

#include "platform/win32/Path.h"

#include <SDL2/SDL.h>
#include <GL/glcorearb.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CBuffer final : public ID3DXBuffer
{
public:
    explicit CBuffer(const std::string& _text) : m_Bytes(_text.begin(), _text.end()) { m_Bytes.push_back('\0'); }

    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override
    {
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }
    void* GetBufferPointer() override { return m_Bytes.data(); }
    DWORD GetBufferSize() override { return DWORD(m_Bytes.size()); }

private:
    ~CBuffer() override = default;
    std::atomic<ULONG> m_References{1};
    std::vector<char> m_Bytes;                  // zero-terminated text
};

class CConstantTable final : public ID3DXConstantTable
{
public:
    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override
    {
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~CConstantTable() override = default;
    std::atomic<ULONG> m_References{1};
};

bool IsIdentifier(const char* _name)
{
    if (!_name || !*_name || std::isdigit(static_cast<unsigned char>(*_name)))
        return false;
    for (const char* c = _name; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_')
            return false;
    return true;
}

HRESULT Fail(ID3DXBuffer** _errors, const std::string& _message)
{
    if (_errors)
        *_errors = new CBuffer(_message);       // released by the caller
    return E_FAIL;
}

// The text with the entry function renamed to GLSL's main, after the version line.
std::string Prepare(const std::string& _text, const std::string& _entry)
{
    std::string head;
    std::string body = _text;
    int first_line = 1;
    if (body.compare(0, 8, "#version") == 0)
    {
        const size_t end = body.find('\n');
        head = body.substr(0, end == std::string::npos ? body.size() : end) + "\n";
        body = end == std::string::npos ? std::string() : body.substr(end + 1);
        first_line = 2;
    }
    else
    {
        head = "#version 330 core\n";
    }
    if (_entry != "main")
        head += "#define " + _entry + " main\n";
    // The line numbers of the compiler's messages stay those of the file.
    return head + "#line " + std::to_string(first_line) + "\n" + body;
}

// The compiler's verdict where an OpenGL context is current on this thread; empty when the text
// compiles or no context exists to ask (the device's CreatePixelShader compiles it again).
std::string CompileErrors(const std::string& _text)
{
    if (!SDL_GL_GetCurrentContext())
        return std::string();
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    const char* text = _text.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    std::string log;
    if (!ok)
    {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        log.assign(size_t(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        if (log.empty())
            log = "the shader does not compile";
    }
    glDeleteShader(shader);
    return log;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT D3DXCompileShaderFromFileW(
    const wchar_t* _file, const D3DXMACRO*, ID3DXInclude*, const char* _function, const char* _profile, DWORD,
    ID3DXBuffer** _code, ID3DXBuffer** _errors, ID3DXConstantTable** _constants)
{
    if (_code)
        *_code = nullptr;
    if (_errors)
        *_errors = nullptr;
    if (_constants)
        *_constants = nullptr;
    if (!_file || !_code)
        return D3DERR_INVALIDCALL;
    if (!IsIdentifier(_function))
        return Fail(_errors, "invalid entry function name");
    if (!_profile || std::strncmp(_profile, "ps_", 3) != 0)
        return Fail(_errors, std::string("unsupported profile: ") + (_profile ? _profile : ""));

    // Paths come as the program writes them, with backslashes.
    const std::string path = platform::ToOsPath(std::wstring(_file));
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Fail(_errors, path + ": cannot open the file");
    std::ostringstream content;
    content << file.rdbuf();

    const std::string text = Prepare(content.str(), _function);
    const std::string errors = CompileErrors(text);
    if (!errors.empty())
        return Fail(_errors, path + ": " + errors);
    *_code = new CBuffer(text);                 // released by the caller
    if (_constants)
        *_constants = new CConstantTable;       // released by the caller
    return D3D_OK;
}
