// The drawing device over DirectDraw 7 and Direct3D 7.
#include "framework/graphics/dx/DX7.h"

#include "framework/graphics/dx/DXResult.h"
#include "platform/ddraw7/DDraw7.h"
#include "platform/win32/Window.h"

#include <cstring>

namespace oxel::graphics {

namespace {

// Texture creation without a DirectDraw object answers with the code on which the renderer
// waits for the device to come back.
constexpr HRESULT NoDeviceResult = DDERR_UNSUPPORTEDMODE;

// DDLOCK_WAIT makes Lock retry while the surface is busy instead of failing at once. Bits obtained
// through a write-only lock are for writing; their old content must not be relied on.
constexpr DWORD LockWaitWriteOnly = DDLOCK_WAIT | DDLOCK_WRITEONLY;       // 0x21
constexpr DWORD LockWaitReadOnly = DDLOCK_WAIT | DDLOCK_READONLY;         // 0x11
// GetSurfaceLevels searches attachments with both bits, so it matches only surfaces that belong to
// a mipmap chain.
constexpr DWORD MipLevelCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;          // 0x401000

// DXTexture and DXSurface are opaque handles. The casts change only the type: no reference is
// added, and null stays null.
IDirectDrawSurface7* AsSurface(DXTexture* _texture) { return reinterpret_cast<IDirectDrawSurface7*>(_texture); }
IDirectDrawSurface7* AsSurface(DXSurface* _surface) { return reinterpret_cast<IDirectDrawSurface7*>(_surface); }

// Taking the pointer by reference lets the owning member be cleared along with its reference, so a
// second call on the same member does nothing.
template <typename T>
void ReleaseObject(T*& _object)
{
    if (_object)
        _object->Release();
    _object = nullptr;
}

// DirectDraw checks dwSize before it reads or fills a description, and a zero dwFlags claims no
// field as valid. A fresh description is therefore needed before each different use.
DDSURFACEDESC2 EmptyDescription()
{
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    return desc;
}

// Nothing is returned, so a null surface or a failed lock shows only as null bits with zero width,
// height and pitch. After a success the surface stays locked until UnlockTexture or UnlockSurface.
// Each output may be null.
void LockWhole(IDirectDrawSurface7* _surface, void** _bits, uint32_t* _width, uint32_t* _height, int32_t* _pitch)
{
    DDSURFACEDESC2 desc = EmptyDescription();
    if (!_surface || FAILED(_surface->Lock(nullptr, &desc, LockWaitWriteOnly, nullptr)))
        desc = EmptyDescription();
    if (_bits)
        *_bits = desc.lpSurface;
    if (_width)
        *_width = desc.dwWidth;
    if (_height)
        *_height = desc.dwHeight;
    // The pitch is the distance in bytes between rows and may exceed the visible row: a 32-bit
    // surface 100 pixels wide needs 400 bytes a row, but the pitch can be larger.
    if (_pitch)
        *_pitch = desc.lPitch;
}

// EnumDisplayModes calls this once per mode. The context pointer is the list that EnumResolutions
// passes in, so both casts must name the same type.
HRESULT AddMode(DDSURFACEDESC2* _mode, void* _resolutions)
{
    AddResolution(*static_cast<ResolutionsT*>(_resolutions), _mode->dwWidth, _mode->dwHeight,
                  _mode->ddpfPixelFormat.dwRGBBitCount);
    // Any answer that cancels would end the enumeration with the remaining modes unseen.
    return DDENUMRET_OK;
}

}  // namespace

// Both interfaces are made early so that display modes can be listed before Init. Either both
// members are set afterwards or both are null, and failures are not logged here.
CDX7::CDX7()
{
    // Without a DirectDraw object now, Init makes one.
    if (FAILED(CreateDirectDraw(false)) ||
        FAILED(m_DirectDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&m_Direct3D))))
    {
        m_Direct3D = nullptr;
        ReleaseObject(m_DirectDraw);
    }
}

CDX7::~CDX7()
{
    Release(false);
}

// The old object goes first, so m_DirectDraw is null after any failure. An object made through
// CoCreateInstance must be initialised before use; the local pointer keeps it out of the member
// until that has worked. COM must already be initialised on the calling thread.
HRESULT CDX7::CreateDirectDraw(bool _log)
{
    ReleaseObject(m_DirectDraw);
    IDirectDraw7* direct_draw = nullptr;
    HRESULT result = CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                                      reinterpret_cast<void**>(&direct_draw));
    // FAILED is tested again because the logging check is skipped when _log is false. A success
    // code without an object becomes DDERR_GENERIC, so the caller never takes it for success.
    if ((_log && CheckDXResult(result, L"Create DirectDraw", 40)) || FAILED(result) || !direct_draw)
        return FAILED(result) ? result : DDERR_GENERIC;
    result = direct_draw->Initialize(nullptr);
    if ((_log && CheckDXResult(result, L"Init DirectDraw", 40)) || FAILED(result))
    {
        direct_draw->Release();
        return result;
    }
    m_DirectDraw = direct_draw;
    return DD_OK;
}

bool CDX7::IsInitialized()
{
    // The constructor makes no device, so this stays false until Init succeeds, and it turns false
    // again after Release with either argument.
    return m_DirectDraw && m_Direct3D && m_Device;
}

int CDX7::GetVersion()
{
    return 7;
}

misc::Vector<int> CDX7::GetPixelShaderVersion()
{
    // Both parts lie below any real shader version, so a test for a minimum version fails.
    return misc::Vector<int>(-1, -1);
}

// The device goes before the surfaces because it was created on the back buffer. In fullscreen the
// back buffer has a reference of its own from GetAttachedSurface and needs its own release.
void CDX7::ReleaseSurfaces()
{
    ReleaseObject(m_Device);
    ReleaseObject(m_BackBuffer);
    ReleaseObject(m_Primary);
}

// The steps depend on each other: cooperative level, display mode, primary surface, back buffer,
// Direct3D, device. A failure returns at once and leaves what was made so far in the members,
// where the next Init or Release drops it. With _reset the DirectDraw and Direct3D objects are
// kept.
bool CDX7::Init(HWND _window, uint32_t _width, uint32_t _height, bool _fullscreen, bool _reset)
{
    // Objects of an earlier set-up that this one replaces are released, not leaked.
    ReleaseSurfaces();
    if (!_reset)
    {
        // This interface was queried from the DirectDraw object about to be replaced, so it must
        // not outlive it.
        ReleaseObject(m_Direct3D);
        if (FAILED(CreateDirectDraw(true)))
            return false;
    }
    if (!m_DirectDraw)
        return false;

    // Exclusive mode has to be in place before the display mode is changed and a flipping primary
    // surface is created.
    if (CheckDXResult(m_DirectDraw->SetCooperativeLevel(_window, _fullscreen ? DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE
                                                                             : DDSCL_NORMAL),
                      L"SetCooperativeLevel", 40))
        return false;
    if (_fullscreen && CheckDXResult(m_DirectDraw->SetDisplayMode(_width, _height, 32, 0, 0), L"SetDisplayMode", 40))
        return false;

    DDSURFACEDESC2 desc = EmptyDescription();
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (_fullscreen)
    {
        // One CreateSurface call makes the primary and its back buffer together as a flip chain.
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    }
    if (CheckDXResult(m_DirectDraw->CreateSurface(&desc, &m_Primary, nullptr), L"Create primary surface", 40))
    {
        m_Primary = nullptr;
        return false;
    }

    if (_fullscreen)
    {
        // The back buffer already exists as an attachment of the primary; this only looks it up
        // and takes a reference.
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        if (CheckDXResult(m_Primary->GetAttachedSurface(&caps, &m_BackBuffer), L"Get Backbuffer", 40))
        {
            m_BackBuffer = nullptr;
            return false;
        }
    }
    else
    {
        // A windowed primary is the shared desktop and cannot be flipped, so the frame is drawn
        // into a separate surface that EndScene copies to the screen. DDSCAPS_3DDEVICE lets the
        // device render into it.
        desc = EmptyDescription();
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.dwWidth = _width;
        desc.dwHeight = _height;
        if (CheckDXResult(m_DirectDraw->CreateSurface(&desc, &m_BackBuffer, nullptr), L"Create secondary surface",
                          40))
        {
            m_BackBuffer = nullptr;
            return false;
        }
        // Without a clipper the frame still shows; its failures are only reported.
        IDirectDrawClipper* clipper = nullptr;
        if (!CheckDXResult(m_DirectDraw->CreateClipper(0, &clipper, nullptr), L"CreateClipper", 40) && clipper)
        {
            CheckDXResult(clipper->SetHWnd(0, _window), L"Set clipper HWND", 40);
            m_Primary->SetClipper(clipper);
            // The primary holds its own reference after SetClipper, so the local one can go.
            clipper->Release();
        }
    }

    // Without _reset the interface was released above and is queried from the new DirectDraw
    // object. With _reset it is queried only if it is missing.
    if (!_reset || !m_Direct3D)
    {
        ReleaseObject(m_Direct3D);
        if (CheckDXResult(m_DirectDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&m_Direct3D)),
                          L"Query D3D7 interface", 40))
        {
            m_Direct3D = nullptr;
            return false;
        }
    }
    if (CheckDXResult(m_Direct3D->CreateDevice(IID_IDirect3DHALDevice, m_BackBuffer, &m_Device), L"CreateDevice", 40))
    {
        m_Device = nullptr;
        return false;
    }

    m_Device->SetRenderTarget(m_BackBuffer, 0);
    // The description is allocated once and refilled by later calls. GetTextureFilterCaps answers
    // 0 until it exists.
    if (!m_DeviceDesc)
        m_DeviceDesc = std::make_unique<D3DDEVICEDESC7>();
    std::memset(m_DeviceDesc.get(), 0, sizeof(D3DDEVICEDESC7));
    m_Device->GetCaps(m_DeviceDesc.get());
    // These are stored only after every step has succeeded; EndScene uses them to place the
    // windowed copy.
    m_Window = _window;
    m_Fullscreen = _fullscreen;
    m_Width = _width;
    m_Height = _height;
    return true;
}

void CDX7::Release(bool _reset)
{
    ReleaseSurfaces();
    // Exclusive mode can be left only while the DirectDraw object still exists, so this comes
    // before its release.
    if (m_DirectDraw)
        m_DirectDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    if (_reset)
        return;
    ReleaseObject(m_Direct3D);
    ReleaseObject(m_DirectDraw);
}

DXDevice* CDX7::GetDevice()
{
    // No reference is added. The pointer is good only until the next Release or Init.
    return reinterpret_cast<DXDevice*>(m_Device);
}

uint32_t CDX7::GetTextureFilterCaps()
{
    return m_DeviceDesc ? m_DeviceDesc->dpcTriCaps.dwTextureFilterCaps : 0;
}

void CDX7::EnumResolutions(ResolutionsT& _resolutions)
{
    // The enumeration finishes before the call returns, so passing the address of the caller's
    // list is enough.
    if (m_DirectDraw)
        m_DirectDraw->EnumDisplayModes(0, nullptr, &_resolutions, &AddMode);
}

HRESULT CDX7::TestCooperativeLevel()
{
    return m_DirectDraw ? m_DirectDraw->TestCooperativeLevel() : DDERR_NOTINITIALIZED;
}

// The output is nulled before anything can fail. _levels is ignored for render targets, which get
// a single level.
HRESULT CDX7::CreateTexture(uint32_t _width, uint32_t _height, bool _render_target, uint32_t _levels,
                            DXTexture** _texture)
{
    if (!_texture)
        return DDERR_INVALIDPARAMS;
    *_texture = nullptr;
    if (!m_DirectDraw)
        return NoDeviceResult;
    DDSURFACEDESC2 desc = EmptyDescription();
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    // The masks lay a pixel out as ARGB: 0x80FF0000 is full red with alpha 0x80.
    desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = 0xFF;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
    desc.dwWidth = _width;
    desc.dwHeight = _height;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    if (_render_target)
    {
        // Drawn into by the device, so not moved around by the runtime.
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
    }
    else
    {
        if (_levels > 1)
        {
            // DDSCAPS_COMPLEX makes one call create the whole attached chain. A 64x64 texture with
            // _levels 4 gets 64, 32, 16 and 8 pixel levels, of which GetSurfaceLevels later
            // returns the last three.
            desc.dwFlags |= DDSD_MIPMAPCOUNT;
            desc.dwMipMapCount = _levels;
            desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        }
        else
        {
            desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        }
        // Lets the runtime move the texture between system and video memory as needed.
        desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    }
    IDirectDrawSurface7* surface = nullptr;
    const HRESULT result = m_DirectDraw->CreateSurface(&desc, &surface, nullptr);
    *_texture = SUCCEEDED(result) ? reinterpret_cast<DXTexture*>(surface) : nullptr;
    return result;
}

HRESULT CDX7::SetRenderTarget(DXTexture* _texture)
{
    if (!m_Device)
        return DDERR_NOTINITIALIZED;
    // A null texture means going back to the back buffer.
    return m_Device->SetRenderTarget(_texture ? AsSurface(_texture) : m_BackBuffer, 0);
}

DXSurface* CDX7::GetBackBuffer()
{
    if (!m_BackBuffer)
        return nullptr;
    // The caller gets a reference of its own and gives it back with ReleaseSurface.
    m_BackBuffer->AddRef();
    return reinterpret_cast<DXSurface*>(m_BackBuffer);
}

bool CDX7::BeginScene()
{
    if (!m_Device)
        return false;
    if (CheckDXResult(m_Device->BeginScene(), L"Begin scene", 30))
        return false;
    // The target may still be a texture from earlier SetRenderTarget calls, so it is put back
    // before the clear to opaque black.
    m_Device->SetRenderTarget(m_BackBuffer, 0);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    return true;
}

bool CDX7::EndScene()
{
    if (!m_Device || !m_BackBuffer || !m_Primary)
        return false;
    m_Device->EndScene();
    // Waits until drawing into the back buffer is done.
    DDSURFACEDESC2 desc = EmptyDescription();
    if (SUCCEEDED(m_BackBuffer->Lock(nullptr, &desc, LockWaitReadOnly, nullptr)))
        m_BackBuffer->Unlock(nullptr);
    if (!m_Fullscreen)
    {
        // The primary covers the whole desktop, so the client area's origin is converted to screen
        // coordinates. With the client area at (100, 50) and a size of 800x600, the destination is
        // (100, 50) to (900, 650).
        POINT origin{0, 0};
        ClientToScreen(m_Window, &origin);
        RECT dest{origin.x, origin.y, origin.x + LONG(m_Width), origin.y + LONG(m_Height)};
        return SUCCEEDED(m_Primary->Blt(&dest, m_BackBuffer, nullptr, DDBLT_WAIT, nullptr));
    }
    // Flip exchanges the memory behind the surfaces, not the objects, so m_BackBuffer stays the
    // surface to draw into. The flip does not wait for the vertical retrace.
    return !CheckDXResult(m_Primary->Flip(nullptr, DDFLIP_WAIT | DDFLIP_NOVSYNC), L"Primary surface flip", 20);
}

void CDX7::SetDefaultRenderStates()
{
    ApplyDefaultRenderStates(true);
}

void CDX7::SetRenderState(uint32_t _state, uint32_t _value)
{
    if (m_Device)
        m_Device->SetRenderState(_state, _value);
}

HRESULT CDX7::SetTextureStageState(uint32_t _stage, uint32_t _id, uint32_t _value)
{
    if (!m_Device)
        return DDERR_NOTINITIALIZED;
    // Direct3D 7 keeps addressing and filtering among the stage states, so ids pass through
    // unchanged; CDX9 has to translate them.
    return m_Device->SetTextureStageState(_stage, _id, _value);
}

void CDX7::SetTexture(uint32_t _stage, DXTexture* _texture)
{
    if (m_Device)
        m_Device->SetTexture(_stage, AsSurface(_texture));
}

void CDX7::Clear(uint32_t _color)
{
    if (m_Device)
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, _color, 1.0f, 0);
}

HRESULT CDX7::DrawPrimitiveUP(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t _format, uint32_t)
{
    if (!m_Device)
        return DDERR_NOTINITIALIZED;
    // Direct3D 7 takes the vertex count itself and works out the vertex size from _format, so the
    // stride parameter is unused.
    return m_Device->DrawPrimitive(_type, _format, _vertices, _count, 0);
}

HRESULT CDX7::CompileShaderFromFile(const std::wstring&, const char*, const char*, ID3DXBuffer**, ID3DXBuffer**,
                                    ID3DXConstantTable**)
{
    // A negative HRESULT counts as failed. The output pointers are left untouched.
    return -1;
}

void CDX7::SetPixelShader(DXPixelShader)
{
}

void CDX7::ReleaseTexture(DXTexture* _texture)
{
    if (_texture)
        AsSurface(_texture)->Release();
}

// The count includes the top level. A texture without a mipmap chain gives 0 here, where CDX9
// reports 1.
uint32_t CDX7::GetLevelCount(DXTexture* _texture)
{
    if (!_texture)
        return 0;
    DDSURFACEDESC2 desc = EmptyDescription();
    if (FAILED(AsSurface(_texture)->GetSurfaceDesc(&desc)) || (desc.dwFlags & DDSD_MIPMAPCOUNT) == 0)
        return 0;
    return desc.dwMipMapCount;
}

// Each level is attached to the one above it, so the walk moves down from surface to surface. The
// top level is not returned; _surfaces needs room for all the others, and each one carries a
// reference to be given back with ReleaseSurface.
void CDX7::GetSurfaceLevels(DXTexture* _texture, DXSurface** _surfaces, uint32_t* _count)
{
    uint32_t found = 0;
    if (_texture && _surfaces)
    {
        DDSCAPS2 caps{};
        caps.dwCaps = MipLevelCaps;
        IDirectDrawSurface7* level = AsSurface(_texture);
        IDirectDrawSurface7* next = nullptr;
        // The smallest level has no further attachment; the failed lookup ends the loop.
        while (SUCCEEDED(level->GetAttachedSurface(&caps, &next)) && next)
        {
            _surfaces[found++] = reinterpret_cast<DXSurface*>(next);
            level = next;
        }
    }
    if (_count)
        *_count = found;
}

void CDX7::LockTexture(DXTexture* _texture, void** _bits, uint32_t* _width, uint32_t* _height, int32_t* _pitch)
{
    LockWhole(AsSurface(_texture), _bits, _width, _height, _pitch);
}

void CDX7::UnlockTexture(DXTexture* _texture)
{
    // A null rectangle matches the lock of the whole surface in LockWhole.
    if (_texture)
        AsSurface(_texture)->Unlock(nullptr);
}

void CDX7::ReleaseSurface(DXSurface* _surface)
{
    if (_surface)
        AsSurface(_surface)->Release();
}

void CDX7::LockSurface(DXSurface* _surface, void** _bits, uint32_t* _width, uint32_t* _height, int32_t* _pitch)
{
    LockWhole(AsSurface(_surface), _bits, _width, _height, _pitch);
}

void CDX7::UnlockSurface(DXSurface* _surface)
{
    if (_surface)
        AsSurface(_surface)->Unlock(nullptr);
}

HRESULT CDX7::GetDC(DXSurface* _surface, HDC__** _dc)
{
    if (!_surface)
        return DDERR_INVALIDPARAMS;
    // The surface stays locked while the device context is out, so each success needs a matching
    // ReleaseDC.
    return AsSurface(_surface)->GetDC(_dc);
}

HRESULT CDX7::ReleaseDC(DXSurface* _surface, HDC__* _dc)
{
    if (!_surface)
        return DDERR_INVALIDPARAMS;
    return AsSurface(_surface)->ReleaseDC(_dc);
}

}  // namespace oxel::graphics
