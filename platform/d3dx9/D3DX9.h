// The part of D3DX 9 that the drawing device calls: the shader compiler of the run-time module
// "d3dx9d" and the objects it hands back. Our shader files hold GLSL text (see the module).
#pragma once

#include "platform/d3d9/D3D9.h"

struct D3DXMACRO;
class ID3DXInclude;

// Bytes of compiled code or of the compiler's messages (a zero-terminated text).
class ID3DXBuffer : public IUnknown
{
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

// The shader's constants; ours declares none.
class ID3DXConstantTable : public IUnknown
{
};

// The module's entry, resolved by name: "D3DXCompileShaderFromFileW". The code buffer is what
// IDirect3DDevice9::CreatePixelShader takes; on failure the error buffer, when asked for, holds the
// compiler's text.
using D3DXCompileShaderFromFileWFunction = HRESULT (*)(const wchar_t* _file, const D3DXMACRO* _defines,
                                                       ID3DXInclude* _include, const char* _function,
                                                       const char* _profile, DWORD _flags, ID3DXBuffer** _code,
                                                       ID3DXBuffer** _errors, ID3DXConstantTable** _constants);
