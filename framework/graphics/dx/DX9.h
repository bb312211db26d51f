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

    bool IsInitialized() override;
    int GetVersion() override;
    misc::Vector<int> GetPixelShaderVersion() override;
    bool Init(HWND _window, uint32_t _width, uint32_t _height, bool _fullscreen, bool _reset) override;
    void Release(bool _reset) override;
    DXDevice* GetDevice() override;
    uint32_t GetTextureFilterCaps() override;
    void EnumResolutions(ResolutionsT& _resolutions) override;
    HRESULT TestCooperativeLevel() override;
    HRESULT CreateTexture(uint32_t _width, uint32_t _height, bool _render_target, uint32_t _levels,
                          DXTexture** _texture) override;
    HRESULT SetRenderTarget(DXTexture* _texture) override;
    DXSurface* GetBackBuffer() override;
    bool BeginScene() override;
    bool EndScene() override;
    void SetDefaultRenderStates() override;
    void GetDefaultStageStates(uint32_t* _states) override;
    bool IsStageStateSupported(uint32_t _id) override;
    void SetRenderState(uint32_t _state, uint32_t _value) override;
    HRESULT SetTextureStageState(uint32_t _stage, uint32_t _s, uint32_t _value) override;
    void SetTexture(uint32_t _stage, DXTexture* _texture) override;
    void Clear(uint32_t _color) override;
    HRESULT DrawPrimitiveUP(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format,
                            uint32_t _stride) override;
    HRESULT CompileShaderFromFile(const std::wstring& _file, const char* _entry, const char* _profile,
                                  ID3DXBuffer** _code, ID3DXBuffer** _errors,
                                  ID3DXConstantTable** _constants) override;
    void SetPixelShader(DXPixelShader _shader) override;
    void ReleaseTexture(DXTexture* _texture) override;
    uint32_t GetLevelCount(DXTexture* _texture) override;
    void GetSurfaceLevels(DXTexture* _texture, DXSurface** _surfaces, uint32_t* _count) override;
    void LockTexture(DXTexture* _texture, void** _bits, uint32_t* _width, uint32_t* _height,
                     int32_t* _pitch) override;
    void UnlockTexture(DXTexture* _texture) override;
    void ReleaseSurface(DXSurface* _surface) override;
    void LockSurface(DXSurface* _surface, void** _bits, uint32_t* _width, uint32_t* _height,
                     int32_t* _pitch) override;
    void UnlockSurface(DXSurface* _surface) override;
    HRESULT GetDC(DXSurface* _surface, HDC__** _dc) override;
    HRESULT ReleaseDC(DXSurface* _surface, HDC__* _dc) override;
    HRESULT GetSurfaceLevel(DXTexture* _texture, uint32_t _level, DXSurface** _surface) override;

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
