// The drawing device over DirectDraw 7 and Direct3D 7, created through COM; used where
// "d3d9.dll" cannot be loaded. It has no pixel shaders.
#pragma once

#include "framework/graphics/dx/DX.h"

#include <memory>

class IDirectDraw7;
class IDirect3D7;
class IDirect3DDevice7;
class IDirectDrawSurface7;
struct D3DDEVICEDESC7;

namespace oxel::graphics {

class CDX7 final : public CDX
{
public:
    CDX7();
    ~CDX7() override;
    CDX7(const CDX7&) = delete;
    CDX7& operator=(const CDX7&) = delete;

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
    HRESULT SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value) override;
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

private:
    // Drops the objects a reset makes again: the device, the back buffer and the primary surface.
    void ReleaseSurfaces();
    // Replaces the DirectDraw object with a new, initialised one; the old one is released.
    HRESULT CreateDirectDraw(bool _log);

    IDirectDraw7* m_DirectDraw = nullptr;               // one reference
    IDirect3D7* m_Direct3D = nullptr;                   // one reference
    IDirect3DDevice7* m_Device = nullptr;               // one reference
    IDirectDrawSurface7* m_Primary = nullptr;           // one reference
    IDirectDrawSurface7* m_BackBuffer = nullptr;        // one reference; windowed an off-screen surface
    std::unique_ptr<D3DDEVICEDESC7> m_DeviceDesc;       // read at Init
    HWND m_Window = nullptr;                            // of the last Init
    bool m_Fullscreen = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
};

}  // namespace oxel::graphics
