// The process's drawing device and the choice of its implementation.
#include "framework/graphics/dx/DX.h"

#include "framework/graphics/dx/DX9.h"
#include "platform/win32/Com.h"
#include "platform/win32/Library.h"

namespace oxel::graphics {

CDX* g_DX = nullptr;

void CreateDX()
{
    if (g_DX)
        return;
    CoInitialize(nullptr);
    if (HMODULE module = LoadLibraryW(L"d3d9.dll"))
        g_DX = new CDX9(module);                // deleted by DestroyDX; owns the module
    // No other implementation exists yet: without "d3d9.dll" there is no device.
    if (!g_DX)
        CoUninitialize();
}

void DestroyDX()
{
    if (!g_DX)
        return;
    delete g_DX;
    // Cleared, so that a later CreateDX makes a new device instead of keeping a dead pointer.
    g_DX = nullptr;
    CoUninitialize();
}

bool AddResolution(ResolutionsT& _resolutions, uint32_t _width, uint32_t _height, uint32_t _bits_per_pixel)
{
    if (_bits_per_pixel != 32 || _width < _height)
        return false;
    Resolution resolution;
    resolution.Width = _width;
    resolution.Height = _height;
    resolution.Bpp32 = true;
    _resolutions.push_back(resolution);
    return true;
}

}  // namespace oxel::graphics
