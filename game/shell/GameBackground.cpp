// The animated background.
#include "game/shell/GameBackground.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/RenderState.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipObject.h"
#include "framework/sound/AudioManager.h"
#include "game/GameOptions.h"
#include "game/misc/Constants.h"

#include <algorithm>
#include <array>
#include <string>

namespace brim {

namespace {

// Texture-stage values of the drawing devices.
constexpr uint32_t OpSelectArg1 = 2;
constexpr uint32_t OpModulate = 4;
constexpr uint32_t ArgCurrent = 1;
constexpr uint32_t ArgTexture = 2;

const oxel::misc::Vector<float> ScreenCentre(512.0f, 384.0f);

oxel::core::CApplication* Application()
{
    return oxel::core::g_Application;
}

oxel::core::CResourceManager* Resources()
{
    return Application() ? Application()->GetResourceManager() : nullptr;
}

}  // namespace

CGameBackground::CGameBackground()
{
    // Without a renderer the size is 0 by 0 and no surface is made; Draw makes one once it needs
    // the copy.
    const oxel::graphics::CRenderer* renderer = Application() ? Application()->GetRenderer() : nullptr;
    CreateSurface(renderer ? renderer->GetWidth() : 0, renderer ? renderer->GetHeight() : 0);
}

CGameBackground::~CGameBackground() = default;

CGameBackground& CGameBackground::Instance()
{
    // This object lives until the program exits, so Release has to drop its clips and surface
    // while the managers behind them still exist.
    static CGameBackground background;
    return background;
}

// Const because Draw calls it. It always ends with the copy marked invalid, so a replaced surface
// is painted before it is shown.
void CGameBackground::CreateSurface(uint32_t _width, uint32_t _height) const
{
    m_SurfaceWidth = _width;
    m_SurfaceHeight = _height;
    m_Surface.Release();
    oxel::core::CResourceManager* resources = Resources();
    // A size of 0 (no window yet, or minimised) makes none; the next draw tries again.
    if (resources && _width > 0 && _height > 0)
        m_Surface = resources->CreateHeldSurface(_width, _height);
    // The corners are shifted by half a pixel so that each texel of the copy falls on one pixel
    // centre and is not blended with its neighbours: a width of 1024 spans -0.5 to 1023.5.
    const float right = static_cast<float>(_width) - 0.5f;
    const float bottom = static_cast<float>(_height) - 0.5f;
    const struct { float X, Y, U, V; } corners[6] = {
        {-0.5f, -0.5f, 0.0f, 0.0f}, {-0.5f, bottom, 0.0f, 1.0f}, {right, -0.5f, 1.0f, 0.0f},
        {right, -0.5f, 1.0f, 0.0f}, {-0.5f, bottom, 0.0f, 1.0f}, {right, bottom, 1.0f, 1.0f},
    };
    for (size_t i = 0; i < m_Quad.size(); ++i)
        m_Quad[i] = oxel::graphics::RenderVertex{corners[i].X, corners[i].Y, 0.0f, 1.0f, 0xFFFFFFFFu, 0u,
                                                 corners[i].U, corners[i].V};
    m_SurfaceValid = false;
}

void CGameBackground::LoadSettings()
{
    const oxel::core::CSettingsGroup& options = misc::GetConstants().GetChild(L"backgroud_options");
    m_SoundGroup = options.GetValue(L"sounds_group");
    int32_t index = 0;
    for (const auto& element : options.GetChild(L"order").GetChildren())
    {
        // The index also advances for entries that are skipped, so a set number stays the entry's
        // position in the list. Keeping the clips already loaded also keeps m_Clip valid when the
        // settings are read again.
        const int32_t i = index++;
        if (m_BackgroundsMap.count(i) != 0)
            continue;
        const std::string id = oxel::misc::ToNarrow(element->GetValue(L"clip_id"));
        auto clip = std::make_unique<oxel::misc::anim::CClip>();
        clip->Load(id, true);
        m_Clips[i] = std::move(clip);
        m_BackgroundsMap[i] = BackgroundInfo{id, m_SoundGroup};
    }
    OXEL_ASSERT(m_BackgroundsMap.size() > 0);
}

void CGameBackground::Init(int32_t _set, int32_t _stage)
{
    // Kept within the rays, so that advancing always reaches the next background.
    const int32_t stage = std::clamp(_stage, 0, RayCount);
    // After construction or Release the stage is -1, which no clamped stage equals, so the first
    // Init always goes through.
    if (_set == m_Set && stage == m_Stage)
        return;
    m_SurfaceValid = false;
    m_UseClip = true;
    m_Set = _set;
    m_Stage = stage;
    const int32_t count = static_cast<int32_t>(m_BackgroundsMap.size());
    // Only the clip falls back to the first one; m_Set keeps the number asked for. With 3
    // backgrounds, set 3 shows clip 0, and the next background after it is set 4.
    const int32_t index = _set >= 0 && _set < count ? _set : 0;
    const auto clip = m_Clips.find(index);
    m_Clip = clip != m_Clips.end() ? clip->second.get() : nullptr;
    if (m_Clip)
    {
        m_Clip->SetPos(ScreenCentre);
        for (int32_t n = 1; n <= RayCount; ++n)
        {
            oxel::misc::anim::CClipObject* ray = GetRay(n);
            if (!ray)
                continue;
            if (n <= m_Stage)
            {
                ray->SetVisible(true);
                ray->Play();
                // From its start, moved on through every key to its final look.
                ray->SetTime(0, true);
                ray->MoveTime(FinalRayTimeMs, true);
            }
            else
            {
                // Rays beyond the stage wait stopped and hidden until AdvanceLevel starts them one
                // by one.
                ray->Stop();
                ray->SetVisible(false);
            }
        }
        m_Clip->SetTime(FinalRayTimeMs);
    }
    DisableSounds(true);
}

// Going from stage 3 to 4 plays ray04 from its start, while the rays shown earlier are left as
// they are. At stage 8 the call hands over to Init, which shows the next set without rays.
void CGameBackground::AdvanceLevel()
{
    if (m_Stage != RayCount)
    {
        ++m_Stage;
        // Before any Init the stage goes from -1 to 0, which has no ray.
        if (m_Stage >= 1 && m_Stage <= RayCount)
        {
            if (oxel::misc::anim::CClipObject* ray = GetRay(m_Stage))
            {
                ray->SetVisible(true);
                ray->SetTime(0, true);
                ray->Play();
            }
        }
        // A frozen picture was copied without the new ray, so the next draw has to paint the copy
        // again.
        m_SurfaceValid = false;
        return;
    }
    m_Stage = 0;
    Init(m_Set + 1, 0);
}

oxel::misc::anim::CClipObject* CGameBackground::GetRay(int32_t _n) const
{
    if (!m_Clip)
        return nullptr;
    // The fixed zero suits one-digit numbers only, which RayCount = 8 guarantees for the calls
    // made here.
    const std::string id = "ray0" + std::to_string(_n);
    for (oxel::misc::anim::CClipObject* object : m_Clip->GetObjects())
    {
        if (object && object->GetId() == id)
            return object;
    }
    oxel::misc::Assert("false", __FILE__, __LINE__);
    return nullptr;
}

void CGameBackground::Update()
{
    // A frozen background stands still once its copy exists. Until a draw has filled the copy, the
    // clip goes on moving.
    if (m_Hidden || (!m_UseClip && m_SurfaceValid))
        return;
    if (m_Clip)
        m_Clip->Update();
}

// There are two ways to draw. With m_UseClip the clip is drawn directly; otherwise it is painted
// once into the surface, and later draws show only the quad textured with that copy, until
// something invalidates it.
void CGameBackground::Draw(oxel::graphics::CRenderer* _renderer) const
{
    if (m_Hidden || !_renderer)
        return;
    // The copy is unusable when the surface or its device texture is missing, or when the
    // renderer's size has changed since it was made.
    const auto stale = [&] {
        return !m_Surface.Get() || !m_Surface.Get()->GetDeviceTexture() ||
               _renderer->GetWidth() != m_SurfaceWidth || _renderer->GetHeight() != m_SurfaceHeight;
    };
    bool made = false;
    if (m_SurfaceValid && stale())
    {
        CreateSurface(_renderer->GetWidth(), _renderer->GetHeight());
        // Remembered so that a surface that has just failed to be made is not tried a second time
        // in the same draw.
        made = true;
    }
    if (m_UseClip)
    {
        if (m_Clip)
            m_Clip->Draw(_renderer);
        return;
    }
    if (!m_SurfaceValid)
    {
        if (!m_Clip)
            return;
        // A surface that could not be made (no size yet, a lost device) is tried again here.
        if (!made && stale())
            CreateSurface(_renderer->GetWidth(), _renderer->GetHeight());
        if (!m_Surface.Get() || !m_Surface.Get()->GetDeviceTexture())
            return;
        _renderer->SetRenderTarget(m_Surface.Get());
        {
            // The copy holds the picture at rest; whatever moves this draw moves the quad below.
            const oxel::graphics::CRenderStateGuard guard(_renderer);
            // Identity matrix and white, because the caller's offset and colour are applied to the
            // quad below and would otherwise count twice.
            _renderer->GetState()->SetMatrix(oxel::misc::MatrixIdentity());
            _renderer->SetColor(oxel::graphics::Color(0xFFFFFFFFu));
            m_Clip->Draw(_renderer);
        }
        // The screen becomes the target again before the quad is drawn, as the copy cannot be read
        // while it is being drawn into.
        _renderer->SetRenderTarget(nullptr);
        m_SurfaceValid = true;
    }
    oxel::graphics::DXTexture* texture = m_Surface.Get() ? m_Surface.Get()->GetDeviceTexture() : nullptr;
    if (!texture)
        return;
    // The quad is in device pixels: the draw's translation (a window's offset, a shake) is
    // scaled to them. Rotation and scale are not honoured; the copy fills the screen.
    const oxel::misc::Matrix<float>& matrix = _renderer->GetMatrix();
    // Elements 6 and 7 hold the translation: an offset of 10 units at a scale of 1.5 moves the
    // quad by 15 pixels.
    const float dx = matrix.M[6] * _renderer->GetScale().X;
    const float dy = matrix.M[7] * _renderer->GetScale().Y;
    const uint32_t color = static_cast<uint32_t>(_renderer->GetColor().ToARGB());
    // Works on a duplicate, since m_Quad must stay at rest; moving it in place would add up the
    // offsets of successive draws.
    std::array<oxel::graphics::RenderVertex, 6> quad = m_Quad;
    for (oxel::graphics::RenderVertex& vertex : quad)
    {
        vertex.X += dx;
        vertex.Y += dy;
        vertex.Diffuse = color;
    }
    oxel::graphics::CRenderCache* batch = _renderer->GetBatch();
    // Triangles queued earlier must go out before the texture and stage states change, or they
    // would be drawn with the quad's.
    batch->Flush();
    batch->SetTexture(0, texture);
    // The quad's alpha is its colour's, not the copy's.
    batch->SetTextureStageState(0, oxel::graphics::StageAlphaOp, OpSelectArg1);
    batch->SetTextureStageState(0, oxel::graphics::StageAlphaArg1, ArgCurrent);
    batch->SetAlphaBlend(false);
    batch->AddTriangles(oxel::graphics::PrimitiveTriangleList, quad.data(), static_cast<uint32_t>(quad.size()));
    batch->Flush();
    // Restored only after the flush above, which draws the quad, so that later drawing gets its
    // alpha from the texture again.
    batch->SetTextureStageState(0, oxel::graphics::StageAlphaOp, OpModulate);
    batch->SetTextureStageState(0, oxel::graphics::StageAlphaArg1, ArgTexture);
}

void CGameBackground::DisableSounds(bool _mute)
{
    // The group's name is empty until LoadSettings has read one, and then there is nothing to
    // mute.
    if (m_SoundGroup.empty() || !Application())
        return;
    if (oxel::sound::CAudioManager* audio = Application()->GetAudioManager())
        audio->SetGroupVolume(m_SoundGroup, _mute ? 0.0f : CGameOptions::Instance().GetSoundVolume());
}

void CGameBackground::Release()
{
    // Points into m_Clips, so it is cleared before the clips are destroyed.
    m_Clip = nullptr;
    m_Clips.clear();
    m_BackgroundsMap.clear();
    // With set and stage at -1 and the map empty, LoadSettings and Init start afresh after a
    // release.
    m_Set = -1;
    m_Stage = -1;
    m_Surface.Release();
    m_SurfaceValid = false;
}

}  // namespace brim
