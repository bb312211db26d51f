// The part of DirectDraw 7 and Direct3D 7 that the drawing device calls: values, records and
// interfaces. Our software device implements them over memory surfaces; callers reach it only
// through CoCreateInstance of CLSID_DirectDraw7.
#pragma once

#include "platform/win32/Com.h"
#include "platform/win32/Result.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <vector>

struct HDC__;

// Class and interface ids of our own.
inline constexpr CLSID CLSID_DirectDraw7 = {0x3C6A61E2, 0x5B0D, 0x4E57, {0x9A, 0x41, 0x0D, 0x57, 0x2B, 0x11, 0x70, 0x01}};
inline constexpr IID IID_IDirectDraw7 = {0x3C6A61E2, 0x5B0D, 0x4E57, {0x9A, 0x41, 0x0D, 0x57, 0x2B, 0x11, 0x70, 0x02}};
inline constexpr IID IID_IDirect3D7 = {0x3C6A61E2, 0x5B0D, 0x4E57, {0x9A, 0x41, 0x0D, 0x57, 0x2B, 0x11, 0x70, 0x03}};
inline constexpr IID IID_IDirect3DHALDevice = {0x3C6A61E2, 0x5B0D, 0x4E57, {0x9A, 0x41, 0x0D, 0x57, 0x2B, 0x11, 0x70, 0x04}};

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001);
constexpr HRESULT DDERR_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT DDERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x88760005);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DDERR_INVALIDOBJECT = static_cast<HRESULT>(0x88760082);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = static_cast<HRESULT>(0x887600D4);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x887600E1);
constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FF);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2);
constexpr HRESULT DDERR_NOHWND = static_cast<HRESULT>(0x88760239);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760248);
constexpr HRESULT DDERR_WRONGMODE = static_cast<HRESULT>(0x8876024B);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = static_cast<HRESULT>(0x8876024E);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = static_cast<HRESULT>(0x887602E0);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = static_cast<HRESULT>(0x887602F8);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = static_cast<HRESULT>(0x887602F9);
constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = static_cast<HRESULT>(0x88760800);

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

// Surface description fields present.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;

// Surface capabilities.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
constexpr DWORD DDSCAPS_MIPMAP = 0x400000;
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x10;

// Pixel format flags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_RGB = 0x40;

// Lock, blit and flip flags.
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDLOCK_READONLY = 0x10;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDFLIP_WAIT = 0x1;
constexpr DWORD DDFLIP_NOVSYNC = 0x8;

constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;

constexpr DWORD D3DCLEAR_TARGET = 0x1;

// Direct3D 7 texture filtering capabilities.
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x1;
constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x2;
constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x4;
constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x8;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x10;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x20;

// Direct3D 7 filter values of the magnification and minification stage states.
constexpr DWORD D3DTFG_POINT = 1;
constexpr DWORD D3DTFG_LINEAR = 2;
constexpr DWORD D3DTFN_POINT = 1;
constexpr DWORD D3DTFN_LINEAR = 2;

struct DDPIXELFORMAT
{
    DWORD dwSize;                               // 32
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "the size callers pass");

struct DDSCAPS2
{
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// A surface description: what callers fill in to create a surface and what Lock and
// GetSurfaceDesc report. Only the fields the device reads are named; the tail keeps the
// structure at the size callers put in dwSize.
#pragma pack(push, 4)
struct DDSURFACEDESC2
{
    DWORD dwSize;                               // 124
    DWORD dwFlags;                              // DDSD_* of the fields that are set
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;                                // bytes from one row to the next
    DWORD dwBackBufferCount;
    DWORD dwMipMapCount;                        // levels of the chain from this one down
    DWORD dwReserved1;
    void* lpSurface;                            // the pixels while locked, 0xAARRGGBB rows top down
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwReserved2[9];
};
#pragma pack(pop)
static_assert(sizeof(DDSURFACEDESC2) == 124, "the size callers pass");

struct D3DPRIMCAPS
{
    DWORD dwSize;
    DWORD dwTextureFilterCaps;                  // D3DPTFILTERCAPS_*
};

struct D3DDEVICEDESC7
{
    DWORD dwDevCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
};

using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* _mode, void* _context);

class IDirectDrawClipper : public IUnknown
{
public:
    virtual HRESULT SetHWnd(DWORD _flags, HWND _window) = 0;
};

class IDirectDrawSurface7 : public IUnknown
{
public:
    // The next surface of a flip chain (DDSCAPS_BACKBUFFER) or mip chain (texture and mip map).
    virtual HRESULT GetAttachedSurface(DDSCAPS2* _caps, IDirectDrawSurface7** _surface) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* _desc) = 0;
    // The whole surface when the rectangle is null. Write-only locks show the real contents too.
    virtual HRESULT Lock(RECT* _rect, DDSURFACEDESC2* _desc, DWORD _flags, HANDLE _event) = 0;
    virtual HRESULT Unlock(RECT* _rect) = 0;
    // Copies the source (whole when its rectangle is null) to the destination rectangle (the whole
    // surface when null). On the primary surface the destination is in screen coordinates.
    virtual HRESULT Blt(RECT* _dest_rect, IDirectDrawSurface7* _source, RECT* _source_rect, DWORD _flags,
                        void* _fx) = 0;
    virtual HRESULT Flip(IDirectDrawSurface7* _target, DWORD _flags) = 0;
    virtual HRESULT GetDC(HDC__** _dc) = 0;
    virtual HRESULT ReleaseDC(HDC__* _dc) = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* _clipper) = 0;
};

class IDirectDraw7 : public IUnknown
{
public:
    virtual HRESULT Initialize(GUID* _driver) = 0;
    virtual HRESULT SetCooperativeLevel(HWND _window, DWORD _flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD _width, DWORD _height, DWORD _bits_per_pixel, DWORD _refresh_rate,
                                   DWORD _flags) = 0;
    virtual HRESULT EnumDisplayModes(DWORD _flags, DDSURFACEDESC2* _filter, void* _context,
                                     LPDDENUMMODESCALLBACK2 _callback) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC2* _desc, IDirectDrawSurface7** _surface, IUnknown* _outer) = 0;
    virtual HRESULT CreateClipper(DWORD _flags, IDirectDrawClipper** _clipper, IUnknown* _outer) = 0;
    virtual HRESULT TestCooperativeLevel() = 0;
};

class IDirect3DDevice7 : public IUnknown
{
public:
    virtual HRESULT GetCaps(D3DDEVICEDESC7* _desc) = 0;
    virtual HRESULT SetRenderTarget(IDirectDrawSurface7* _surface, DWORD _flags) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(DWORD _count, const void* _rects, DWORD _flags, DWORD _color, float _z,
                          DWORD _stencil) = 0;
    virtual HRESULT SetRenderState(DWORD _state, DWORD _value) = 0;
    virtual HRESULT SetTextureStageState(DWORD _stage, DWORD _type, DWORD _value) = 0;
    virtual HRESULT SetTexture(DWORD _stage, IDirectDrawSurface7* _texture) = 0;
    // Vertices of the format 0x1C4 (x, y, z, rhw, diffuse, specular, u, v), 32 bytes each.
    virtual HRESULT DrawPrimitive(DWORD _type, DWORD _format, const void* _vertices, DWORD _count,
                                  DWORD _flags) = 0;
};

class IDirect3D7 : public IUnknown
{
public:
    virtual HRESULT CreateDevice(REFCLSID _type, IDirectDrawSurface7* _target, IDirect3DDevice7** _device) = 0;
};

namespace platform::ddraw7 {

// Makes every DirectDraw object's next cooperative-level test answer DDERR_WRONGMODE once, as
// when the display mode changed under the program.
void SimulateWrongMode();

// What the window's client area shows now: 0xAARRGGBB pixels, rows top to bottom. False when the
// window has no picture of the software device.
bool ReadWindowPixels(HWND _window, std::vector<uint32_t>& _pixels, int& _width, int& _height);

}  // namespace platform::ddraw7
