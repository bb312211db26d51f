// The light of the mouse pointer on the caps near it: highlight frames chosen by the direction
// the light comes from, brighter the closer the pointer is.
#pragma once

#include "framework/misc/Vector.h"

namespace oxel::graphics {
class CRenderer;
class CTexture;
}  // namespace oxel::graphics

namespace brim::effects {

class CCursorLight
{
public:
    static constexpr int FramesCount = 8;       // frame k: light from the angle k * 2pi / 8

    CCursorLight();

    // The pointer, in field pixels.
    void SetPosition(const oxel::misc::Vector<float>& _position) { m_Position = _position; }
    const oxel::misc::Vector<float>& GetPosition() const { return m_Position; }
    // Half the width of the lit sector around the light's angle.
    void SetLightSector(float _degrees);
    float GetLightSector() const { return m_LightSectorDegrees; }

    // The point is closer to the pointer than the radius; never with a radius of 0 or less.
    bool IsInRadius(const oxel::misc::Vector<float>& _point) const;
    // Draws the lit ones of a cap's eight frames (null frames are skipped) at _draw_pos with
    // additive blending, in the renderer's current transform; the blend mode is left additive.
    void Calculate(oxel::graphics::CRenderer* _renderer, const oxel::misc::Vector<float>& _cap_center,
                   const oxel::graphics::CTexture* const* _frames, const oxel::misc::Vector<float>& _draw_pos) const;

    // The class-wide settings from "Constants" / "cursor_light_options"; nothing is read
    // without the group.
    static void LoadSettings();
    static float GetRadius();
    static float GetOverRadius();
    static float GetKoefOvered();
    // The sector a new light starts with: 120 degrees until the settings give one.
    static float GetDefaultLightSector();

private:
    oxel::misc::Vector<float> m_Position;
    float m_LightDirection;                     // radians
    float m_LightSectorDegrees = 0.0f;
    float m_LightSectorRadians = 0.0f;
};

}  // namespace brim::effects
