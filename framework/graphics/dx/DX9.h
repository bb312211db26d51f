// The drawing device over Direct3D 9, loaded at run time from "d3d9.dll", with the shader
// compiler of D3DX 9 from "d3dx9d.dll" when that loads.
#pragma once

#include "framework/graphics/dx/DX.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DX9.h"
#include "platform/win32/Library.h"

namespace oxel::graphics {

class CDX9 final : public CDX
{
public:
    explicit CDX9(HMODULE _module);             // takes the loaded "d3d9.dll"
    ~CDX9() override;
    CDX9(const CDX9&) = delete;
    CDX9& operator=(const CDX9&) = delete;

    OXEL_DX_DEVICE_OPERATIONS;
    HRESULT GetSurfaceLevel(DXTexture* _texture, uint32_t _level, DXSurface** _surface) override;
    HRESULT CopyBackBufferRect(DXTexture* _target, const RECT& _rect) override;

private:
    IDirect3D9* m_Direct3D = nullptr;                   // one reference
    IDirect3DDevice9* m_Direct3DDevice = nullptr;       // one reference
    IDirect3DSurface9* m_BackBuffer = nullptr;          // render target 0 as Init left it; one reference
    D3DCAPS9 m_Caps{};                                  // adapter 0, hardware type, read at Init
    HMODULE m_Module = nullptr;                         // "d3d9.dll", freed by the destructor
    HMODULE m_D3DXModule = nullptr;                     // "d3dx9d.dll"; null when it does not load
    Direct3DCreate9Function m_Direct3DCreate9 = nullptr;
    D3DXCompileShaderFromFileWFunction m_D3DXCompileShaderFromFileW = nullptr;
};

}  // namespace oxel::graphics
