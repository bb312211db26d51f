// The process's drawing device and the choice of its implementation.
#include "framework/graphics/dx/DX.h"

#include "framework/graphics/dx/DX7.h"
#include "framework/graphics/dx/DX9.h"
#include "platform/win32/Com.h"
#include "platform/win32/Library.h"

namespace oxel::graphics {

// Creates and destroys the one drawing device behind g_DX and supplies the defaults its
// implementations share. CreateDX and DestroyDX do nothing when there is respectively already or
// no longer a device, which keeps the COM initialisation and its release paired.
CDX* g_DX = nullptr;

void CreateDX()
{
    if (g_DX)
        return;
    CoInitialize(nullptr);
    // Only a failed load of the library leads to the version 7 device; whether the chosen device
    // can initialise is not tried here.
    if (HMODULE module = LoadLibraryW(L"d3d9.dll"))
        g_DX = new CDX9(module);                // deleted by DestroyDX; owns the module
    if (!g_DX)
        g_DX = new CDX7;                        // deleted by DestroyDX
}

void DestroyDX()
{
    if (!g_DX)
        return;
    // The device goes before CoUninitialize, so its destructor still runs with COM initialised.
    delete g_DX;
    // Cleared, so that a later CreateDX makes a new device instead of keeping a dead pointer.
    g_DX = nullptr;
    CoUninitialize();
}

void CDX::GetDefaultStageStates(uint32_t* _states)
{
    if (!_states)
        return;
    // The array is indexed by state id, so it must reach at least StageMipFilter, 18. Entries not
    // set here, such as StageTexCoordIndex, keep the caller's values.
    _states[StageColorOp] = 4;                  // modulate
    _states[StageColorArg1] = 2;                // texture
    _states[StageColorArg2] = 1;                // diffuse
    _states[StageAlphaOp] = 4;
    _states[StageAlphaArg1] = 2;
    _states[StageAlphaArg2] = 1;
    _states[StageAddressU] = 3;                 // clamp
    _states[StageAddressV] = 3;
    _states[StageMagFilter] = 2;                // linear
    _states[StageMinFilter] = 2;
    _states[StageMipFilter] = 1;
}

bool CDX::IsStageStateSupported(uint32_t _id)
{
    switch (_id)
    {
    case StageColorOp:
    case StageColorArg1:
    case StageColorArg2:
    case StageAlphaOp:
    case StageAlphaArg1:
    case StageAlphaArg2:
    case StageTexCoordIndex:
    case StageAddressU:
    case StageAddressV:
    case StageMagFilter:
    case StageMinFilter:
    case StageMipFilter:
        return true;
    default:
        return false;
    }
}

void CDX::ApplyDefaultRenderStates(bool _texture_perspective)
{
    SetRenderState(RenderStateAlphaBlendEnable, 1);
    // Ordinary transparency: a source alpha of 0.25 gives a quarter of the new colour plus three
    // quarters of what is already there.
    SetRenderState(RenderStateSrcBlend, BlendFactorSrcAlpha);
    SetRenderState(RenderStateDestBlend, BlendFactorInvSrcAlpha);
    SetRenderState(RenderStateLighting, 0);
    SetRenderState(RenderStateSpecularEnable, 0);
    SetRenderState(RenderStateZWriteEnable, 0);
    SetRenderState(RenderStateZEnable, 0);
    SetRenderState(RenderStateCullMode, 1);
    SetRenderState(RenderStateClipping, 0);
    if (_texture_perspective)
        SetRenderState(RenderStateTexturePerspective, 0);
    SetRenderState(RenderStateDitherEnable, 0);
}

bool AddResolution(ResolutionsT& _resolutions, uint32_t _width, uint32_t _height, uint32_t _bits_per_pixel)
{
    // 1024 by 768 at 32 bits is added, 768 by 1024 is not; a square mode passes. The list is not
    // searched for duplicates.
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
