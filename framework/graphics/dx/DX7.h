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

    OXEL_DX_DEVICE_OPERATIONS;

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
