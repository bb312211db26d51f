// The pointer's light on the caps.
#include "game/effects/CursorLight.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/MathUtils.h"
#include "game/misc/Constants.h"
#include "game/misc/GameMath.h"

#include <cmath>

namespace brim::effects {

namespace {

constexpr float Pi = 3.1415927f;
constexpr float FullTurn = 2.0f * Pi;
constexpr float StartDirection = FullTurn * 3.0f / 8.0f;
constexpr float StartSectorDegrees = 120.0f;
constexpr float CentreDistance = 0.01f;         // nearer than this the light has no direction

struct Settings
{
    float Radius = 0.0f;
    float OverRadius = 0.0f;
    float LightSectorDegrees = StartSectorDegrees;
    float KoefOvered = 0.0f;
};

// Main thread only: loaded once after the resources, read by every field's light.
Settings& ClassSettings()
{
    static Settings settings;
    return settings;
}

float Length(const oxel::misc::Vector<float>& _v)
{
    return std::sqrt(_v.X * _v.X + _v.Y * _v.Y);
}

}  // namespace

// Each light takes the loaded sector: a field made after loading would otherwise undo the
// setting with the starting 120 degrees.
CCursorLight::CCursorLight() : m_LightDirection(StartDirection)
{
    SetLightSector(ClassSettings().LightSectorDegrees);
}

void CCursorLight::SetLightSector(float _degrees)
{
    m_LightSectorDegrees = _degrees;
    m_LightSectorRadians = _degrees / 360.0f * FullTurn;
}

bool CCursorLight::IsInRadius(const oxel::misc::Vector<float>& _point) const
{
    return Length(m_Position - _point) < ClassSettings().Radius;
}

void CCursorLight::Calculate(oxel::graphics::CRenderer* _renderer, const oxel::misc::Vector<float>& _cap_center,
                             const oxel::graphics::CTexture* const* _frames,
                             const oxel::misc::Vector<float>& _draw_pos) const
{
    const Settings& settings = ClassSettings();
    // A radius of 0 or less lights nothing rather than dividing by it.
    if (settings.Radius <= 0.0f || !_frames)
        return;
    const oxel::misc::Vector<float> delta = m_Position - _cap_center;
    const float dist = Length(delta);
    const float intensity = 1.0f - dist / settings.Radius;
    if (intensity <= 0.0f)
        return;

    float angle = 0.0f;
    if (dist > CentreDistance)
    {
        angle = std::acos(delta.X / dist);
        if (delta.Y > 0.0f)
            angle = FullTurn - angle;
    }
    angle -= m_LightDirection;
    if (angle < 0.0f)
        angle += FullTurn;

    float sector = m_LightSectorRadians;
    float factor = 1.0f;
    // Over the cap the light wraps around it; an over-radius of 0 or less never widens.
    if (settings.OverRadius > 0.0f && dist < settings.OverRadius)
    {
        const float near = dist / settings.OverRadius;
        sector = (FullTurn - sector) * (1.0f - near) + sector;
        factor = settings.KoefOvered + (1.0f - settings.KoefOvered) * near;
    }

    _renderer->SetBlendMode(oxel::graphics::BlendAdditive);
    for (int k = 0; k < FramesCount; ++k)
    {
        const float a = misc::AngleDistance(angle, k * FullTurn / FramesCount);
        if (!(a < sector) || !_frames[k])
            continue;
        const float weight = 1.0f - a / sector;
        const int alpha = oxel::misc::TruncateToInteger<int>(weight * 255.0f * intensity * factor);
        _renderer->RenderTexture(_frames[k], _draw_pos.X, _draw_pos.Y, oxel::graphics::Color(alpha, 255, 255, 255));
    }
}

void CCursorLight::LoadSettings()
{
    const oxel::core::CSettingsGroup* group = misc::GetConstants().GetChildRef(L"cursor_light_options");
    if (!group)
        return;
    Settings& settings = ClassSettings();
    group->ReadOptionalFloat(L"radius", settings.Radius);
    group->ReadOptionalFloat(L"over_radius", settings.OverRadius);
    settings.LightSectorDegrees = group->GetFloatValue(L"light_sector");
    settings.KoefOvered = group->GetFloatValue(L"koef_overed");
}

float CCursorLight::GetRadius()
{
    return ClassSettings().Radius;
}

float CCursorLight::GetOverRadius()
{
    return ClassSettings().OverRadius;
}

float CCursorLight::GetKoefOvered()
{
    return ClassSettings().KoefOvered;
}

float CCursorLight::GetDefaultLightSector()
{
    return ClassSettings().LightSectorDegrees;
}

}  // namespace brim::effects
