// The renderer: device set-up, the virtual screen, scenes, device loss and surface textures.
#include "framework/graphics/Renderer.h"

#include "framework/core/LogClient.h"
#include "framework/graphics/PixelShader.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/RenderState.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/SurfaceLoader.h"
#include "framework/graphics/TextRender.h"
#include "framework/graphics/dx/DXResult.h"
#include "framework/graphics/dx/DX.h"
#include "platform/win32/Automation.h"
#include "platform/win32/InputScript.h"
#include "platform/screen/ScreenFit.h"
#include "platform/win32/Screenshot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

namespace oxel::graphics {

namespace {

// Keeps the drawing device usable for the window and brackets each frame. InitWindow and a failed
// device check both lead to InitDDraw, which releases the old device state, reads the window size,
// sets the device up and restores what depended on it. BeginScene takes the lock, tests the device
// and resets the drawing state; EndScene ends the frame and gives the lock back, so the two must
// be paired. A failed set-up leaves m_DeviceInvalid set, and the next scene tries again. The
// remaining code makes device textures for surfaces and copies surfaces, resampling when the size
// changes.
constexpr HRESULT DDERR_WRONGMODE = static_cast<HRESULT>(0x8876024B);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = static_cast<HRESULT>(0x8876024E);
constexpr uint32_t MipLevelCount = 4;
constexpr uint32_t MipMinimumSize = 32;
constexpr auto RestoreWaitStep = std::chrono::milliseconds(10);

bool IsPowerOfTwo(uint32_t _value)
{
    // A power of two has a single set bit, which subtracting 1 clears: 64 & 63 is 0, while 96 & 95
    // is 64. Zero would pass the bit test too and is excluded first.
    return _value != 0 && (_value & (_value - 1)) == 0;
}

}  // namespace

CRenderer::CRenderer(core::CApplication* _application)
    : m_Application(_application), m_TextRender(std::make_unique<CTextRender>()), m_Scale(1.0f, 1.0f),
      m_Offset(0.0f, 0.0f)
{
    CreateDX();
    m_State = std::make_unique<CRenderState>(this);
    m_Cache = std::make_unique<CRenderCache>();
    if (g_DX != nullptr)
        g_DX->EnumResolutions(m_Resolutions);
}

CRenderer::~CRenderer()
{
    // The device must still exist while things made on it are released, so DestroyDX comes last.
    // The state and the cache are members and outlive this body.
    m_TextRender.reset();
    ReleaseDDraw(false);
    DestroyDX();
}

bool CRenderer::InitWindow(bool _fullscreen, bool _bpp32, uint32_t _width, uint32_t _height)
{
    if (_fullscreen == m_FullScreen && _bpp32 == m_Bpp32 && _width == m_Width && _height == m_Height)
        return true;
    // Only a windowed resize of a window that had a size keeps the device.
    const bool reset = m_Width != 0 && m_Height != 0 && !m_FullScreen && !_fullscreen;
    // The reset decision above reads the old size and mode, so the members may change only after
    // it.
    m_FullScreen = _fullscreen;
    m_Bpp32 = _bpp32;
    m_Width = _width;
    m_Height = _height;
    return InitDDraw(reset);
}

bool CRenderer::InitDDraw(bool _reset)
{
    CRendererLock lock(this);
    if (g_DX == nullptr)
        return false;
    // Direct3D 9 is always reset after its first set-up, never made again.
    if (g_DX->GetVersion() == 9)
        _reset = true;
    GetLog().LogString(core::CLogClient::Trace, L"Initing DDraw...");
    // A full release drops shaders and surface textures; a reset keeps them, except for the render
    // targets under Direct3D 9. The same _reset must reach the release, Init and the restoring
    // below, or things would be released and not made again.
    ReleaseDDraw(_reset);
    // With a shell window this replaces m_Width and m_Height by the real client area, so it has to
    // run before Init and the aspect fit use them.
    UpdateWindowInfo();
    // Set before Init and cleared only at the end: if Init fails, the flag stays and
    // TestCooperativeLevel repeats the set-up at the next scene.
    m_DeviceInvalid = true;
    if (!g_DX->Init(ShellWindow(), m_Width, m_Height, m_FullScreen, _reset))
        return false;
    CalcAspectFit(m_Scale, m_Offset, m_SourceWidth, m_SourceHeight, static_cast<int32_t>(m_Width),
                  static_cast<int32_t>(m_Height));
    if (!_reset)
    {
        CPixelShader::CreateDeviceShaders();
        if (m_SurfaceLoader != nullptr)
            m_SurfaceLoader->RestoreLostSurfaces();
    }
    else if (g_DX->GetVersion() == 9 && m_SurfaceLoader != nullptr)
    {
        // The reset lost the render targets' textures; nothing else would make them again.
        m_SurfaceLoader->RestoreRenderTargets();
    }
    if (g_DX->IsInitialized())
        m_Cache->SetDefaults();
    GetLog().LogString(core::CLogClient::Trace, L"Finished initing DDraw.");
    m_DeviceInvalid = false;
    return true;
}

void CRenderer::ReleaseDDraw(bool _reset)
{
    CRendererLock lock(this);
    if (g_DX == nullptr)
        return;
    if (!_reset)
    {
        CPixelShader::ReleaseDeviceShaders();
        if (m_SurfaceLoader != nullptr)
            m_SurfaceLoader->InvalidateSurfaces();
    }
    else if (g_DX->GetVersion() == 9 && m_SurfaceLoader != nullptr)
        m_SurfaceLoader->ReleaseRenderTargets();
    g_DX->Release(_reset);
}

void CRenderer::GetAvailableResolutions(std::vector<Resolution>& _resolutions) const
{
    _resolutions = m_Resolutions;
}

void CRenderer::SetSourceResolution(int32_t _width, int32_t _height)
{
    m_SourceWidth = _width;
    m_SourceHeight = _height;
    // The input script's points are on this screen.
    platform::SetInputScriptScreen(_width, _height);
    // InitDDraw makes the same fit when the window changes; here the virtual screen changed, so
    // scale and offset are refreshed at once without touching the device.
    CalcAspectFit(m_Scale, m_Offset, m_SourceWidth, m_SourceHeight, static_cast<int32_t>(m_Width),
                  static_cast<int32_t>(m_Height));
}

misc::Vector<int> CRenderer::GetSourceResolution() const
{
    return misc::Vector<int>(m_SourceWidth, m_SourceHeight);
}

misc::Rect<float> CRenderer::GetActiveRect() const
{
    // The offset counts twice because the bars on opposite sides are taken as equal: a window 1920
    // wide with an offset of 240 leaves 1440 for the picture.
    return misc::Rect<float>(m_Offset.X, m_Offset.Y, static_cast<float>(m_Width) - 2.0f * m_Offset.X,
                             static_cast<float>(m_Height) - 2.0f * m_Offset.Y);
}

void CRenderer::CalcAspectFit(misc::Vector<float>& _scale, misc::Vector<float>& _offset, int32_t _source_width,
                              int32_t _source_height, int32_t _target_width, int32_t _target_height)
{
    // The platform layer's fit, which the input script aims its points with too.
    const platform::ScreenFit fit = platform::FitScreen(_source_width, _source_height, _target_width, _target_height);
    _scale = misc::Vector<float>(fit.ScaleX, fit.ScaleY);
    _offset = misc::Vector<float>(fit.OffsetX, fit.OffsetY);
}

bool CRenderer::BeginScene()
{
    // On success the lock stays held until EndScene; both failure paths give it back, since the
    // caller then must not call EndScene.
    Lock();
    if (!TestCooperativeLevel() || !g_DX->IsInitialized())
    {
        Unlock();
        return false;
    }
    // A device that refuses the scene is marked invalid, so the next call sets it up again instead
    // of failing the same way.
    if (!g_DX->BeginScene())
    {
        m_DeviceInvalid = true;
        Unlock();
        return false;
    }
    m_Cache->Reset();
    m_State->Reset();
    return true;
}

bool CRenderer::EndScene()
{
    // The cache finishes its frame before the screenshot reads the back buffer and before the
    // device ends the scene.
    m_Cache->EndFrame();
    if (platform::IsScreenshotWanted())
        WriteScreenshot();
    const bool result = g_DX->EndScene();
    ++m_PresentedFrames;
    // Matches the Lock in BeginScene; without a successful BeginScene this would unlock a mutex
    // the thread does not hold. The platform callback runs after this release.
    Unlock();
    platform::OnFramePresented();
    return result;
}

void CRenderer::WriteScreenshot()
{
    DXSurface* back_buffer = g_DX->GetBackBuffer();
    if (back_buffer == nullptr)
        return;
    void* bits = nullptr;
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;
    g_DX->LockSurface(back_buffer, &bits, &width, &height, &pitch);
    if (bits != nullptr)
        platform::WriteScreenshot(bits, width, height, pitch);
    g_DX->UnlockSurface(back_buffer);
    g_DX->ReleaseSurface(back_buffer);
}

bool CRenderer::TestCooperativeLevel()
{
    if (g_DX == nullptr)
        return false;
    if (g_DX->IsInitialized())
    {
        const HRESULT result = g_DX->TestCooperativeLevel();
        if (CheckDXResult(result, L"Test cooperative level", core::CLogClient::Info))
        {
            m_DeviceInvalid = true;
            // These two codes fall through to a new set-up right away. Other failures return
            // false, and the flag just set brings the set-up on a later call, once the device test
            // passes.
            if (result != DDERR_WRONGMODE && result != D3DERR_DEVICENOTRESET)
                return false;
        }
    }
    if (m_DeviceInvalid || !g_DX->IsInitialized())
        InitDDraw(false);
    // True does not promise a working device: the result of InitDDraw is dropped, and BeginScene
    // checks IsInitialized for itself.
    return true;
}

bool CRenderer::CreateSurface(CSurface* _surface, bool _wait)
{
    if (_surface == nullptr || g_DX == nullptr)
        return false;
    Lock();
    const bool render_target = (_surface->m_Flags & CSurface::FlagRenderTarget) != 0;
    uint32_t levels = 0;
    // Mip levels go only to square power-of-two surfaces of at least 32 pixels that ask for them:
    // 64x64 gets 4, while 64x32 and 16x16 get 0.
    if (!render_target && (_surface->m_Flags & CSurface::FlagMipmaps) != 0)
    {
        const uint32_t width = _surface->m_Width;
        levels = MipLevelCount;
        if (width != _surface->m_Height || width < MipMinimumSize || !IsPowerOfTwo(width))
            levels = 0;
    }
    _surface->m_MipmapLevels = levels;
    // The old texture goes before the new one is tried, so after a failure the surface has lost
    // it.
    _surface->ReleaseDeviceTexture();

    for (;;)
    {
        // Stays negative when no texture could be tried, so an uninitialized device that is not
        // waited for reports failure.
        HRESULT result = -1;
        bool wait = false;
        if (g_DX->IsInitialized())
        {
            result = g_DX->CreateTexture(_surface->m_Width, _surface->m_Height, render_target, levels,
                                         &_surface->m_DeviceTexture);
            const bool failed = CheckDXResult(result, L"Create surface", core::CLogClient::Error);
            // Only this error is worth another try; any other failure ends the loop at once.
            wait = failed && result == DDERR_UNSUPPORTEDMODE && _wait && !IsShutDown();
        }
        else
            wait = _wait && !IsShutDown();

        if (!wait)
        {
            Unlock();
            return result >= 0;
        }
        GetLog().LogString(core::CLogClient::Trace, L"Waiting for restore device.");
        // Other threads need the lock to bring the device back. It is recursive and this frees one
        // level, so a caller that waits should not already hold it.
        Unlock();
        std::this_thread::sleep_for(RestoreWaitStep);
        Lock();
    }
}

bool CRenderer::CreateCopyTexture(const CSurface& _source, CSurface& _target, uint32_t _width, uint32_t _height)
{
    // Made on a surface of its own: a refused texture leaves the target with its old size, which
    // its memory copy and texture still have, and with its old texture.
    CSurface made(_width, _height, _source.m_Format,
                  _source.m_Flags & (CSurface::FlagMipmaps | CSurface::FlagRenderTarget));
    if (!CreateSurface(&made, false))
        return false;
    _target.ReleaseDeviceTexture();
    // Taking the pointer out of the temporary leaves the target as the texture's one holder when
    // the temporary is destroyed.
    _target.m_DeviceTexture = std::exchange(made.m_DeviceTexture, nullptr);
    _target.m_Format = made.m_Format;
    _target.m_Width = made.m_Width;
    _target.m_Height = made.m_Height;
    _target.m_MipmapLevels = made.m_MipmapLevels;
    _target.m_Flags = made.m_Flags;
    return true;
}

bool CRenderer::CreateSurfaceCopy(CSurface* _source, CSurface* _target)
{
    if (_source == nullptr || _target == nullptr)
        return false;
    CRendererLock lock(this);
    // A copy without a texture to hold it failed; say so.
    if (!CreateCopyTexture(*_source, *_target, _source->m_Width, _source->m_Height))
        return false;

    // The target's old memory copy may have another size.
    _target->m_Buffer.reset(new uint32_t[size_t(_target->m_Width) * _target->m_Height]());
    // Four bytes per pixel. The source's size fits the target's buffer exactly, because
    // CreateCopyTexture has just given the target that size.
    const size_t bytes = size_t(_source->m_Width) * _source->m_Height * 4;
    if (_source->m_Buffer != nullptr)
        std::memcpy(_target->m_Buffer.get(), _source->m_Buffer.get(), bytes);
    else
    {
        _source->CreateBuffer();
        _source->LoadBuffer();
        std::memcpy(_target->m_Buffer.get(), _source->m_Buffer.get(), bytes);
        _source->DropBuffer();
    }
    _target->CommitBits();
    return true;
}

// Resamples by averaging a box of source pixels for each target pixel. Empty sizes are refused
// first: a zero target would divide by zero, and a zero source would make source_width - 1 wrap
// around.
bool CRenderer::CreateSurfaceCopy(CSurface* _source, CSurface* _target, int32_t _width, int32_t _height)
{
    if (_source == nullptr || _target == nullptr || _width <= 0 || _height <= 0 || _source->m_Width == 0 ||
        _source->m_Height == 0)
        return false;
    CRendererLock lock(this);
    if (!CreateCopyTexture(*_source, *_target, static_cast<uint32_t>(_width), static_cast<uint32_t>(_height)))
        return false;

    _target->m_Buffer.reset(new uint32_t[size_t(_target->m_Width) * _target->m_Height]());
    // Remembers whether the source's memory copy was made just for this call, so that one which
    // was already there is not dropped at the end.
    const bool own_source_buffer = _source->m_Buffer == nullptr;
    if (own_source_buffer)
    {
        _source->CreateBuffer();
        _source->LoadBuffer();
    }

    const uint32_t source_width = _source->m_Width;
    const uint32_t source_height = _source->m_Height;
    const float ratio_x = static_cast<float>(source_width) / static_cast<float>(_width);
    const float ratio_y = static_cast<float>(source_height) / static_cast<float>(_height);
    // An enlarging copy has boxes of less than a pixel: it takes the nearest sample instead.
    const uint32_t box_width = std::max<uint32_t>(1, static_cast<uint32_t>(ratio_x));
    // The box is the ratio rounded down. Going from 100 to 40 columns the ratio is 2.5 and the box
    // 2: target column 1 averages source columns 2 and 3, and target column 2 starts at 5.
    const uint32_t box_height = std::max<uint32_t>(1, static_cast<uint32_t>(ratio_y));
    const float area = static_cast<float>(box_width * box_height);
    const uint32_t* source = _source->m_Buffer.get();
    uint32_t* target = _target->m_Buffer.get();
    for (int32_t y = 0; y < _height; ++y)
    {
        const uint32_t top = static_cast<uint32_t>(static_cast<float>(y) * ratio_y);
        for (int32_t x = 0; x < _width; ++x)
        {
            const uint32_t left = static_cast<uint32_t>(static_cast<float>(x) * ratio_x);
            float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (uint32_t row = top; row < top + box_height; ++row)
            {
                // Clamped to the last row, as the columns are below, so that float rounding of the
                // start position cannot read past the buffer.
                const uint32_t sy = std::min(row, source_height - 1);
                for (uint32_t column = left; column < left + box_width; ++column)
                {
                    const uint32_t pixel = source[size_t(sy) * source_width + std::min(column, source_width - 1)];
                    sums[0] += static_cast<float>((pixel >> 24) & 0xFF);
                    sums[1] += static_cast<float>((pixel >> 16) & 0xFF);
                    sums[2] += static_cast<float>((pixel >> 8) & 0xFF);
                    sums[3] += static_cast<float>(pixel & 0xFF);
                }
            }
            // The mean is cut, not rounded: 255 and 0 average to 127.
            const uint32_t alpha = static_cast<uint32_t>(sums[0] / area);
            const uint32_t red = static_cast<uint32_t>(sums[1] / area);
            const uint32_t green = static_cast<uint32_t>(sums[2] / area);
            const uint32_t blue = static_cast<uint32_t>(sums[3] / area);
            target[size_t(y) * _width + x] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    }
    _target->CommitBits();
    if (own_source_buffer)
        _source->DropBuffer();
    return true;
}

}  // namespace oxel::graphics
