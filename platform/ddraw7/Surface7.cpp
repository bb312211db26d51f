// Memory surfaces and the clipper of the software DirectDraw.
#include "platform/ddraw7/Objects7.h"

#include "platform/win32/Window.h"

#include <algorithm>

namespace platform::ddraw7 {

// Implements the software DirectDraw's surfaces, which are 32-bit ARGB pixels in memory, and a
// primary surface that stands for the screen. Callers reach the pixels through Lock and Unlock or
// copy them with Blt; a Blt onto the primary surface and a Flip pass them to PresentPixels. The
// window for that comes from the display: the clipper's if SetClipper has set one, else the
// display's own, read under the display's mutex. Surfaces and clippers are reference counted and
// delete themselves at zero.
HWND Display::PresentWindow()
{
    std::lock_guard<std::mutex> lock(Lock);
    return ClipperWindow ? ClipperWindow : Window;
}

CSurface7::CSurface7(std::shared_ptr<Display> _display, const DDSURFACEDESC2& _desc, bool _memory)
    : m_Display(std::move(_display))
    , m_Desc(_desc)
{
    // The caller's fields stay as described; the pitch and pixel format are the surface's own.
    m_Desc.dwSize = sizeof(DDSURFACEDESC2);
    // In bytes, unlike Image::Pitch, which counts pixels: a width of 640 gives 2560 here and 640
    // there.
    m_Desc.lPitch = LONG(m_Desc.dwWidth * 4);
    m_Desc.lpSurface = nullptr;
    DDPIXELFORMAT& format = m_Desc.ddpfPixelFormat;
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    format.dwRGBBitCount = 32;
    format.dwRBitMask = 0xFF0000;
    format.dwGBitMask = 0xFF00;
    format.dwBBitMask = 0xFF;
    format.dwRGBAlphaBitMask = 0xFF000000;
    // Widened before multiplying, so the product is not cut to 32 bits. The pixels start as 0,
    // transparent black. Without memory, Pixels returns an empty image and Lock refuses.
    if (_memory)
        m_Memory.assign(size_t(m_Desc.dwWidth) * m_Desc.dwHeight, 0);   // may throw bad_alloc: the creator answers
}

CSurface7::~CSurface7()
{
    if (m_Attached)
        m_Attached->Release();
}

HRESULT CSurface7::QueryInterface(REFIID _iid, void** _object)
{
    return IUnknown::QueryInterface(_iid, _object);
}

ULONG CSurface7::AddRef()
{
    return ++m_References;
}

ULONG CSurface7::Release()
{
    // Kept in a local, since the member is gone once the object has deleted itself.
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

// Takes over the caller's reference instead of adding one; the destructor or the next Attach
// releases it. Null detaches.
void CSurface7::Attach(CSurface7* _next)
{
    if (m_Attached)
        m_Attached->Release();
    m_Attached = _next;
}

// A view into the surface's own memory, not a copy: it must not outlive the surface. A null Pixels
// pointer tells callers there is no memory.
Image CSurface7::Pixels()
{
    Image image;
    if (m_Memory.empty())
        return image;
    image.Pixels = m_Memory.data();
    image.Width = int(m_Desc.dwWidth);
    image.Height = int(m_Desc.dwHeight);
    image.Pitch = int(m_Desc.dwWidth);
    return image;
}

HRESULT CSurface7::GetAttachedSurface(DDSCAPS2* _caps, IDirectDrawSurface7** _surface)
{
    if (!_caps || !_surface)
        return DDERR_INVALIDPARAMS;
    *_surface = nullptr;
    // Every requested capability bit must be present, so a request of 0 matches whatever is
    // attached. Only the directly attached surface is examined.
    if (!m_Attached || (m_Attached->Caps() & _caps->dwCaps) != _caps->dwCaps)
        return DDERR_NOTFOUND;
    // The caller gets a reference of its own and must release it.
    m_Attached->AddRef();
    *_surface = m_Attached;
    return DD_OK;
}

HRESULT CSurface7::GetSurfaceDesc(DDSURFACEDESC2* _desc)
{
    // The caller must fill in dwSize before the call, as for Lock.
    if (!_desc || _desc->dwSize != sizeof(DDSURFACEDESC2))
        return DDERR_INVALIDPARAMS;
    *_desc = m_Desc;
    return DD_OK;
}

HRESULT CSurface7::Lock(RECT* _rect, DDSURFACEDESC2* _desc, DWORD, HANDLE)
{
    if (!_desc || _desc->dwSize != sizeof(DDSURFACEDESC2))
        return DDERR_INVALIDPARAMS;
    if (m_Memory.empty())
        return DDERR_UNSUPPORTED;               // the primary surface is the screen
    size_t offset = 0;
    if (_rect)
    {
        // Negative and empty rectangles are ruled out first, so right and bottom are positive by
        // the time they are cast to unsigned.
        if (_rect->left < 0 || _rect->top < 0 || _rect->left >= _rect->right || _rect->top >= _rect->bottom ||
            DWORD(_rect->right) > m_Desc.dwWidth || DWORD(_rect->bottom) > m_Desc.dwHeight)
            return DDERR_INVALIDPARAMS;
        // Counted in pixels: left 10, top 2 on a surface 640 wide gives 2 * 640 + 10 = 1290. The
        // description still reports the whole surface's size and pitch, so rows are stepped by the
        // full pitch.
        offset = size_t(_rect->top) * m_Desc.dwWidth + size_t(_rect->left);
    }
    // Every lock sees and keeps the real contents, also a write-only one: callers read textures
    // back through it.
    ++m_Locks;
    *_desc = m_Desc;
    _desc->dwFlags |= DDSD_LPSURFACE | DDSD_PITCH | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    _desc->lpSurface = m_Memory.data() + offset;
    return DD_OK;
}

HRESULT CSurface7::Unlock(RECT*)
{
    int locks = m_Locks.load();
    // Lowers the count only while it is above zero, so surplus unlocks cannot make it negative. A
    // failed exchange reloads locks; a successful one leaves the old value there, which is why a
    // positive value below means success.
    while (locks > 0 && !m_Locks.compare_exchange_weak(locks, locks - 1))
    {
    }
    return locks > 0 ? DD_OK : DDERR_NOTLOCKED;
}

HRESULT CSurface7::Blt(RECT* _dest_rect, IDirectDrawSurface7* _source, RECT* _source_rect, DWORD, void*)
{
    if (!_source)
        return DDERR_INVALIDPARAMS;
    if (IsWrongModePending())
        return DDERR_SURFACELOST;
    CSurface7* source = static_cast<CSurface7*>(_source);
    Image from = source->Pixels();
    if (!from.Pixels)
        return DDERR_UNSUPPORTED;
    if (_source_rect)
    {
        if (_source_rect->left < 0 || _source_rect->top < 0 || _source_rect->right > from.Width ||
            _source_rect->bottom > from.Height || _source_rect->left >= _source_rect->right ||
            _source_rect->top >= _source_rect->bottom)
            return DDERR_INVALIDPARAMS;
        // Only the start and size change. The pitch stays that of the whole source, so the next
        // row is still found.
        from.Pixels += size_t(_source_rect->top) * size_t(from.Pitch) + size_t(_source_rect->left);
        from.Width = _source_rect->right - _source_rect->left;
        from.Height = _source_rect->bottom - _source_rect->top;
    }

    if (Caps() & DDSCAPS_PRIMARYSURFACE)
    {
        // The primary surface is the screen: the destination is in screen coordinates.
        const HWND window = m_Display->PresentWindow();
        if (!window)
            return DDERR_NOHWND;
        // Screen coordinates become client coordinates: with the client area at (100, 50), a
        // destination corner (110, 60) becomes (10, 10). Without a rectangle the image goes to the
        // client's top left corner at its own size.
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        RECT client{0, 0, from.Width, from.Height};
        if (_dest_rect)
            client = RECT{_dest_rect->left - origin.x, _dest_rect->top - origin.y, _dest_rect->right - origin.x,
                          _dest_rect->bottom - origin.y};
        return PresentPixels(window, from, client) ? DD_OK : DDERR_GENERIC;
    }

    // Memory to memory, scaled by the nearest source pixel.
    Image to = Pixels();
    RECT dest{0, 0, to.Width, to.Height};
    if (_dest_rect)
        dest = *_dest_rect;
    if (dest.left >= dest.right || dest.top >= dest.bottom)
        return DDERR_INVALIDPARAMS;
    const int width = dest.right - dest.left;
    const int height = dest.bottom - dest.top;
    // Parts of the destination outside the surface are skipped, not refused.
    for (int y = std::max<LONG>(dest.top, 0); y < std::min<LONG>(dest.bottom, to.Height); ++y)
    {
        // Measured from the unclipped top, so clipping does not shift the picture: 2 source rows
        // onto a height of 4 give rows 0, 0, 1, 1, and with top at -2 the first visible row takes
        // source row 1. The 64-bit product cannot overflow.
        const int sy = int(int64_t(y - dest.top) * from.Height / height);
        for (int x = std::max<LONG>(dest.left, 0); x < std::min<LONG>(dest.right, to.Width); ++x)
        {
            const int sx = int(int64_t(x - dest.left) * from.Width / width);
            to.Pixels[size_t(y) * size_t(to.Pitch) + size_t(x)] = from.Pixels[size_t(sy) * size_t(from.Pitch) + size_t(sx)];
        }
    }
    return DD_OK;
}

// Shows the attached back buffer without exchanging any memory, so the back buffer keeps its
// contents and its address.
HRESULT CSurface7::Flip(IDirectDrawSurface7*, DWORD)
{
    if (!(Caps() & DDSCAPS_FLIP) || !m_Attached)
        return DDERR_INVALIDOBJECT;
    if (IsWrongModePending())
        return DDERR_SURFACELOST;
    // Fetched before the lock below, because PresentWindow takes the same mutex and std::mutex
    // cannot be locked twice by one thread.
    const HWND window = m_Display->PresentWindow();
    {
        std::lock_guard<std::mutex> lock(m_Display->Lock);
        if (!m_Display->Exclusive)
            return DDERR_NOEXCLUSIVEMODE;
    }
    if (!window)
        return DDERR_NOHWND;
    const Image back = m_Attached->Pixels();
    return PresentPixels(window, back, RECT{0, 0, back.Width, back.Height}) ? DD_OK : DDERR_GENERIC;
}

HRESULT CSurface7::GetDC(HDC__** _dc)
{
    // No GDI here: nothing can draw text or shapes into a surface through a device context.
    if (_dc)
        *_dc = nullptr;
    return DDERR_GENERIC;
}

HRESULT CSurface7::ReleaseDC(HDC__*)
{
    return DDERR_GENERIC;
}

// Stores the window in the display, so it applies to all its surfaces. Only the handle is copied:
// the clipper is not referenced, and a later SetHWnd takes effect at the next SetClipper. Null
// returns to the display's own window.
HRESULT CSurface7::SetClipper(IDirectDrawClipper* _clipper)
{
    std::lock_guard<std::mutex> lock(m_Display->Lock);
    m_Display->ClipperWindow = _clipper ? static_cast<CClipper7*>(_clipper)->Window() : nullptr;
    return DD_OK;
}

HRESULT CClipper7::QueryInterface(REFIID _iid, void** _object)
{
    return IUnknown::QueryInterface(_iid, _object);
}

ULONG CClipper7::AddRef()
{
    return ++m_References;
}

ULONG CClipper7::Release()
{
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CClipper7::SetHWnd(DWORD, HWND _window)
{
    m_Window = _window;
    return DD_OK;
}

}  // namespace platform::ddraw7
