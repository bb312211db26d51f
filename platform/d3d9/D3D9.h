// The part of Direct3D 9 that the drawing device calls: values, records and interfaces. The
// run-time module "d3d9" implements them over OpenGL; callers reach it through Direct3DCreate9.
#pragma once

#include "platform/win32/Com.h"
#include "platform/win32/Result.h"
#include "platform/win32/Types.h"

#include <cstdint>

// Fixes the numbers, record layouts and virtual method order on which callers and the implementing
// module must agree. Control starts at the entry function, whose IDirect3D9 answers questions
// about adapters and modes and then creates an IDirect3DDevice9. The device in turn creates or
// hands out textures, surfaces and pixel shaders, and keeps the states that its draws use. Most
// calls return an HRESULT and pass objects back through out pointers; those objects are reference
// counted through IUnknown. Inserting or reordering virtual methods changes the call table, so
// both sides must be rebuilt together.
struct RGNDATA;

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

constexpr HRESULT D3D_OK = 0;
// Failure codes have the top bit set, so they are negative as a signed HRESULT, hence the casts.
// 0x88760868, for example, is a failure of facility 0x876 with code 0x868 (2152).
constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086A);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086C);

enum D3DFORMAT : DWORD
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    // Same 32-bit layout as A8R8G8B8, but the top byte carries no alpha.
    D3DFMT_X8R8G8B8 = 22,
};

enum D3DDEVTYPE : DWORD
{
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
};

enum D3DPOOL : DWORD
{
    // In Direct3D 9, resources of the default pool must be released before a Reset, while managed
    // ones live through it.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
};

enum D3DRESOURCETYPE : DWORD
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
};

enum D3DSWAPEFFECT : DWORD
{
    // The back buffer's contents are undefined after Present, so a frame cannot build on the
    // pixels of the one before.
    D3DSWAPEFFECT_DISCARD = 1,
};

enum D3DBACKBUFFER_TYPE : DWORD
{
    D3DBACKBUFFER_TYPE_MONO = 0,
};

enum D3DPRIMITIVETYPE : DWORD
{
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// The value set with each state is a plain DWORD whose meaning depends on the state: a D3DBLEND
// for the two blend factors, a D3DCULL for the cull mode, zero or nonzero for the switches.
enum D3DRENDERSTATETYPE : DWORD
{
    D3DRS_ZENABLE = 7,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
};

// Factors for source and destination, whose products are added. With SRCALPHA and INVSRCALPHA, a
// source of 200 at alpha 0.25 over 100 gives 200 * 0.25 + 100 * 0.75 = 125.
enum D3DBLEND : DWORD
{
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};

// Names the winding that is thrown away, not the one that is kept.
enum D3DCULL : DWORD
{
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

enum D3DTEXTURESTAGESTATETYPE : DWORD
{
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
};

enum D3DTEXTUREOP : DWORD
{
    // As a colour operation this ends the chain: neither this stage nor the ones after it take
    // part.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    // The 2X and 4X forms scale the product and then clamp it: 0.5 * 0.5 gives 0.25 with MODULATE,
    // 0.5 with 2X and 1.0 with 4X.
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
};

// Texture argument selectors.
constexpr DWORD D3DTA_DIFFUSE = 0;
// The result of the stage before; at stage 0 it is the diffuse colour.
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTA_SELECTMASK = 0x0F;        // the selector without its modifier flags

enum D3DSAMPLERSTATETYPE : DWORD
{
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
};

// For a coordinate of 1.25, WRAP samples at 0.25, MIRROR at 0.75 and CLAMP at the edge, 1.0.
enum D3DTEXTUREADDRESS : DWORD
{
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};

enum D3DTEXTUREFILTERTYPE : DWORD
{
    // As the mip filter, this turns mipmapping off, leaving only the largest level in use.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;

constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;

constexpr DWORD D3DCLEAR_TARGET = 0x1;

constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

constexpr DWORD D3DCURSOR_IMMEDIATE_UPDATE = 0x1;

// Fixed-function vertex format bits.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
// The bits say which fields a vertex has; their order in memory is fixed, whatever order they are
// combined in. XYZRHW, DIFFUSE and TEX1 with two coordinates take 16 + 4 + 8 = 28 bytes; SPECULAR
// adds 4 between the diffuse colour and the coordinates.
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;

// Texture filtering capability bits (Direct3D 9 numbering).
constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;

// Shader version words: 0xFFFF for pixel shaders, then major and minor bytes.
constexpr DWORD D3DPS_VERSION(DWORD _major, DWORD _minor) { return 0xFFFF0000 | (_major << 8) | _minor; }

// There are no member initialisers, so a local record holds indeterminate values until it is
// zeroed or filled in.
struct D3DPRESENT_PARAMETERS
{
    UINT BackBufferWidth;                       // 0 when windowed: the window's client size
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DCAPS9
{
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD TextureFilterCaps;
    DWORD PixelShaderVersion;
};

struct D3DDISPLAYMODE
{
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DADAPTER_IDENTIFIER9
{
    char Driver[512];
    char Description[512];
};

struct D3DLOCKED_RECT
{
    // Step rows by this, not by width times pixel size, since rows may be padded. With a pitch of
    // 1024, the 32-bit pixel at x 3, y 2 lies 2 * 1024 + 3 * 4 = 2060 bytes in.
    int32_t Pitch;                                 // bytes from one row to the next
    void* pBits;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
};

class IDirect3DSurface9 : public IUnknown
{
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* _desc) = 0;
    // The whole surface when the rectangle is null; rows top to bottom, pixels 0xAARRGGBB.
    virtual HRESULT LockRect(D3DLOCKED_RECT* _locked, const RECT* _rect, DWORD _flags) = 0;
    // The pointer from LockRect must not be used after this.
    virtual HRESULT UnlockRect() = 0;
    virtual HRESULT GetDC(HDC* _dc) = 0;
    virtual HRESULT ReleaseDC(HDC _dc) = 0;
};

class IDirect3DTexture9 : public IUnknown
{
public:
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT GetLevelDesc(UINT _level, D3DSURFACE_DESC* _desc) = 0;
    // The surface is the texture's own level, not a copy, and comes with a reference the caller
    // must release.
    virtual HRESULT GetSurfaceLevel(UINT _level, IDirect3DSurface9** _surface) = 0;
    virtual HRESULT LockRect(UINT _level, D3DLOCKED_RECT* _locked, const RECT* _rect, DWORD _flags) = 0;
    virtual HRESULT UnlockRect(UINT _level) = 0;
};

class IDirect3DPixelShader9 : public IUnknown
{
};

class IDirect3DDevice9 : public IUnknown
{
public:
    // Polled after a loss: D3DERR_DEVICELOST means keep waiting, D3DERR_DEVICENOTRESET means Reset
    // may now be tried, D3D_OK means drawing can go on.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* _parameters) = 0;
    virtual HRESULT Present(const RECT* _source, const RECT* _dest, HWND _override,
                            const RGNDATA* _dirty) = 0;
    virtual HRESULT GetBackBuffer(UINT _swap_chain, UINT _index, D3DBACKBUFFER_TYPE _type,
                                  IDirect3DSurface9** _surface) = 0;
    virtual HRESULT CreateTexture(UINT _width, UINT _height, UINT _levels, DWORD _usage,
                                  D3DFORMAT _format, D3DPOOL _pool, IDirect3DTexture9** _texture,
                                  HANDLE* _shared) = 0;
    virtual HRESULT SetRenderTarget(DWORD _index, IDirect3DSurface9* _surface) = 0;
    // Adds a reference. To draw into a texture and come back, get the current target, set the
    // texture's level, draw, set the old target again and release it.
    virtual HRESULT GetRenderTarget(DWORD _index, IDirect3DSurface9** _surface) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // A count of 0 with null rectangles clears the whole target; depth and stencil values matter
    // only under their own flags.
    virtual HRESULT Clear(DWORD _count, const void* _rects, DWORD _flags, DWORD _color, float _z,
                          DWORD _stencil) = 0;
    // Copies a rectangle of one surface into a render target's; here the back buffer's into a
    // rectangle of the same size, without filtering.
    virtual HRESULT StretchRect(IDirect3DSurface9* _source, const RECT* _source_rect, IDirect3DSurface9* _target,
                                const RECT* _target_rect, D3DTEXTUREFILTERTYPE _filter) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE _state, DWORD _value) = 0;
    virtual HRESULT SetTexture(DWORD _stage, IDirect3DTexture9* _texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD _stage, D3DTEXTURESTAGESTATETYPE _type, DWORD _value) = 0;
    virtual HRESULT SetSamplerState(DWORD _sampler, D3DSAMPLERSTATETYPE _type, DWORD _value) = 0;
    // Counts primitives, not vertices: two triangles read 6 vertices as a list but 4 as a strip or
    // fan. The stride must match the vertex format in force.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE _type, UINT _primitive_count, const void* _data,
                                    UINT _stride) = 0;
    virtual HRESULT SetFVF(DWORD _fvf) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* _code, IDirect3DPixelShader9** _shader) = 0;
    // Null goes back to the fixed-function texture stages.
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* _shader) = 0;
    virtual HRESULT SetCursorProperties(UINT _hot_x, UINT _hot_y, IDirect3DSurface9* _image) = 0;
    virtual void SetCursorPosition(int _x, int _y, DWORD _flags) = 0;
    virtual BOOL ShowCursor(BOOL _show) = 0;
};

class IDirect3D9 : public IUnknown
{
public:
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT _adapter, DWORD _flags, D3DADAPTER_IDENTIFIER9* _identifier) = 0;
    virtual UINT GetAdapterModeCount(UINT _adapter, D3DFORMAT _format) = 0;
    // Modes are numbered from 0 to one less than GetAdapterModeCount gives for the same adapter
    // and format.
    virtual HRESULT EnumAdapterModes(UINT _adapter, D3DFORMAT _format, UINT _mode, D3DDISPLAYMODE* _out) = 0;
    virtual HRESULT CheckDeviceType(UINT _adapter, D3DDEVTYPE _type, D3DFORMAT _display_format,
                                    D3DFORMAT _back_buffer_format, BOOL _windowed) = 0;
    virtual HRESULT GetDeviceCaps(UINT _adapter, D3DDEVTYPE _type, D3DCAPS9* _caps) = 0;
    virtual HRESULT CreateDevice(UINT _adapter, D3DDEVTYPE _type, HWND _focus_window, DWORD _flags,
                                 D3DPRESENT_PARAMETERS* _parameters, IDirect3DDevice9** _device) = 0;
};

// The module's entry, resolved by name: "Direct3DCreate9". Null when the SDK version is not ours
// or no drawing is possible here.
using Direct3DCreate9Function = IDirect3D9* (*)(UINT _sdk_version);
