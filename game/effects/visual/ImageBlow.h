// A destroyed cap's image (or a broken chain's) bursting into shards: the upper half of them
// under the caps, the lower half over them.
#pragma once

#include "game/effects/ImageBlowParticleSystem.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"
#include "framework/misc/Matrix.h"

#include <memory>
#include <string>

namespace brim::effects::visual {

class CImageBlow : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 10;

    // A copy of the loaded blow on a timer of its own under _parent, showing the image (the
    // prototype's when the resource manager has none of that id), with the parameters of the
    // particle id. Before LoadSettings the blow shows nothing and ends at its first update.
    CImageBlow(float _x, float _y, const std::wstring& _image_id, const std::string& _particle_id,
               oxel::core::CTimer* _parent);

    void Update() override;
    void DrawUnderCaps(oxel::graphics::CRenderer* _renderer) override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;

    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    const std::wstring& GetImageId() const { return m_ImageId; }
    const std::string& GetParticleId() const { return m_ParticleId; }
    // Null before LoadSettings.
    const CImageBlowParticleSystem* GetSystem() const { return m_System.get(); }

    // The prototype: the parameters of "cap_blow" and the image "caps_green_cap01".
    static void LoadSettings();
    static void ReleaseSettings();
    static const CImageBlowParticleSystem* GetPrototype() { return m_Prototype.get(); }

private:
    void DrawHalf(oxel::graphics::CRenderer* _renderer, bool _over);

    float m_X;
    float m_Y;
    std::wstring m_ImageId;
    std::string m_ParticleId;
    oxel::misc::Matrix<float> m_Translation;
    std::unique_ptr<CImageBlowParticleSystem> m_System;   // the shards live inside: one allocation

    static std::unique_ptr<CImageBlowParticleSystem> m_Prototype;
};

}  // namespace brim::effects::visual
