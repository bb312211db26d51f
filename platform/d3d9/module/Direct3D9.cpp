// The Direct3D 9 object of the OpenGL module and the module's entry, "Direct3DCreate9".
#include "platform/d3d9/module/Device9.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace platform::d3d9 {

namespace {

// The display's modes in the order SDL lists them. Every one is a 32-bit mode to the program,
// whatever depth SDL names for it; a display that lists none offers its desktop mode.
std::vector<D3DDISPLAYMODE> ListModes()
{
    std::vector<D3DDISPLAYMODE> modes;
    const int count = SDL_GetNumDisplayModes(0);
    // Entries SDL fails to describe or gives no size are left out, so a position in the result can
    // differ from SDL's index: if the second of three is dropped, SDL's mode 2 becomes mode 1
    // here.
    for (int index = 0; index < count; ++index)
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, index, &mode) == 0 && mode.w > 0 && mode.h > 0)
            modes.push_back({UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), D3DFMT_X8R8G8B8});
    }
    SDL_DisplayMode desktop{};
    // If the desktop mode cannot be read either, the list stays empty: the mode count is then 0
    // and EnumAdapterModes refuses every index.
    if (modes.empty() && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
        modes.push_back({UINT(desktop.w), UINT(desktop.h), UINT(desktop.refresh_rate), D3DFMT_X8R8G8B8});
    return modes;
}

class CDirect3D9 final : public IDirect3D9
{
public:
    ULONG AddRef() override { return ++m_References; }

    ULONG Release() override
    {
        // The result of the atomic decrement is kept in a local, so only the call that reaches 0
        // deletes the object, and the return value needs no member after the delete.
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }

    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(UINT _adapter, DWORD, D3DADAPTER_IDENTIFIER9* _identifier) override
    {
        if (_adapter != 0 || !_identifier)
            return D3DERR_INVALIDCALL;
        std::memset(_identifier, 0, sizeof(*_identifier));
        std::strcpy(_identifier->Driver, "d3d9.so");
        std::strcpy(_identifier->Description, "OpenGL 3.3 core through SDL");
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT _adapter, D3DFORMAT _format) override
    {
        if (_adapter != 0 || _format != D3DFMT_X8R8G8B8)
            return 0;
        return UINT(ListModes().size());
    }

    HRESULT EnumAdapterModes(UINT _adapter, D3DFORMAT _format, UINT _mode, D3DDISPLAYMODE* _out) override
    {
        if (_adapter != 0 || _format != D3DFMT_X8R8G8B8 || !_out)
            return D3DERR_INVALIDCALL;
        // The list is asked of SDL afresh on each call, as in GetAdapterModeCount, so an index
        // fits the earlier count only while the display's modes stay the same.
        const std::vector<D3DDISPLAYMODE> modes = ListModes();
        if (_mode >= modes.size())
            return D3DERR_INVALIDCALL;
        *_out = modes[_mode];
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT _adapter, D3DDEVTYPE _type, D3DFORMAT _display_format,
                            D3DFORMAT _back_buffer_format, BOOL) override
    {
        if (_adapter != 0 || (_type != D3DDEVTYPE_HAL && _type != D3DDEVTYPE_REF))
            return D3DERR_INVALIDCALL;
        // The display format must be X8R8G8B8, but the back buffer may also have alpha.
        if (_display_format != D3DFMT_X8R8G8B8 ||
            (_back_buffer_format != D3DFMT_X8R8G8B8 && _back_buffer_format != D3DFMT_A8R8G8B8))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT _adapter, D3DDEVTYPE _type, D3DCAPS9* _caps) override
    {
        if (_adapter != 0 || !_caps)
            return D3DERR_INVALIDCALL;
        _caps->DeviceType = _type;
        _caps->AdapterOrdinal = 0;
        // Point and linear filters in all three places; OpenGL blends mip levels by its own rules.
        _caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                                   D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
        // The macro packs the version as 0xFFFF0200: major 2 in the second byte, minor 0 in the
        // lowest.
        _caps->PixelShaderVersion = D3DPS_VERSION(2, 0);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT _adapter, D3DDEVTYPE _type, HWND _focus_window, DWORD,
                         D3DPRESENT_PARAMETERS* _parameters, IDirect3DDevice9** _device) override
    {
        // Cleared before the checks, so a refused call leaves the caller a null device.
        if (_device)
            *_device = nullptr;
        if (_adapter != 0 || (_type != D3DDEVTYPE_HAL && _type != D3DDEVTYPE_REF) || !_parameters)
            return D3DERR_INVALIDCALL;
        // The window named in the parameters wins; the focus window serves only when that one is
        // null.
        HWND window = _parameters->hDeviceWindow ? _parameters->hDeviceWindow : _focus_window;
        return CDevice9::Create(window, _parameters, _device);
    }

private:
    // Gives back the video subsystem that Direct3DCreate9 took. SDL counts these, so another
    // living object keeps video running.
    ~CDirect3D9() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    std::atomic<ULONG> m_References{1};
};

}  // namespace

}  // namespace platform::d3d9

extern "C" __attribute__((visibility("default"))) IDirect3D9* Direct3DCreate9(UINT _sdk_version)
{
    // The version is tested first, so a mismatch returns before SDL is touched and leaves no
    // subsystem count to give back.
    if (_sdk_version != D3D_SDK_VERSION || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    return new platform::d3d9::CDirect3D9;      // deleted by its last Release
}
