// A named group of particle systems played at a point: blasts, bonus arrivals, frenzy bursts.
#pragma once

#include "framework/misc/Matrix.h"
#include "framework/misc/Vector.h"
#include "game/effects/ParticleGroup.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"

#include <string>

namespace brim::effects::visual {

class CCompositeParticleEffect : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 15;

    // The group of the "composite" of that id under "Effects" (none: no systems, finished at
    // the first update). Its particles run on timers under the time manager's root, so pausing
    // the parent stops only the effect's own timer.
    CCompositeParticleEffect(float _x, float _y, const std::string& _name, oxel::core::CTimer* _parent);
    // A copy of a template, with a timer of its own; it draws its own systems.
    CCompositeParticleEffect(const CCompositeParticleEffect& _other);

    void Update() override;
    // The systems without the shader flag.
    void Draw(oxel::graphics::CRenderer* _renderer) override;
    // Those with it.
    void DrawShaderPass(oxel::graphics::CRenderer* _renderer) override;

    // Positions are relative to the effect's place.
    void SetPosition(const oxel::misc::Vector<float>& _position) { m_Group.SetPosition(_position); }
    void SetPosition(float _x, float _y) { SetPosition(oxel::misc::Vector<float>(_x, _y)); }
    void StopEmission() { m_Group.StopEmission(); }
    void DropOldPositions() { m_Group.DropOldPositions(); }
    void SortLayers() { m_Group.SortLayers(); }
    void SetDirection(float _angle) { m_Group.SetDirection(_angle); }
    void SetEmitterSize(const oxel::misc::Vector<float>& _size, bool _scale_emission)
    {
        m_Group.SetEmitterSize(_size, _scale_emission);
    }

    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    const std::string& GetName() const { return m_Name; }
    const CParticleGroup& GetGroup() const { return m_Group; }
    CParticleGroup& GetGroup() { return m_Group; }

private:
    void DrawList(oxel::graphics::CRenderer* _renderer, bool _shader);

    float m_X;
    float m_Y;
    std::string m_Name;
    oxel::misc::Matrix<float> m_Translation;
    CParticleGroup m_Group;
};

}  // namespace brim::effects::visual
