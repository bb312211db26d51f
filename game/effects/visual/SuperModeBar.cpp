// The score-frenzy bar.
#include "game/effects/visual/SuperModeBar.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Color.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/Matrix.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/gameplay/GameField.h"
#include "game/misc/Constants.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brim::effects::visual {

namespace {

// Shows a bar made of a progress strip cut to the fill, a row of faces that light one after
// another, and dust at the strip's end. The constructor turns pixel sizes into fractions of the
// bar's width, so UpdateFill can compare them with the fill. UpdateFill works out widths, lit
// faces and alphas, and DrawUnderCaps reads them. SetFrenzy switches to a mode where the strip
// stays full and the faces go out as the fill drops. ShowAppearing and Update run a separate
// fade-in.
const wchar_t* const ProgressImage = L"screens_game_score_frenzy_progress";
const wchar_t* const FrenzyOnImage = L"screens_game_score_frenzy_frenzy_on";
const wchar_t* const FrenzyOffImage = L"screens_game_score_frenzy_frenzy_off";
const char* const DustEffect = "DustOutFromBar";
const char* const FaceTurnOffEffect = "FaceTurnOff";
const char* const BarBlowEffect = "BarBlowOnScoreFrenzy";
const char* const CentralBlowEffect = "CentralBlowOnScoreFrenzy";
const char* const FaceBlowEffect = "FaceBlowOnScoreFrenzy";

// Below this fill the bar shows no dust.
constexpr float DustFillThreshold = 0.01f;
constexpr float FullAlpha = 255.0f;

CSuperModeBar::Settings& ClassSettings()
{
    static CSuperModeBar::Settings settings;
    return settings;
}

const oxel::core::CSettingsGroup* FindComposite(const char* _name)
{
    const oxel::core::CSettingsGroup* effects =
        oxel::core::g_Application ? oxel::core::g_Application->GetSettings().GetChildRef(L"Effects") : nullptr;
    const std::string name(_name);
    return effects ? effects->GetChildByAttributeRef(L"composite", L"id", std::wstring(name.begin(), name.end()), true)
                   : nullptr;
}

// The bar goes on without it: the effect shows nothing.
void ReportMissingComposite(const char* _name)
{
    const std::string name(_name);
    oxel::core::GetLog().LogString(oxel::core::CLogClient::Warning,
                                   L"The super mode bar's composite effect \"" + std::wstring(name.begin(), name.end()) +
                                       L"\" is missing");
}

// The frame at time 0 of an image and its size; none when the image is unknown.
const oxel::graphics::CTexture* FirstFrame(const wchar_t* _image_id, oxel::misc::Vector<int>& _size)
{
    oxel::core::CResourceManager* resources =
        oxel::core::g_Application ? oxel::core::g_Application->GetResourceManager() : nullptr;
    oxel::graphics::CAnimatedTexture* texture = resources ? resources->GetTexture(_image_id) : nullptr;
    if (!texture)
    {
        _size = oxel::misc::Vector<int>(0, 0);
        return nullptr;
    }
    _size = oxel::misc::Vector<int>(texture->GetWidth(), texture->GetHeight());
    return texture->GetTexture(0.0f);
}

}  // namespace

CSuperModeBar::CSuperModeBar(CGameField* _field, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_Field(_field), m_Settings(ClassSettings())
{
    m_Progress = FirstFrame(ProgressImage, m_ProgressSize);
    m_FrenzyOn = FirstFrame(FrenzyOnImage, m_FaceSize);
    oxel::misc::Vector<int> off_size;
    // The size of the unlit image is dropped: faces are laid out by the lit image's size.
    m_FrenzyOff = FirstFrame(FrenzyOffImage, off_size);

    m_ProgressDest = oxel::misc::Rect<float>(0.0f, 0.0f, 0.0f, m_Settings.Size.Y);
    m_ProgressSource = oxel::misc::Rect<int>(0, 0, 0, m_ProgressSize.Y);

    // A bar without width has no fractions: it draws nothing. Fewer than two faces leave no
    // step between faces: one face stands at the side offset.
    m_HasBar = m_Settings.Size.X > 0.0f;
    m_FacesCount = std::max(m_Settings.FacesCount, 1);
    if (m_HasBar)
    {
        // With a width of 400, side offset 20, face width 40 and five faces: side 0.05, face 0.1,
        // step (1 - 0.1 - 0.1) / 4 = 0.2. In pixels the faces start at 20, 100, 180, 260 and 340,
        // and the last ends 20 short of the right edge.
        m_Side = static_cast<float>(m_Settings.SideOffset) / m_Settings.Size.X;
        m_Face = static_cast<float>(m_FaceSize.X) / m_Settings.Size.X;
        m_Step = m_Settings.FacesCount >= 2
                     ? (1.0f - 2.0f * m_Side - m_Face) / static_cast<float>(m_Settings.FacesCount - 1)
                     : 0.0f;
        m_SideOffsetPixels = m_Side * m_Settings.Size.X;
        m_FaceStepPixels = m_Step * m_Settings.Size.X;
    }

    const oxel::core::CSettingsGroup* dust = FindComposite(DustEffect);
    if (dust)
        m_Dust.Load(*dust);
    else
        ReportMissingComposite(DustEffect);
    m_Dust.AttachTimer(nullptr);
    m_Dust.SetPosition(oxel::misc::Vector<float>(0.0f, 0.0f));
    m_Dust.SaveEmission();
    m_Dust.SetEmitterSize(
        oxel::misc::Vector<float>(m_Settings.DustEmWidth, m_Settings.Size.Y * m_Settings.DustEmHeightKoef), true);
}

oxel::misc::Vector<float> CSuperModeBar::GetFacePosition(int _index) const
{
    // Relative to the bar: DrawUnderCaps adds the bar's offset through its matrix, while
    // FaceCentre adds it itself for effects placed on the field.
    return oxel::misc::Vector<float>(m_SideOffsetPixels + static_cast<float>(_index) * m_FaceStepPixels, 0.0f);
}

oxel::misc::Vector<float> CSuperModeBar::FaceCentre(int _index) const
{
    return GetFacePosition(_index) + m_Settings.Offset +
           oxel::misc::Vector<float>(static_cast<float>(m_FaceSize.X / 2), static_cast<float>(m_FaceSize.Y / 2));
}

void CSuperModeBar::UpdateFill(float _fill)
{
    const float fill = std::max(_fill, 0.0f);
    m_Dust.ScaleEmission(fill > DustFillThreshold && !m_Frenzy ? 1.0f : 0.0f);

    if (m_Frenzy)
    {
        m_ProgressDest.Width = m_Settings.Size.X;
        m_ProgressSource.Width = m_ProgressSize.X;
    }
    else
    {
        m_ProgressDest.Width = m_Settings.Size.X * fill;
        m_ProgressSource.Width = oxel::misc::TruncateToInteger<int>(static_cast<float>(m_ProgressSize.X) * fill);
    }
    // A fill too small for one whole source pixel, such as 0.002 of 300, is cut to 0. The target
    // width follows, so DrawUnderCaps skips the strip instead of stretching an empty source.
    if (m_ProgressSource.Width == 0)
        m_ProgressDest.Width = 0.0f;
    // The dust sits at the strip's right end, at half the bar's height.
    m_Dust.SetPosition(oxel::misc::Vector<float>(m_ProgressDest.Width, m_Settings.Size.Y / 2.0f));

    if (!m_HasBar)
        return;
    // The faces light over their own width; between them the fill runs through the gap.
    float step = m_Step;
    float gap = m_Step - m_Face;
    // With one face, or faces too wide to leave a step, a face's own width serves as the step,
    // without a gap.
    if (step <= 0.0f)
    {
        step = m_Face;
        gap = 0.0f;
    }
    if (step > 0.0f)
    {
        // Shifted so that each step begins with the gap and ends with a face. With side 0.05, face
        // 0.1 and step 0.2, a fill of 0.5 gives x = 0.55: two faces lit and a remainder of 0.15.
        // That is 0.05 past the gap, half of the third face, so its alpha is 127.
        const float x = fill - m_Side + gap;
        // Floor matters for a negative x, which occurs before the first face when there is no gap:
        // it gives -1, which matches no face when drawing, where plain truncation would give 0.
        m_LitFaces = oxel::misc::TruncateToInteger<int>(std::floor(x / step));
        const float remainder = x - static_cast<float>(m_LitFaces) * step;
        m_NextFaceAlpha =
            remainder > gap && m_Face > 0.0f
                ? oxel::misc::TruncateToInteger<int>((remainder - gap) * FullAlpha / m_Face)
                : 0;
        // Past the last face nothing more lights, and no face beyond it can go dark.
        if (m_LitFaces >= m_FacesCount)
        {
            m_LitFaces = m_FacesCount;
            m_NextFaceAlpha = 0;
        }
    }
    else
    {
        // Here the faces have no width either, so there is nothing to fade over: the count jumps
        // from 0 to 1 at the side offset.
        m_LitFaces = fill >= m_Side ? 1 : 0;
        m_NextFaceAlpha = 0;
    }

    if (!m_Frenzy)
        return;
    // The strip stays opaque while a face is lit, then fades with the rest of the fill. With side
    // 0.05 and face 0.1, a fill of 0.075 gives 127. The test for a sum of zero or less guards the
    // division.
    m_ProgressAlpha = m_LitFaces >= 1 || m_Face + m_Side <= 0.0f
                          ? 255
                          : oxel::misc::TruncateToInteger<int>(fill * FullAlpha / (m_Face + m_Side));
    // Each face that went dark since the last call gets one turn-off effect: a drop from 5 lit
    // faces to 3 adds them at faces 3 and 4.
    if (m_LitFaces >= 0 && m_LitFaces < m_FrenzyLitFaces)
        for (int face = m_LitFaces; face < m_FrenzyLitFaces; ++face)
            AddComposite(FaceTurnOffEffect, FaceCentre(face), nullptr);
    m_FrenzyLitFaces = m_LitFaces;
}

void CSuperModeBar::SetFrenzy(bool _on)
{
    m_Frenzy = _on;
    m_FrenzyLitFaces = 0;
    if (!_on)
        return;
    // Frenzy counts as starting with all faces lit, so the first UpdateFill after this adds
    // turn-off effects for those the fill no longer reaches.
    m_FrenzyLitFaces = m_FacesCount;
    // Stops the dust at once rather than at the next UpdateFill, which is also what brings it back
    // after frenzy.
    m_Dust.ScaleEmission(0.0f);
}

// Adds just the blows; the mode itself is switched by SetFrenzy.
void CSuperModeBar::StartFrenzy()
{
    if (!m_HasBar)
        return;
    const oxel::misc::Vector<float> centre = m_Settings.Size * 0.5f + m_Settings.Offset;
    AddComposite(BarBlowEffect, centre, &m_Settings.Size);
    AddComposite(CentralBlowEffect, centre, nullptr);
    for (int face = 0; face < m_FacesCount; ++face)
        AddComposite(FaceBlowEffect, FaceCentre(face), nullptr);
}

void CSuperModeBar::ShowAppearing()
{
    m_Appearing = true;
    // The bar stays invisible until Update raises this. The delay is measured on the effect's own
    // timer, not from this call.
    m_AppearingAlpha = 0;
}

void CSuperModeBar::AddComposite(const char* _name, const oxel::misc::Vector<float>& _position,
                                 const oxel::misc::Vector<float>* _emitter_size)
{
    if (!m_Field)
        return;
    if (!FindComposite(_name))
        ReportMissingComposite(_name);
    // Made even when the description is missing, since such an effect ends at its first update. It
    // runs under the field's timer, not the bar's.
    auto* effect = new CCompositeParticleEffect(_position.X, _position.Y, _name, m_Field->GetTimer());
    if (_emitter_size)
        effect->SetEmitterSize(*_emitter_size, false);
    m_Field->AddVisualEffect(effect);               // the field owns it from here
}

void CSuperModeBar::Update()
{
    // Comes before the early return, so the dust keeps moving when no fade is running.
    m_Dust.Update();
    if (!m_Appearing || !GetTimer())
        return;
    const float time = GetTimer()->GetTime();
    if (time <= m_Settings.FacesPreShowDelay)
        return;
    // A fade of no length shows the bar at once.
    const float done = m_Settings.FacesShowTime > 0.0f
                           ? (time - m_Settings.FacesPreShowDelay) / m_Settings.FacesShowTime
                           : 1.0f;
    // With a delay of 500 and a show time of 1000, time 750 gives done = 0.25 and alpha 63. The
    // cap holds it at 255 when a frame lands past the end.
    m_AppearingAlpha = std::min(oxel::misc::TruncateToInteger<int>(done * FullAlpha), 255);
    if (done >= 1.0f)
        m_Appearing = false;
}

void CSuperModeBar::DrawUnderCaps(oxel::graphics::CRenderer* _renderer)
{
    if (!_renderer || !m_HasBar)
        return;
    oxel::graphics::CRenderStateGuard guard(_renderer);
    // Set on the renderer before the parts are drawn, apart from the colours given to each texture
    // below.
    if (m_Appearing)
        _renderer->SetColor(oxel::graphics::Color(m_AppearingAlpha, 255, 255, 255));
    _renderer->ApplyMatrix(oxel::misc::MatrixTranslation(m_Settings.Offset.X, m_Settings.Offset.Y));

    if (m_Progress && m_ProgressDest.Width > 0.0f)
        _renderer->RenderTexture(m_Progress, m_ProgressDest, m_ProgressSource,
                                 m_Frenzy ? oxel::graphics::Color(m_ProgressAlpha, 255, 255, 255)
                                          : oxel::graphics::Color());
    for (int face = 0; face < m_FacesCount; ++face)
    {
        const oxel::misc::Vector<float> at = GetFacePosition(face);
        if (face < m_LitFaces)
        {
            if (m_FrenzyOn)
                _renderer->RenderTexture(m_FrenzyOn, at.X, at.Y, oxel::graphics::Color());
            continue;
        }
        if (m_FrenzyOff)
            _renderer->RenderTexture(m_FrenzyOff, at.X, at.Y, oxel::graphics::Color());
        // The next face is drawn unlit first, then lit on top at partial alpha, so it seems to
        // light up gradually.
        if (face == m_LitFaces && m_FrenzyOn && m_NextFaceAlpha > 0)
            _renderer->RenderTexture(m_FrenzyOn, at.X, at.Y, oxel::graphics::Color(m_NextFaceAlpha, 255, 255, 255));
    }
    // Drawn last, over strip and faces, and under the same translation, since its position is
    // relative to the bar.
    m_Dust.Draw(_renderer);
}

void CSuperModeBar::LoadSettings()
{
    const oxel::core::CSettingsGroup* _info = misc::GetConstants().GetChildRef(L"super_mode_bar");
    if (!OXEL_ASSERT(_info && "Super mode bar options not found"))
        return;
    // Values are read over those already held, without a reset; if the group is missing they stay
    // as they were. ReleaseSettings brings back the defaults.
    Settings& settings = ClassSettings();
    _info->ReadValue(L"size", settings.Size);
    _info->ReadValue(L"offset", settings.Offset);
    _info->ReadValue(L"faces_count", settings.FacesCount);
    _info->ReadValue(L"side_offset", settings.SideOffset);
    _info->ReadOptionalFloat(L"faces_show_time", settings.FacesShowTime);
    _info->ReadOptionalFloat(L"faces_pre_show_delay", settings.FacesPreShowDelay);
    _info->ReadOptionalFloat(L"dust_em_width", settings.DustEmWidth);
    _info->ReadOptionalFloat(L"dust_em_height_koef", settings.DustEmHeightKoef);
}

void CSuperModeBar::ReleaseSettings()
{
    ClassSettings() = Settings();
}

const CSuperModeBar::Settings& CSuperModeBar::GetSettings()
{
    return ClassSettings();
}

}  // namespace brim::effects::visual
