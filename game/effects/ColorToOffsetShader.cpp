// The colour-to-offset pass.
#include "game/effects/ColorToOffsetShader.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/PixelShader.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/dx/DXResult.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Color.h"

#include <algorithm>
#include <cmath>

namespace brim::effects {

CColorToOffsetShader g_ColorToOffsetShader;

namespace {

constexpr int32_t StartWidth = 1024;
constexpr int32_t StartHeight = 768;
constexpr uint32_t OpaqueBlack = 0xFF000000u;
// Texture filters of the drawing devices; linear is what every stage uses otherwise.
constexpr uint32_t FilterPoint = 1;
constexpr uint32_t FilterLinear = 2;
const wchar_t* const ShaderFile = L"scripts\\shaders\\color_to_offset.txt";
// How far from its pixel the shader reads the scene, at most, as a part of the surface's width
// and height (the shader file says so too).
constexpr float ShaderReach = 0.03f;

oxel::core::CResourceManager* Resources()
{
    return oxel::core::g_Application ? oxel::core::g_Application->GetResourceManager() : nullptr;
}

oxel::graphics::CRenderer* ApplicationRenderer()
{
    return oxel::core::g_Application ? oxel::core::g_Application->GetRenderer() : nullptr;
}

void LogOff(const wchar_t* _why)
{
    oxel::core::GetLog().LogString(oxel::core::CLogClient::Warning, std::wstring(L"Colour-to-offset pass off: ") + _why);
}

bool HasDeviceTexture(oxel::graphics::CSurface* _surface)
{
    return _surface != nullptr && _surface->IsValid();
}

// The quad over the pixels of a rectangle of a surface of that size, as Direct3D places pixel
// centres: corners half a pixel before them, texture coordinates as the whole surface's quad has
// them there.
void SetQuad(std::array<oxel::graphics::RenderVertex, CColorToOffsetShader::QuadVertexCount>& _quad, int32_t _width,
             int32_t _height, const RECT& _pixels)
{
    const float w = static_cast<float>(_width);
    const float h = static_cast<float>(_height);
    const float left = static_cast<float>(_pixels.left) - 0.5f;
    const float top = static_cast<float>(_pixels.top) - 0.5f;
    const float right = static_cast<float>(_pixels.right) - 0.5f;
    const float bottom = static_cast<float>(_pixels.bottom) - 0.5f;
    const float u0 = static_cast<float>(_pixels.left) / w, u1 = static_cast<float>(_pixels.right) / w;
    const float v0 = static_cast<float>(_pixels.top) / h, v1 = static_cast<float>(_pixels.bottom) / h;
    const struct { float X, Y, U, V; } corners[CColorToOffsetShader::QuadVertexCount] = {
        {left, top, u0, v0}, {left, bottom, u0, v1}, {right, top, u1, v0},
        {right, top, u1, v0}, {left, bottom, u0, v1}, {right, bottom, u1, v1},
    };
    for (size_t i = 0; i < _quad.size(); ++i)
        _quad[i] = oxel::graphics::RenderVertex{corners[i].X, corners[i].Y, 0.0f, 1.0f, 0xFFFFFFFFu, 0u,
                                                corners[i].U, corners[i].V};
}

void SetQuad(std::array<oxel::graphics::RenderVertex, CColorToOffsetShader::QuadVertexCount>& _quad, int32_t _width,
             int32_t _height)
{
    SetQuad(_quad, _width, _height, RECT{0, 0, _width, _height});
}

// The whole pixels that vertices within the bounds may cover, one more on each side, within the
// surface; everything when a position is not a number.
RECT Covered(const oxel::graphics::CRenderCache::Bounds& _bounds, int32_t _width, int32_t _height)
{
    if (!(std::isfinite(_bounds.Left) && std::isfinite(_bounds.Top) && std::isfinite(_bounds.Right) &&
          std::isfinite(_bounds.Bottom)))
        return RECT{0, 0, _width, _height};
    const auto pixel = [](float _value, int32_t _limit) {
        return static_cast<int32_t>(std::clamp(_value, -1.0f, static_cast<float>(_limit) + 1.0f));
    };
    return RECT{std::max(0, pixel(std::floor(_bounds.Left), _width) - 1),
                std::max(0, pixel(std::floor(_bounds.Top), _height) - 1),
                std::min(_width, pixel(std::ceil(_bounds.Right), _width) + 2),
                std::min(_height, pixel(std::ceil(_bounds.Bottom), _height) + 2)};
}

}  // namespace

CColorToOffsetShader::CColorToOffsetShader()
{
    SetQuad(m_Quad, StartWidth, StartHeight);
}

CColorToOffsetShader::~CColorToOffsetShader()
{
    // The shader's code belongs to the drawing module, which may be unloaded before statics end:
    // a shader not released by then is left to the process's end.
    (void)m_Shader.release();
}

bool CColorToOffsetShader::IsSupported()
{
    return oxel::graphics::g_DX != nullptr && oxel::graphics::g_DX->GetPixelShaderVersion().X >= 2;
}

bool CColorToOffsetShader::IsReady() const
{
    return oxel::graphics::CPixelShader::FindDeviceHandle(m_Shader.get()) != nullptr &&
           HasDeviceTexture(m_SceneSurface.Get()) && HasDeviceTexture(m_OffsetSurface.Get());
}

void CColorToOffsetShader::Init()
{
    Release();
    if (!IsSupported())
    {
        LogOff(L"no pixel shaders on this device");
        return;
    }
    oxel::graphics::CRenderer* renderer = ApplicationRenderer();
    if (renderer)
        CreateSurfaces(static_cast<int32_t>(renderer->GetWidth()), static_cast<int32_t>(renderer->GetHeight()));
    m_Shader = std::make_unique<oxel::graphics::CPixelShader>();
    m_Shader->Load(ShaderFile, "ps_main", "ps_2_0");
    // Composing through no shader, or from a missing surface, would replace the picture with
    // whatever the device holds: the pass stays off instead.
    if (oxel::graphics::CPixelShader::FindDeviceHandle(m_Shader.get()) == nullptr)
    {
        LogOff(L"the shader did not load");
        return;
    }
    if (!HasDeviceTexture(m_SceneSurface.Get()) || !HasDeviceTexture(m_OffsetSurface.Get()))
    {
        LogOff(L"no surface");
        return;
    }
    m_Enabled = true;
    oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Info, L"Colour-to-offset pass on (%d x %d)", m_Width,
                                   m_Height);
}

void CColorToOffsetShader::WarmUp()
{
    using namespace oxel::graphics;
    CRenderer* renderer = ApplicationRenderer();
    if (!m_Enabled || m_Running || !renderer || !IsReady())
        return;
    CRendererLock lock(renderer);
    CRenderCache* batch = renderer->GetBatch();
    batch->Flush();
    const bool additive = renderer->GetBlendMode() == BlendAdditive;
    // The effects drawn into the offset surface sample textures of one level with sides of powers
    // of two, filtered as the renderer filters every texture.
    DXTexture* texture = nullptr;
    if (SUCCEEDED(g_DX->CreateTexture(1, 1, false, 1, &texture)) && texture)
    {
        const RenderVertex point{0.0f, 0.0f, 0.0f, 1.0f, 0u, 0u, 0.0f, 0.0f};
        const RenderVertex nothing[3] = {point, point, point};
        renderer->SetRenderTarget(m_OffsetSurface.Get());
        batch->SetPixelShader(DXPixelShader{});
        batch->SetTexture(0, texture);
        for (const bool mode : {false, true})
        {
            batch->SetAlphaBlend(mode);
            batch->AddTriangles(PrimitiveTriangleList, nothing, 3);
            batch->Flush();
        }
        batch->SetTexture(0, nullptr);
        batch->SetAlphaBlend(additive);
        renderer->SetRenderTarget(nullptr);
        batch->ApplyStates(false);
        g_DX->ReleaseTexture(texture);
    }
    std::array<RenderVertex, QuadVertexCount> nothing;
    SetQuad(nothing, m_Width, m_Height, RECT{0, 0, 0, 0});
    Compose(renderer, RECT{0, 0, 1, 1}, nothing);
}

void CColorToOffsetShader::Release()
{
    if (m_Running)
    {
        if (oxel::graphics::CRenderer* renderer = ApplicationRenderer())
        {
            renderer->SetRenderTarget(nullptr);
            renderer->GetBatch()->WatchTarget(nullptr);
        }
    }
    m_Running = false;
    m_Enabled = false;
    ReleaseSurfaces();
    m_Shader.reset();
}

void CColorToOffsetShader::ReleaseSurfaces()
{
    m_SceneSurface.Release();
    m_OffsetSurface.Release();
}

void CColorToOffsetShader::CreateSurfaces(int32_t _width, int32_t _height)
{
    ReleaseSurfaces();
    m_Width = _width;
    m_Height = _height;
    m_OffsetsDirty = true;
    SetQuad(m_Quad, _width, _height);
    oxel::core::CResourceManager* resources = Resources();
    // A size of 0 (minimised) makes none; the next pass tries again.
    if (!resources || _width <= 0 || _height <= 0)
        return;
    for (oxel::core::CHeldSurface* surface : {&m_SceneSurface, &m_OffsetSurface})
        *surface = resources->CreateHeldSurface(static_cast<uint32_t>(_width), static_cast<uint32_t>(_height));
}

void CColorToOffsetShader::StartSurface(oxel::graphics::CRenderer* _renderer)
{
    if (!m_Enabled || m_Running || !_renderer)
        return;
    const int32_t width = static_cast<int32_t>(_renderer->GetWidth());
    const int32_t height = static_cast<int32_t>(_renderer->GetHeight());
    if (width != m_Width || height != m_Height || !HasDeviceTexture(m_SceneSurface.Get()) ||
        !HasDeviceTexture(m_OffsetSurface.Get()))
        CreateSurfaces(width, height);
    // Surfaces that could not be made (a lost device) leave this frame on the screen.
    if (!IsReady())
        return;

    // Whole targets cleared by the device: a full-screen fill would blend every pixel, and would
    // leave the black bars as the last frame left them. The offset surface keeps its black from
    // one pass to the next where the last one drew no offsets.
    oxel::graphics::CRenderCache* batch = _renderer->GetBatch();
    batch->Flush();
    if (m_OffsetsDirty)
    {
        _renderer->SetRenderTarget(m_OffsetSurface.Get());
        batch->ApplyStates(false);
        oxel::graphics::g_DX->Clear(OpaqueBlack);
        m_OffsetsDirty = false;
    }
    // The scene is drawn on the screen itself, which the pass's picture replaces from here on.
    _renderer->SetRenderTarget(nullptr);
    batch->ApplyStates(false);
    oxel::graphics::g_DX->Clear(OpaqueBlack);
    batch->WatchTarget(m_OffsetSurface.Get()->GetDeviceTexture());
    m_Composed = RECT{0, 0, 0, 0};
    m_Running = true;
}

void CColorToOffsetShader::Apply(oxel::graphics::CRenderer* _renderer, bool _offset)
{
    if (!m_Enabled || !m_Running || !_renderer)
        return;
    _renderer->SetRenderTarget(_offset ? m_OffsetSurface.Get() : nullptr);
}

void CColorToOffsetShader::FlushSurface(oxel::graphics::CRenderer* _renderer)
{
    using namespace oxel::graphics;
    if (!m_Enabled || !m_Running || !_renderer)
        return;
    m_Running = false;
    CRenderCache* batch = _renderer->GetBatch();
    batch->Flush();
    _renderer->SetRenderTarget(nullptr);
    const CRenderCache::Bounds drawn = batch->GetWatchedBounds();
    batch->WatchTarget(nullptr);
    // A device texture lost within the frame leaves nothing to compose.
    if (!IsReady() || !drawn.Any)
        return;
    m_OffsetsDirty = true;
    // Where no offset was drawn the shader shows the scene as it is, which the screen already
    // holds: only the pixels of the drawn offsets are composed, from a copy of the scene around
    // them as far as the shader reaches.
    const RECT composed = Covered(drawn, m_Width, m_Height);
    if (composed.left >= composed.right || composed.top >= composed.bottom)
        return;
    const int32_t reach_x = static_cast<int32_t>(std::ceil(ShaderReach * static_cast<float>(m_Width))) + 1;
    const int32_t reach_y = static_cast<int32_t>(std::ceil(ShaderReach * static_cast<float>(m_Height))) + 1;
    const RECT read{std::max(0, composed.left - reach_x), std::max(0, composed.top - reach_y),
                    std::min(m_Width, composed.right + reach_x), std::min(m_Height, composed.bottom + reach_y)};
    std::array<RenderVertex, QuadVertexCount> quad;
    SetQuad(quad, m_Width, m_Height, composed);
    if (Compose(_renderer, read, quad))
        m_Composed = composed;
}

bool CColorToOffsetShader::Compose(oxel::graphics::CRenderer* _renderer, const RECT& _read,
                                   const std::array<oxel::graphics::RenderVertex, QuadVertexCount>& _quad)
{
    using namespace oxel::graphics;
    CRenderCache* batch = _renderer->GetBatch();
    batch->ApplyStates(false);
    if (CheckDXResult(g_DX->CopyBackBufferRect(m_SceneSurface.Get()->GetDeviceTexture(), _read),
                      L"CopyBackBufferRect", 30))
        return false;
    const bool additive = _renderer->GetBlendMode() == BlendAdditive;
    batch->SetTexture(0, m_SceneSurface.Get()->GetDeviceTexture());
    batch->SetTexture(1, m_OffsetSurface.Get()->GetDeviceTexture());
    // The surfaces are read at whole pixels: sampling the nearest one shows the same where nothing
    // moves, moves the rest by whole pixels, and costs a quarter of the reads of filtering.
    for (uint32_t stage = 0; stage < 2; ++stage)
    {
        batch->SetTextureStageState(stage, StageMagFilter, FilterPoint);
        batch->SetTextureStageState(stage, StageMinFilter, FilterPoint);
    }
    batch->SetPixelShader(CPixelShader::FindDeviceHandle(m_Shader.get()));
    batch->SetAlphaBlend(additive);
    // The cache's states go to the device first, so that the blend set next is the one drawn with.
    batch->ApplyStates(false);
    g_DX->SetRenderState(RenderStateSrcBlend, BlendFactorOne);
    g_DX->SetRenderState(RenderStateDestBlend, BlendFactorZero);
    batch->AddTriangles(PrimitiveTriangleList, _quad.data(), QuadVertexCount);
    batch->Flush();
    batch->SetPixelShader(DXPixelShader{});
    batch->SetTexture(1, nullptr);
    for (uint32_t stage = 0; stage < 2; ++stage)
    {
        batch->SetTextureStageState(stage, StageMagFilter, FilterLinear);
        batch->SetTextureStageState(stage, StageMinFilter, FilterLinear);
    }
    // Back to the blending the renderer's mode draws with, which is what the cache last applied.
    g_DX->SetRenderState(RenderStateSrcBlend, BlendFactorSrcAlpha);
    g_DX->SetRenderState(RenderStateDestBlend, additive ? BlendFactorOne : BlendFactorInvSrcAlpha);
    return true;
}

void CColorToOffsetShader::SetEnabled(bool _enabled)
{
    const bool loaded = oxel::graphics::CPixelShader::FindDeviceHandle(m_Shader.get()) != nullptr &&
                        m_SceneSurface.Get() != nullptr && m_OffsetSurface.Get() != nullptr;
    if (_enabled && !(IsSupported() && loaded))
    {
        oxel::misc::Assert("false && \"Shaders not allowed\"", __FILE__, __LINE__);
        return;
    }
    if (!_enabled && m_Running)
    {
        // A pass switched off while open leaves the frame's drawing on the screen.
        if (oxel::graphics::CRenderer* renderer = ApplicationRenderer())
        {
            renderer->SetRenderTarget(nullptr);
            renderer->GetBatch()->WatchTarget(nullptr);
        }
        m_Running = false;
    }
    m_Enabled = _enabled;
}

void StartShaderSurface(oxel::graphics::CRenderer* _renderer)
{
    g_ColorToOffsetShader.StartSurface(_renderer);
}

void SetShaderSurface(oxel::graphics::CRenderer* _renderer, bool _offset)
{
    g_ColorToOffsetShader.Apply(_renderer, _offset);
}

void FlushShaderSurface(oxel::graphics::CRenderer* _renderer)
{
    g_ColorToOffsetShader.FlushSurface(_renderer);
}

}  // namespace brim::effects
