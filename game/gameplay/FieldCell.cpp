// A cell of the field and its drawing passes.
#include "game/gameplay/FieldCell.h"

#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "game/effects/CursorLight.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/NameTables.h"

#include <algorithm>
#include <cmath>

namespace brim {

namespace {

constexpr float Pi = 3.1415927f;
constexpr float CenterOffset = 41.0f;           // GetCapPos's centre, in whole pixels
constexpr float WobbleMinAmplitude = 0.001f;
constexpr float WobbleMaxPixels = 3.0f;
constexpr float WobbleFallPerSecond = 0.4f;
constexpr float WobbleVerticalRate = 1.8379263877868652f;

}  // namespace

CFieldCell::CFieldCell()
{
    UpdateCapPosition();
}

CFieldCell::~CFieldCell() = default;

void CFieldCell::SetCap(CFieldCap* _cap)
{
    m_Cap.reset(_cap);
}

void CFieldCell::SwapCap(CFieldCell& _other)
{
    m_Cap.swap(_other.m_Cap);
}

void CFieldCell::SetCellPos(int _x, int _y)
{
    m_X = _x;
    m_Y = _y;
    UpdateCapPosition();
}

oxel::misc::Vector<float> CFieldCell::GetCellOffset() const
{
    return oxel::misc::Vector<float>(m_X * CellSize, m_Y * CellSize);
}

oxel::misc::Vector<float> CFieldCell::GetCapPos(bool _center) const
{
    const float c = _center ? CenterOffset : 0.0f;
    return oxel::misc::Vector<float>(m_X * CellSize + c, m_Y * CellSize + c) + m_CapOffset;
}

void CFieldCell::SetCapOffset(const oxel::misc::Vector<float>& _offset)
{
    m_CapOffset = _offset;
    UpdateCapPosition();
}

void CFieldCell::ClearCapEffects()
{
    if (m_Cap)
        m_Cap->ClearEffects();
}

void CFieldCell::Update(float _elapsed_ms)
{
    if (m_Cap)
        m_Cap->UpdateEffects();
    if (m_WobbleAmplitude < WobbleMinAmplitude)
        return;
    const float seconds = _elapsed_ms / 1000.0f;
    m_WobbleTime += seconds;
    const float t = m_WobbleTime;
    m_Wobble = oxel::misc::Vector<float>(std::sin((2.0f * t) * Pi + 1.0f),
                                         std::cos(t * WobbleVerticalRate * Pi + 2.0f))
               * (m_WobbleAmplitude * WobbleMaxPixels);
    m_WobbleAmplitude = std::max(0.0f, m_WobbleAmplitude - seconds * WobbleFallPerSecond);
    UpdateCapPosition();
}

void CFieldCell::UpdateCapPosition()
{
    const oxel::misc::Vector<float> d = m_CapOffset + m_Wobble;
    m_CapMatrix = oxel::misc::MatrixTranslation(m_X * CellSize + d.X, m_Y * CellSize + d.Y);
    m_CenterMatrix = oxel::misc::MatrixTranslation((m_X + 0.5f) * CellSize + d.X, (m_Y + 0.5f) * CellSize + d.Y);
}

void CFieldCell::ApplyMatrix(oxel::graphics::CRenderer* _renderer, bool _center) const
{
    _renderer->ApplyMatrix(_center ? m_CenterMatrix : m_CapMatrix);
}

void CFieldCell::DrawEffectsUnder(oxel::graphics::CRenderer* _renderer) const
{
    // Most caps carry no effect: no state to save for them.
    if (!m_Cap || m_Cap->GetEffectsCount() == 0)
        return;
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, true);
    for (int i = 0; i < m_Cap->GetEffectsCount(); ++i)
        m_Cap->GetEffectAt(i)->DrawUnderCap(_renderer);
}

void CFieldCell::DrawCapImage(oxel::graphics::CRenderer* _renderer) const
{
    if (!m_Cap)
        return;
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, false);
    m_Cap->DrawCap(_renderer);
}

void CFieldCell::DrawSpecular(oxel::graphics::CRenderer* _renderer, const effects::CCursorLight& _light) const
{
    if (!m_Cap)
        return;
    const int type = m_Cap->GetType();
    if (type < 0 || type >= CapImagesCount)
        return;
    const oxel::misc::Vector<float> centre(m_CenterMatrix.M[6], m_CenterMatrix.M[7]);
    if (!_light.IsInRadius(centre))
        return;
    const oxel::graphics::CTexture* const* frames = g_CapSpecularFrames[type];
    // The frames lie centred on the cap: they are drawn from half their size before the centre.
    oxel::misc::Vector<float> draw_pos(-CellSize / 2.0f, -CellSize / 2.0f);
    for (int k = 0; k < SpecularFramesCount; ++k)
        if (frames[k])
        {
            draw_pos = oxel::misc::Vector<float>(-frames[k]->GetRect().Width / 2.0f, -frames[k]->GetRect().Height / 2.0f);
            break;
        }
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, true);
    _light.Calculate(_renderer, centre, frames, draw_pos);
}

void CFieldCell::DrawEffects(oxel::graphics::CRenderer* _renderer) const
{
    // Most caps carry no effect: no state to save for them.
    if (!m_Cap || m_Cap->GetEffectsCount() == 0)
        return;
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, true);
    for (int i = 0; i < m_Cap->GetEffectsCount(); ++i)
        m_Cap->GetEffectAt(i)->Draw(_renderer);
}

void CFieldCell::DrawEffectsTop(oxel::graphics::CRenderer* _renderer) const
{
    // Most caps carry no effect: no state to save for them.
    if (!m_Cap || m_Cap->GetEffectsCount() == 0)
        return;
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, true);
    for (int i = 0; i < m_Cap->GetEffectsCount(); ++i)
        m_Cap->GetEffectAt(i)->DrawShaderPass(_renderer);
}

}  // namespace brim
