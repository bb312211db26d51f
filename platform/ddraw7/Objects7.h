// The software DirectDraw's objects: memory surfaces, the clipper, the DirectDraw object that is
// also the Direct3D object, and the device that draws with the rasteriser.
#pragma once

#include "platform/ddraw7/DDraw7.h"
#include "platform/ddraw7/Rasterizer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::ddraw7 {

// The screen as DirectDraw objects see it: the window the cooperative level or a clipper named,
// and whether the program owns the display.
struct Display
{
    std::mutex Lock;                            // guards the fields; surfaces come from any thread
    HWND Window = nullptr;
    HWND ClipperWindow = nullptr;
    bool Exclusive = false;
    bool ModeSet = false;                       // full screen at a mode of SetDisplayMode
    uint32_t ModeWidth = 0;
    uint32_t ModeHeight = 0;

    HWND PresentWindow();
};

class CSurface7 final : public IDirectDrawSurface7
{
public:
    // A memory surface of 32-bit pixels; the primary surface has none and shows others.
    CSurface7(std::shared_ptr<Display> _display, const DDSURFACEDESC2& _desc, bool _memory);

    HRESULT QueryInterface(REFIID _iid, void** _object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetAttachedSurface(DDSCAPS2* _caps, IDirectDrawSurface7** _surface) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* _desc) override;
    HRESULT Lock(RECT* _rect, DDSURFACEDESC2* _desc, DWORD _flags, HANDLE _event) override;
    HRESULT Unlock(RECT* _rect) override;
    HRESULT Blt(RECT* _dest_rect, IDirectDrawSurface7* _source, RECT* _source_rect, DWORD _flags,
                void* _fx) override;
    HRESULT Flip(IDirectDrawSurface7* _target, DWORD _flags) override;
    HRESULT GetDC(HDC__** _dc) override;
    HRESULT ReleaseDC(HDC__* _dc) override;
    HRESULT SetClipper(IDirectDrawClipper* _clipper) override;

    // The next surface of the chain; the surface holds one reference to it.
    void Attach(CSurface7* _next);
    Image Pixels();                             // empty for the primary surface
    DWORD Caps() const { return m_Desc.ddsCaps.dwCaps; }

private:
    ~CSurface7() override;

    std::atomic<ULONG> m_References{1};
    std::shared_ptr<Display> m_Display;
    DDSURFACEDESC2 m_Desc{};
    std::vector<uint32_t> m_Memory;             // rows top to bottom, no padding
    CSurface7* m_Attached = nullptr;            // one reference
    std::atomic<int> m_Locks{0};
};

class CClipper7 final : public IDirectDrawClipper
{
public:
    HRESULT QueryInterface(REFIID _iid, void** _object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetHWnd(DWORD _flags, HWND _window) override;
    HWND Window() const { return m_Window; }

private:
    ~CClipper7() override = default;
    std::atomic<ULONG> m_References{1};
    HWND m_Window = nullptr;
};

class CDevice7 final : public IDirect3DDevice7
{
public:
    explicit CDevice7(CSurface7* _target);       // takes a reference of its own

    HRESULT QueryInterface(REFIID _iid, void** _object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetCaps(D3DDEVICEDESC7* _desc) override;
    HRESULT SetRenderTarget(IDirectDrawSurface7* _surface, DWORD _flags) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD _count, const void* _rects, DWORD _flags, DWORD _color, float _z, DWORD _stencil) override;
    HRESULT SetRenderState(DWORD _state, DWORD _value) override;
    HRESULT SetTextureStageState(DWORD _stage, DWORD _type, DWORD _value) override;
    HRESULT SetTexture(DWORD _stage, IDirectDrawSurface7* _texture) override;
    HRESULT DrawPrimitive(DWORD _type, DWORD _format, const void* _vertices, DWORD _count, DWORD _flags) override;

private:
    ~CDevice7() override;
    RasterState MakeState(Image& _texture_image);

    static constexpr DWORD StageCount = 8;
    static constexpr DWORD StageStateCount = 32;
    static constexpr DWORD RenderStateCount = 256;

    std::atomic<ULONG> m_References{1};
    CSurface7* m_Target = nullptr;              // one reference
    CSurface7* m_Textures[StageCount] = {};     // one reference each
    DWORD m_RenderStates[RenderStateCount] = {};
    DWORD m_StageStates[StageCount][StageStateCount] = {};
    bool m_InScene = false;
};

class CDirectDraw7 final : public IDirectDraw7, public IDirect3D7
{
public:
    CDirectDraw7();

    HRESULT QueryInterface(REFIID _iid, void** _object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Initialize(GUID* _driver) override;
    HRESULT SetCooperativeLevel(HWND _window, DWORD _flags) override;
    HRESULT SetDisplayMode(DWORD _width, DWORD _height, DWORD _bits_per_pixel, DWORD _refresh_rate,
                           DWORD _flags) override;
    HRESULT EnumDisplayModes(DWORD _flags, DDSURFACEDESC2* _filter, void* _context,
                             LPDDENUMMODESCALLBACK2 _callback) override;
    HRESULT CreateSurface(DDSURFACEDESC2* _desc, IDirectDrawSurface7** _surface, IUnknown* _outer) override;
    HRESULT CreateClipper(DWORD _flags, IDirectDrawClipper** _clipper, IUnknown* _outer) override;
    HRESULT TestCooperativeLevel() override;
    HRESULT CreateDevice(REFCLSID _type, IDirectDrawSurface7* _target, IDirect3DDevice7** _device) override;

private:
    ~CDirectDraw7();

    std::atomic<ULONG> m_References{1};
    std::atomic<bool> m_Initialized{false};
    std::shared_ptr<Display> m_Display;
};

// Presenting, on the main thread: shows the pixels in the window's client area at the given
// client position, scaled to the given size. False when SDL cannot show them.
bool PresentPixels(HWND _window, const Image& _pixels, const RECT& _client_rect);
bool EnterFullScreen(HWND _window, uint32_t _width, uint32_t _height);
void LeaveFullScreen(HWND _window);
// The window's client size; false without a window.
bool ClientSize(HWND _window, uint32_t& _width, uint32_t& _height);
// Calls _mode for each display mode with a size.
void ForEachDisplayMode(void (*_mode)(int _width, int _height, void* _context), void* _context);

bool IsWrongModePending();
void ClearWrongMode();

}  // namespace platform::ddraw7
