// The drawing device over Direct3D 9.
#include "framework/graphics/dx/DX9.h"

#include "framework/graphics/dx/DXResult.h"
#include "framework/misc/Assert.h"

#include <cstring>

namespace oxel::graphics {

namespace {

// The Direct3D 7 stage-state ids that Direct3D 9 keeps as sampler states, and where it keeps them.
constexpr uint32_t stage_to_sampler_state[StageStateCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    D3DSAMP_ADDRESSU,                           // 13
    D3DSAMP_ADDRESSV,                           // 14
    0,
    D3DSAMP_MAGFILTER,                          // 16
    D3DSAMP_MINFILTER,                          // 17
    D3DSAMP_MIPFILTER,                          // 18
    0, 0, 0, 0, 0, 0,
};
// Says which ids the table above really maps, since 0 there only fills gaps. Id 16 is true and
// maps to D3DSAMP_MAGFILTER; id 15 is false and stays a stage state. Both tables must change
// together.
constexpr bool stage_is_sampler_state[StageStateCount] = {
    false, false, false, false, false, false, false, false, false, false, false, false, false,
    true, true, false, true, true, true,
    false, false, false, false, false, false,
};

// Texture creation without a device answers with the code on which the renderer waits for the
// device to come back.
constexpr HRESULT NoDeviceResult = static_cast<HRESULT>(0x8876024E);

// As in CDX7, the handles are only cast; reference counts do not change.
IDirect3DTexture9* AsTexture(DXTexture* _texture) { return reinterpret_cast<IDirect3DTexture9*>(_texture); }
IDirect3DSurface9* AsSurface(DXSurface* _surface) { return reinterpret_cast<IDirect3DSurface9*>(_surface); }

// Hands a lock's bits, size and pitch to whichever of the outputs the caller asked for.
void ReportLock(const D3DLOCKED_RECT& _locked, const D3DSURFACE_DESC& _desc, void** _bits, uint32_t* _width,
                uint32_t* _height, int32_t* _pitch)
{
    // After a failed lock the callers pass zeroed structures, so the outputs become null and 0
    // rather than keeping old values.
    if (_bits)
        *_bits = _locked.pBits;
    if (_width)
        *_width = _desc.Width;
    if (_height)
        *_height = _desc.Height;
    if (_pitch)
        *_pitch = _locked.Pitch;
}

}  // namespace

// The object takes over _module and frees it in the destructor. A missing entry point or a failed
// creation leaves m_Direct3D null, and Init tries again. A missing D3DX library only makes
// CompileShaderFromFile fail.
CDX9::CDX9(HMODULE _module)
    : m_Module(_module)
{
    m_Direct3DCreate9 = reinterpret_cast<Direct3DCreate9Function>(GetProcAddress(m_Module, "Direct3DCreate9"));
    if (m_Direct3DCreate9)
        m_Direct3D = m_Direct3DCreate9(D3D_SDK_VERSION);
    m_D3DXModule = LoadLibraryW(L"d3dx9d.dll");
    if (m_D3DXModule)
        m_D3DXCompileShaderFromFileW = reinterpret_cast<D3DXCompileShaderFromFileWFunction>(
            GetProcAddress(m_D3DXModule, "D3DXCompileShaderFromFileW"));
}

CDX9::~CDX9()
{
    // The COM objects must go before the libraries are unloaded, because their code lives in those
    // libraries.
    Release(false);
    m_D3DXCompileShaderFromFileW = nullptr;
    if (m_D3DXModule)
        FreeLibrary(m_D3DXModule);
    m_D3DXModule = nullptr;
    m_Direct3DCreate9 = nullptr;
    if (m_Module)
        FreeLibrary(m_Module);
    m_Module = nullptr;
}

bool CDX9::IsInitialized()
{
    // Init uses this to choose between creating a device and resetting the existing one.
    return m_Direct3D && m_Direct3DDevice;
}

int CDX9::GetVersion()
{
    return 9;
}

misc::Vector<int> CDX9::GetPixelShaderVersion()
{
    // The capability packs the major version in bits 8 to 15 and the minor in bits 0 to 7:
    // 0xFFFF0300 gives (3, 0).
    return misc::Vector<int>(int((m_Caps.PixelShaderVersion >> 8) & 0xFF), int(m_Caps.PixelShaderVersion & 0xFF));
}

// The unnamed reset flag is not needed, as the state of the object decides: without a device one
// is created, otherwise the existing one is reset. Before a reset, Release(true) has to drop the
// back buffer, since Direct3D 9 refuses to reset while default-pool surfaces are still referenced.
bool CDX9::Init(HWND _window, uint32_t _width, uint32_t _height, bool _fullscreen, bool)
{
    // d3dpp, AdapterToUse and DeviceType are named as the invariant report prints them.
    D3DPRESENT_PARAMETERS d3dpp;
    std::memset(&d3dpp, 0, sizeof(d3dpp));
    d3dpp.BackBufferFormat = D3DFMT_X8R8G8B8;
    d3dpp.BackBufferCount = 1;
    // With this swap effect the back buffer's content is undefined after Present, so each frame
    // must be drawn anew; BeginScene clears it.
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.Windowed = _fullscreen ? FALSE : TRUE;
    d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // In windowed mode the size stays 0, which makes Direct3D take the size of the window's client
    // area.
    if (_fullscreen)
    {
        d3dpp.BackBufferWidth = _width;
        d3dpp.BackBufferHeight = _height;
    }

    if (!IsInitialized())
    {
        if (!m_Direct3D)
        {
            if (m_Direct3DCreate9)
                m_Direct3D = m_Direct3DCreate9(D3D_SDK_VERSION);
            if (!m_Direct3D)
                return false;
        }

        UINT AdapterToUse = D3DADAPTER_DEFAULT;
        D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
        // The default adapter with the hardware device is used unless an adapter's description
        // contains the text searched for. The first such adapter wins and gets the reference
        // device type.
        for (UINT adapter = 0; adapter < m_Direct3D->GetAdapterCount(); ++adapter)
        {
            D3DADAPTER_IDENTIFIER9 identifier;
            std::memset(&identifier, 0, sizeof(identifier));
            if (SUCCEEDED(m_Direct3D->GetAdapterIdentifier(adapter, 0, &identifier)) &&
                std::strstr(identifier.Description, "PerfHUD") != nullptr)
            {
                AdapterToUse = adapter;
                DeviceType = D3DDEVTYPE_REF;
                break;
            }
        }

        OXEL_ASSERT(!FAILED(m_Direct3D->CheckDeviceType(AdapterToUse, DeviceType, d3dpp.BackBufferFormat, d3dpp.BackBufferFormat, d3dpp.Windowed)));
        // A device left over from a half-finished set-up is released, not leaked.
        if (!OXEL_ASSERT(!m_Direct3DDevice))
        {
            m_Direct3DDevice->Release();
            m_Direct3DDevice = nullptr;
        }
        // Vertices are processed on the CPU, so no hardware vertex support is required. The
        // multithreaded flag makes the runtime guard its calls with a lock, so that several
        // threads may use the device.
        const HRESULT result = m_Direct3D->CreateDevice(
            AdapterToUse, DeviceType, _window, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &d3dpp,
            &m_Direct3DDevice);
        if (CheckDXResult(result, L"Create D3D device", 40))
        {
            // A failed creation leaves no device, so IsInitialized stays false and the next Init
            // takes this path again.
            m_Direct3DDevice = nullptr;
            return false;
        }
    }
    else
    {
        OXEL_ASSERT(m_Direct3DDevice);
        // The device object and managed textures survive a reset, but render states, bindings and
        // default-pool resources do not. After a failure the device is kept, so a later Init tries
        // the reset again.
        if (CheckDXResult(m_Direct3DDevice->Reset(&d3dpp), L"Reset D3D device", 40))
            return false;
    }

    if (CheckDXResult(m_Direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &m_Caps),
                      L"Get device capabilities", 40))
        return false;

    // GetRenderTarget adds a reference, so the old one is dropped before the pointer is
    // overwritten. Right after a create or reset, target 0 is the back buffer; SetRenderTarget and
    // CopyBackBufferRect rely on this stored pointer.
    if (m_BackBuffer)
        m_BackBuffer->Release();
    m_BackBuffer = nullptr;
    m_Direct3DDevice->GetRenderTarget(0, &m_BackBuffer);
    return true;
}

void CDX9::Release(bool _reset)
{
    if (m_BackBuffer)
        m_BackBuffer->Release();
    m_BackBuffer = nullptr;
    // A reset keeps the device because Init calls Reset on it. CDX7 differs here: it drops its
    // device and builds a new one.
    if (_reset)
        return;
    if (m_Direct3DDevice)
        m_Direct3DDevice->Release();
    m_Direct3DDevice = nullptr;
    if (m_Direct3D)
        m_Direct3D->Release();
    m_Direct3D = nullptr;
}

DXDevice* CDX9::GetDevice()
{
    // No reference is added; the caller must not release the pointer or keep it past
    // Release(false).
    return reinterpret_cast<DXDevice*>(m_Direct3DDevice);
}

uint32_t CDX9::GetTextureFilterCaps()
{
    return m_Caps.TextureFilterCaps;
}

void CDX9::EnumResolutions(ResolutionsT& _resolutions)
{
    if (!m_Direct3D)
        return;
    // Direct3D 9 lists modes per format. Only X8R8G8B8 is asked for, which is why the depth passed
    // on is a fixed 32. Modes that differ only in refresh rate reach AddResolution as repeated
    // sizes.
    const UINT count = m_Direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    for (UINT index = 0; index < count; ++index)
    {
        D3DDISPLAYMODE mode;
        std::memset(&mode, 0, sizeof(mode));
        if (SUCCEEDED(m_Direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, index, &mode)))
            AddResolution(_resolutions, mode.Width, mode.Height, 32);
    }
}

HRESULT CDX9::TestCooperativeLevel()
{
    if (!m_Direct3DDevice)
        return D3DERR_INVALIDCALL;
    // A lost device answers D3DERR_DEVICELOST until it can be restored, then
    // D3DERR_DEVICENOTRESET, at which point a reset can work.
    return m_Direct3DDevice->TestCooperativeLevel();
}

HRESULT CDX9::CreateTexture(uint32_t _width, uint32_t _height, bool _render_target, uint32_t _levels,
                            DXTexture** _texture)
{
    if (!_texture)
        return D3DERR_INVALIDCALL;
    *_texture = nullptr;
    if (!m_Direct3DDevice)
        return NoDeviceResult;
    // To Direct3D 9 a level count of 0 means a full chain down to 1x1, so it is turned into 1. A
    // normal texture with 5 keeps 5; a render target with 5 gets 1.
    const UINT levels = (!_render_target && _levels != 0) ? _levels : 1;
    IDirect3DTexture9* texture = nullptr;
    // Managed textures have a system memory copy and survive a reset. Render targets must live in
    // the default pool, so they have to be released before a reset and created again after it.
    const HRESULT result = m_Direct3DDevice->CreateTexture(
        _width, _height, levels, _render_target ? D3DUSAGE_RENDERTARGET : 0, D3DFMT_A8R8G8B8,
        _render_target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &texture, nullptr);
    *_texture = reinterpret_cast<DXTexture*>(texture);
    return result;
}

HRESULT CDX9::SetRenderTarget(DXTexture* _texture)
{
    if (!m_Direct3DDevice)
        return D3DERR_INVALIDCALL;
    // Null selects the back buffer stored by Init.
    if (!_texture)
        return m_Direct3DDevice->SetRenderTarget(0, m_BackBuffer);
    IDirect3DSurface9* surface = nullptr;
    HRESULT result = AsTexture(_texture)->GetSurfaceLevel(0, &surface);
    if (FAILED(result))
        return result;
    result = m_Direct3DDevice->SetRenderTarget(0, surface);
    // The device holds its own reference to the current target, so the local one is released
    // whether or not the call succeeded.
    surface->Release();
    return result;
}

DXSurface* CDX9::GetBackBuffer()
{
    if (!m_Direct3DDevice)
        return nullptr;
    // The surface comes with a new reference. The caller returns it with ReleaseSurface, and must
    // do so before a device reset.
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(m_Direct3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)))
        return nullptr;
    return reinterpret_cast<DXSurface*>(surface);
}

bool CDX9::BeginScene()
{
    if (!m_Direct3DDevice)
        return false;
    if (CheckDXResult(m_Direct3DDevice->BeginScene(), L"Begin scene", 30))
        return false;
    m_Direct3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // DrawPrimitiveUP ignores its format argument, so the format has to be set on the device
    // before drawing.
    return !CheckDXResult(m_Direct3DDevice->SetFVF(VertexFormat), L"SetFVF", 30);
}

bool CDX9::EndScene()
{
    if (!m_Direct3DDevice)
        return false;
    // The scene must be closed before Present. The null arguments then show the whole back buffer
    // in the device's own window.
    m_Direct3DDevice->EndScene();
    return !CheckDXResult(m_Direct3DDevice->Present(nullptr, nullptr, nullptr, nullptr), L"Present", 30);
}

void CDX9::SetDefaultRenderStates()
{
    ApplyDefaultRenderStates(false);
    // Every draw has the one vertex format, outside a frame too (work done while loading).
    if (m_Direct3DDevice)
        m_Direct3DDevice->SetFVF(VertexFormat);
}

void CDX9::SetRenderState(uint32_t _state, uint32_t _value)
{
    if (m_Direct3DDevice)
        m_Direct3DDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(_state), _value);
}

// Callers use Direct3D 7 ids. Id 13 becomes the sampler state D3DSAMP_ADDRESSU, while id 1 goes on
// as a stage state. Only the id is translated; the value is passed as it comes.
HRESULT CDX9::SetTextureStageState(uint32_t _stage, uint32_t _s, uint32_t _value)
{
    if (!m_Direct3DDevice)
        return D3DERR_INVALIDCALL;
    // Ids past the table are not sampler states; the table is never read past its end.
    if (_s < StageStateCount && stage_is_sampler_state[_s])
    {
        // Catches the two tables drifting apart: an id marked as a sampler state must have a
        // sampler state to go to.
        OXEL_ASSERT(stage_to_sampler_state[_s] != 0);
        return m_Direct3DDevice->SetSamplerState(_stage, static_cast<D3DSAMPLERSTATETYPE>(stage_to_sampler_state[_s]),
                                                 _value);
    }
    return m_Direct3DDevice->SetTextureStageState(_stage, static_cast<D3DTEXTURESTAGESTATETYPE>(_s), _value);
}

void CDX9::SetTexture(uint32_t _stage, DXTexture* _texture)
{
    if (m_Direct3DDevice)
        m_Direct3DDevice->SetTexture(_stage, AsTexture(_texture));
}

void CDX9::Clear(uint32_t _color)
{
    if (m_Direct3DDevice)
        m_Direct3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, _color, 1.0f, 0);
}

// Callers give a vertex count, but Direct3D 9 wants a primitive count. The vertices are read
// before the call returns, so the caller may reuse the memory straight away.
HRESULT CDX9::DrawPrimitiveUP(uint32_t _type, const void* _vertices, uint32_t _count, uint32_t, uint32_t _stride)
{
    if (!m_Direct3DDevice)
        return D3DERR_INVALIDCALL;
    // Primitives made of exactly the given vertices: strips and fans never read past the last one.
    uint32_t primitives = _count;
    switch (_type)
    {
    // Integer division drops an incomplete last primitive: 7 vertices make 2 triangles and the
    // seventh is ignored.
    case PrimitiveTriangleList: primitives = _count / 3; break;
    case PrimitiveLineList: primitives = _count / 2; break;
    // The counts are unsigned, so without the check 0 - 1 would wrap to 4294967295 primitives.
    // Five vertices make 4 lines.
    case PrimitiveLineStrip: primitives = _count >= 2 ? _count - 1 : 0; break;
    case PrimitiveTriangleStrip:
    // Every vertex after the first two adds a triangle: 4 vertices make 2, while 0, 1 or 2 make
    // none.
    case PrimitiveTriangleFan: primitives = _count >= 3 ? _count - 2 : 0; break;
    // Other types keep one primitive per vertex, as a point list needs.
    default: break;
    }
    return m_Direct3DDevice->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(_type), primitives, _vertices, _stride);
}

HRESULT CDX9::CompileShaderFromFile(const std::wstring& _file, const char* _entry, const char* _profile,
                                    ID3DXBuffer** _code, ID3DXBuffer** _errors, ID3DXConstantTable** _constants)
{
    if (!m_D3DXCompileShaderFromFileW)
        return -1;
    // No macros, include handler or flags are passed, so a shader file cannot rely on includes.
    // The buffers and the constant table that come back belong to the caller, who must release
    // them.
    return m_D3DXCompileShaderFromFileW(_file.c_str(), nullptr, nullptr, _entry, _profile, 0, _code, _errors,
                                        _constants);
}

void CDX9::SetPixelShader(DXPixelShader _shader)
{
    // A null shader puts the fixed-function pixel stages back in use.
    if (m_Direct3DDevice)
        m_Direct3DDevice->SetPixelShader(reinterpret_cast<IDirect3DPixelShader9*>(_shader));
}

void CDX9::ReleaseTexture(DXTexture* _texture)
{
    if (_texture)
        AsTexture(_texture)->Release();
}

uint32_t CDX9::GetLevelCount(DXTexture* _texture)
{
    // The top level is counted, so an existing texture gives at least 1.
    return _texture ? AsTexture(_texture)->GetLevelCount() : 0;
}

void CDX9::GetSurfaceLevels(DXTexture* _texture, DXSurface** _surfaces, uint32_t* _count)
{
    uint32_t found = 0;
    if (_texture && _surfaces)
    {
        IDirect3DSurface9* surface = nullptr;
        // Starting at found + 1 skips the top level. With 4 levels, indices 1, 2 and 3 are stored,
        // index 4 fails and ends the loop, and found is 3. Each stored surface carries a reference
        // that the caller returns with ReleaseSurface.
        while (SUCCEEDED(AsTexture(_texture)->GetSurfaceLevel(found + 1, &surface)))
            _surfaces[found++] = reinterpret_cast<DXSurface*>(surface);
    }
    if (_count)
        *_count = found;
}

// Only the top level is locked. Render targets from CreateTexture cannot be locked this way, so
// they give null bits and zero sizes.
void CDX9::LockTexture(DXTexture* _texture, void** _bits, uint32_t* _width, uint32_t* _height, int32_t* _pitch)
{
    D3DLOCKED_RECT locked{};
    D3DSURFACE_DESC desc{};
    if (!_texture || FAILED(AsTexture(_texture)->LockRect(0, &locked, nullptr, 0)) ||
        FAILED(AsTexture(_texture)->GetLevelDesc(0, &desc)))
    {
        locked = D3DLOCKED_RECT{};
        desc = D3DSURFACE_DESC{};
    }
    ReportLock(locked, desc, _bits, _width, _height, _pitch);
}

void CDX9::UnlockTexture(DXTexture* _texture)
{
    // Level 0 must match the level LockTexture locked.
    if (_texture)
        AsTexture(_texture)->UnlockRect(0);
}

void CDX9::ReleaseSurface(DXSurface* _surface)
{
    if (_surface)
        AsSurface(_surface)->Release();
}

void CDX9::LockSurface(DXSurface* _surface, void** _bits, uint32_t* _width, uint32_t* _height, int32_t* _pitch)
{
    D3DLOCKED_RECT locked{};
    D3DSURFACE_DESC desc{};
    // A surface from GetSurfaceLevels has its own description, so the size reported is that of its
    // level, not of the whole texture.
    if (!_surface || FAILED(AsSurface(_surface)->LockRect(&locked, nullptr, 0)) ||
        FAILED(AsSurface(_surface)->GetDesc(&desc)))
    {
        locked = D3DLOCKED_RECT{};
        desc = D3DSURFACE_DESC{};
    }
    ReportLock(locked, desc, _bits, _width, _height, _pitch);
}

void CDX9::UnlockSurface(DXSurface* _surface)
{
    if (_surface)
        AsSurface(_surface)->UnlockRect();
}

HRESULT CDX9::GetDC(DXSurface* _surface, HDC__** _dc)
{
    if (!_surface)
        return D3DERR_INVALIDCALL;
    // The device context must be handed back through ReleaseDC before the surface is used for
    // anything else.
    return AsSurface(_surface)->GetDC(_dc);
}

HRESULT CDX9::CopyBackBufferRect(DXTexture* _target, const RECT& _rect)
{
    if (!m_Direct3DDevice || !m_BackBuffer || !_target)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9* surface = nullptr;
    HRESULT result = AsTexture(_target)->GetSurfaceLevel(0, &surface);
    if (FAILED(result))
        return result;
    // The same rectangle serves as source and destination: (10, 20) to (110, 70) copies 100x50
    // pixels to the same place in the target. The target must therefore reach at least that far,
    // and must be a render-target texture. Nothing is scaled, so no filter is needed.
    result = m_Direct3DDevice->StretchRect(m_BackBuffer, &_rect, surface, &_rect, D3DTEXF_NONE);
    surface->Release();
    return result;
}

// Here _level counts from the top level as 0, unlike the array of GetSurfaceLevels, whose first
// entry is level 1. On success the caller owns a reference; on failure the output is null.
HRESULT CDX9::GetSurfaceLevel(DXTexture* _texture, uint32_t _level, DXSurface** _surface)
{
    if (!_surface)
        return D3DERR_INVALIDCALL;
    *_surface = nullptr;
    if (!_texture)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9* surface = nullptr;
    const HRESULT result = AsTexture(_texture)->GetSurfaceLevel(_level, &surface);
    if (SUCCEEDED(result))
        *_surface = reinterpret_cast<DXSurface*>(surface);
    return result;
}

HRESULT CDX9::ReleaseDC(DXSurface* _surface, HDC__* _dc)
{
    if (!_surface)
        return D3DERR_INVALIDCALL;
    // _dc must be the one GetDC gave for this same surface.
    return AsSurface(_surface)->ReleaseDC(_dc);
}

}  // namespace oxel::graphics
