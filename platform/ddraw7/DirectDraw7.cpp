// The software DirectDraw object, which also answers as the Direct3D object, and its class
// registration: the class exists for CoCreateInstance as soon as the platform library is loaded.
#include "platform/ddraw7/Objects7.h"

#include <algorithm>
#include <new>

namespace platform::ddraw7 {

namespace {

// Implements the DirectDraw object that sets up the display and creates surfaces, clippers and
// devices. Loading the library registers a creation function for the class; a caller then has to
// use Initialize before the cooperative level, display mode and surface calls work. The window,
// exclusivity and mode live in a Display guarded by its own lock and shared with the surfaces, so
// it can outlive this object. The wrong mode flag, in contrast, is one for the whole process.
std::atomic<bool> g_WrongModePending{false};    // set by tests, cleared by the next Initialize

constexpr DWORD MaxSurfaceSize = 16384;

HRESULT CreateDirectDraw(REFIID _iid, void** _object)
{
    CDirectDraw7* direct_draw = new (std::nothrow) CDirectDraw7;   // deleted by its last Release
    if (!direct_draw)
        return DDERR_OUTOFMEMORY;
    // The object starts with one reference, and QueryInterface adds the caller's. Releasing the
    // first leaves the caller as sole owner, or deletes the object if the interface wasn't known.
    const HRESULT result = direct_draw->QueryInterface(_iid, _object);
    direct_draw->Release();
    return result;
}

struct Registration
{
    Registration() { platform::RegisterComClass(CLSID_DirectDraw7, &CreateDirectDraw); }
};
const Registration g_Registration;

}  // namespace

// Makes TestCooperativeLevel answer DDERR_WRONGMODE on every initialised object until
// ClearWrongMode runs.
void SimulateWrongMode()
{
    g_WrongModePending = true;
}

bool IsWrongModePending()
{
    return g_WrongModePending.load();
}

void ClearWrongMode()
{
    g_WrongModePending = false;
}

CDirectDraw7::CDirectDraw7()
    : m_Display(std::make_shared<Display>())
{
}

CDirectDraw7::~CDirectDraw7()
{
    // Surfaces may keep the Display alive after this object, so the desktop is restored here
    // rather than left to the Display.
    std::lock_guard<std::mutex> lock(m_Display->Lock);
    if (m_Display->ModeSet && m_Display->Window)
        LeaveFullScreen(m_Display->Window);
}

HRESULT CDirectDraw7::QueryInterface(REFIID _iid, void** _object)
{
    if (!_object)
        return E_POINTER;
    *_object = nullptr;
    // The casts matter: the two interfaces sit at different addresses in the object. IUnknown
    // always goes through IDirectDraw7, so equal IUnknown pointers mean the same object.
    if (_iid == IID_IUnknown || _iid == IID_IDirectDraw7)
        *_object = static_cast<IDirectDraw7*>(this);
    else if (_iid == IID_IDirect3D7)
        *_object = static_cast<IDirect3D7*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CDirectDraw7::AddRef()
{
    return ++m_References;
}

ULONG CDirectDraw7::Release()
{
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDirectDraw7::Initialize(GUID*)
{
    // The exchange tests and sets in one step, so of two racing calls one succeeds and the other
    // leaves the wrong mode flag alone.
    if (m_Initialized.exchange(true))
        return DDERR_ALREADYINITIALIZED;
    // A new DirectDraw object starts from the display mode as it is now.
    ClearWrongMode();
    return DD_OK;
}

HRESULT CDirectDraw7::SetCooperativeLevel(HWND _window, DWORD _flags)
{
    if (!m_Initialized)
        return DDERR_NOTINITIALIZED;
    // Exclusive needs both flags; with just one of them the call fails unless DDSCL_NORMAL is
    // there too.
    const bool exclusive = (_flags & (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)) == (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    if (!exclusive && (_flags & DDSCL_NORMAL) == 0)
        return DDERR_INVALIDPARAMS;
    if (exclusive && !_window)
        return DDERR_NOHWND;
    std::lock_guard<std::mutex> lock(m_Display->Lock);
    // Must come before Window is replaced below: the old window is the one that is full screen.
    if (!exclusive && m_Display->ModeSet)
    {
        // Giving up the display restores the desktop.
        LeaveFullScreen(m_Display->Window);
        m_Display->ModeSet = false;
    }
    m_Display->Exclusive = exclusive;
    if (_window)
        m_Display->Window = _window;
    else
        m_Display->Window = nullptr;
    return DD_OK;
}

HRESULT CDirectDraw7::SetDisplayMode(DWORD _width, DWORD _height, DWORD _bits_per_pixel, DWORD, DWORD)
{
    if (!m_Initialized)
        return DDERR_NOTINITIALIZED;
    std::lock_guard<std::mutex> lock(m_Display->Lock);
    if (!m_Display->Exclusive || !m_Display->Window)
        return DDERR_NOEXCLUSIVEMODE;
    if (_bits_per_pixel != 32 || _width == 0 || _height == 0)
        return DDERR_UNSUPPORTEDMODE;
    if (!EnterFullScreen(m_Display->Window, _width, _height))
        return DDERR_UNSUPPORTEDMODE;
    // Recorded only once the switch has worked, so a failure keeps the size that primary surfaces
    // are created with.
    m_Display->ModeSet = true;
    m_Display->ModeWidth = _width;
    m_Display->ModeHeight = _height;
    return DD_OK;
}

HRESULT CDirectDraw7::EnumDisplayModes(DWORD, DDSURFACEDESC2*, void* _context, LPDDENUMMODESCALLBACK2 _callback)
{
    if (!_callback)
        return DDERR_INVALIDPARAMS;
    struct Modes
    {
        std::vector<std::pair<int, int>> Sizes;
    } modes;
    // A lambda without captures converts to the plain function pointer, so the list travels
    // through the context. Gathering the sizes first means the caller's callback runs after the
    // enumeration and can stop early without ForEachDisplayMode knowing.
    ForEachDisplayMode([](int _width, int _height, void* _modes) {
        static_cast<Modes*>(_modes)->Sizes.emplace_back(_width, _height);
    }, &modes);
    for (const auto& size : modes.Sizes)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = DWORD(size.first);
        desc.dwHeight = DWORD(size.second);
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 32;
        desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
        desc.ddpfPixelFormat.dwBBitMask = 0xFF;
        if (_callback(&desc, _context) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT CDirectDraw7::CreateSurface(DDSURFACEDESC2* _desc, IDirectDrawSurface7** _surface, IUnknown* _outer)
{
    if (!_surface)
        return DDERR_INVALIDPARAMS;
    *_surface = nullptr;
    if (!m_Initialized)
        return DDERR_NOTINITIALIZED;
    if (!_desc || _desc->dwSize != sizeof(DDSURFACEDESC2) || (_desc->dwFlags & DDSD_CAPS) == 0 || _outer)
        return DDERR_INVALIDPARAMS;
    const DWORD caps = _desc->ddsCaps.dwCaps;
    DDSURFACEDESC2 desc = *_desc;

    try
    {
        if (caps & DDSCAPS_PRIMARYSURFACE)
        {
            HWND window = nullptr;
            bool exclusive = false;
            uint32_t width = 0, height = 0;
            {
                // Copies the fields out and lets go of the lock before ClientSize is called and
                // surfaces are built.
                std::lock_guard<std::mutex> lock(m_Display->Lock);
                window = m_Display->Window;
                exclusive = m_Display->Exclusive;
                width = m_Display->ModeWidth;
                height = m_Display->ModeHeight;
                if (!m_Display->ModeSet || !exclusive)
                    width = height = 0;
            }
            // Zero means no mode is in force, and the client size is used instead. Exclusive at
            // 800 by 600 gives that size; without a window or a mode the surface is 1 by 1.
            if (width == 0 && window && !ClientSize(window, width, height))
                return DDERR_NOHWND;
            desc.dwWidth = std::max<uint32_t>(width, 1);
            desc.dwHeight = std::max<uint32_t>(height, 1);
            const bool flipping = (caps & DDSCAPS_FLIP) != 0;
            if (flipping && (!exclusive || (desc.dwFlags & DDSD_BACKBUFFERCOUNT) == 0 || desc.dwBackBufferCount == 0))
                return exclusive ? DDERR_INVALIDPARAMS : DDERR_NOEXCLUSIVEMODE;
            auto* primary = new CSurface7(m_Display, desc, false);   // deleted by its last Release
            if (flipping)
            {
                DDSURFACEDESC2 back = desc;
                back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
                // The 3D capability, together with pixels of its own, lets CreateDevice and
                // SetRenderTarget accept the back buffer; they refuse the primary, which has no
                // pixels.
                back.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_COMPLEX | DDSCAPS_FLIP;
                back.dwBackBufferCount = 0;
                try
                {
                    primary->Attach(new CSurface7(m_Display, back, true));
                }
                catch (const std::bad_alloc&)
                {
                    // The caller hasn't been given the primary yet, so it is dropped here and the
                    // caller's pointer stays null.
                    primary->Release();
                    return DDERR_OUTOFMEMORY;
                }
            }
            *_surface = primary;
            return DD_OK;
        }

        if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc.dwWidth == 0 ||
            desc.dwHeight == 0 || desc.dwWidth > MaxSurfaceSize || desc.dwHeight > MaxSurfaceSize)
            return DDERR_INVALIDPARAMS;
        if (desc.dwFlags & DDSD_PIXELFORMAT)
        {
            const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
            // One layout only: red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. A
            // description without a pixel format skips this test and gets 32-bit pixels as well.
            if ((format.dwFlags & DDPF_RGB) == 0 || format.dwRGBBitCount != 32 || format.dwRBitMask != 0xFF0000 ||
                format.dwGBitMask != 0xFF00 || format.dwBBitMask != 0xFF)
                return DDERR_INVALIDPARAMS;
        }
        // A mip map chain halves each level down to 1 by 1, or stops at the asked count.
        uint32_t chain = 1;
        // The longer side decides: 256 by 64 is halved eight times before it reaches 1, which
        // makes nine levels.
        for (uint32_t size = std::max(desc.dwWidth, desc.dwHeight); size > 1; size /= 2)
            ++chain;
        uint32_t levels = 1;
        if ((caps & DDSCAPS_MIPMAP) && (caps & DDSCAPS_COMPLEX))
        {
            levels = (desc.dwFlags & DDSD_MIPMAPCOUNT) ? desc.dwMipMapCount : chain;
            if (levels == 0 || levels > chain)
                return DDERR_INVALIDPARAMS;
        }
        CSurface7* top = nullptr;
        CSurface7* last = nullptr;
        try
        {
            for (uint32_t level = 0; level < levels; ++level)
            {
                DDSURFACEDESC2 level_desc = desc;
                // The shorter side reaches zero first and is held at 1: level 7 of 256 by 64 is 2
                // by 1.
                level_desc.dwWidth = std::max<DWORD>(desc.dwWidth >> level, 1);
                level_desc.dwHeight = std::max<DWORD>(desc.dwHeight >> level, 1);
                if (levels > 1)
                {
                    level_desc.dwFlags |= DDSD_MIPMAPCOUNT;
                    // Counts the levels from this one down: with nine levels the top says 9 and
                    // the last says 1.
                    level_desc.dwMipMapCount = levels - level;
                }
                else
                {
                    level_desc.dwMipMapCount = 0;
                }
                auto* surface = new CSurface7(m_Display, level_desc, true);   // owned by the level above, or the caller
                if (last)
                    last->Attach(surface);
                else
                    top = surface;
                last = surface;
            }
        }
        catch (const std::bad_alloc&)
        {
            // Releasing the top is enough, as each level below is owned by the one above it. The
            // level whose creation threw was never attached.
            if (top)
                top->Release();
            return DDERR_OUTOFMEMORY;
        }
        *_surface = top;
        return DD_OK;
    }
    catch (const std::bad_alloc&)
    {
        return DDERR_OUTOFMEMORY;
    }
}

HRESULT CDirectDraw7::CreateClipper(DWORD, IDirectDrawClipper** _clipper, IUnknown* _outer)
{
    if (!_clipper || _outer)
        return DDERR_INVALIDPARAMS;
    *_clipper = new (std::nothrow) CClipper7;   // deleted by its last Release
    return *_clipper ? DD_OK : DDERR_OUTOFMEMORY;
}

HRESULT CDirectDraw7::TestCooperativeLevel()
{
    if (!m_Initialized)
        return DDERR_NOTINITIALIZED;
    return IsWrongModePending() ? DDERR_WRONGMODE : DD_OK;
}

HRESULT CDirectDraw7::CreateDevice(REFCLSID _type, IDirectDrawSurface7* _target, IDirect3DDevice7** _device)
{
    if (!_device)
        return DDERR_INVALIDPARAMS;
    *_device = nullptr;
    if (!_target || _type != IID_IDirect3DHALDevice)
        return DDERR_INVALIDPARAMS;
    CSurface7* target = static_cast<CSurface7*>(_target);
    // Same test as in SetRenderTarget. The device then takes its own reference, so the caller may
    // release the target.
    if ((target->Caps() & DDSCAPS_3DDEVICE) == 0 || !target->Pixels().Pixels)
        return DDERR_INVALIDPARAMS;
    *_device = new (std::nothrow) CDevice7(target);   // deleted by its last Release
    return *_device ? DD_OK : DDERR_OUTOFMEMORY;
}

}  // namespace platform::ddraw7
