// The clip object that runs a particle system of the particle library inside a clip; its key
// states can start, restart and stop the emission.
#pragma once

#include "framework/graphics/ParticleSystem.h"
#include "framework/misc/animation/ClipObject.h"

#include <cstdint>
#include <string>

namespace oxel::misc::anim {

class CParticleObject : public CClipObject
{
public:
    enum CustomFlags : int32_t
    {
        CustomFlagStart = 1,
        CustomFlagRestart = 2,
        CustomFlagStop = 4,
    };
    static constexpr int32_t AdvanceStepMs = 20;
    static constexpr float MinNaturalSize = 50.0f;

    explicit CParticleObject(const std::string& _particle_id = std::string());
    // The system is copied with its parameters and a clone of its timer.
    CParticleObject(const CParticleObject& _other) = default;

    static const char* GetClassType() { return "particle"; }

    // Loads the library's description of that id, run ahead by the advance time; an unknown id
    // is kept and shows nothing.
    void SetParticle(const char* _particle_id);
    const std::string& GetParticleId() const { return m_ParticleId; }
    void SetAdvanceTime(int32_t _ms) { m_AdvanceTime = _ms; }
    int32_t GetAdvanceTime() const { return m_AdvanceTime; }
    // A fixed emitter travels through the clip and leaves its particles where they were born;
    // a free one carries the whole system along.
    void SetFixEmitter(bool _fix);
    bool IsFixEmitter() const { return m_FixEmitter; }
    // The contour scales the particles instead of the emission.
    void SetScaleParticles(bool _scale);
    bool IsScaleParticles() const { return m_ScaleParticles; }
    graphics::CParticleSystem& GetSystem() { return m_System; }
    const graphics::CParticleSystem& GetSystem() const { return m_System; }

    void Draw(graphics::CRenderer* _renderer) const override;
    void Update() override { m_System.Update(); }
    std::string GetResourceId() const override { return m_ParticleId; }
    misc::Vector<float> GetPos() const override { return m_Pos; }
    void SetPoly(const misc::Poly<4>& _poly) override;
    misc::Poly<4> GetPoly() const override;
    void ResetPoly() override;
    void SetAngle(float _angle) override;
    float GetAngle() const override { return m_Angle; }
    void SetColor(const graphics::Color& _color) override { m_Color = _color; }
    graphics::Color GetColor() const override { return m_Color; }
    void SetAdditiveBlend(bool _additive) override;
    bool IsAdditiveBlend() const override;
    int32_t GetFlipFlags() const override { return m_FlipFlags; }
    void SetFlipFlags(int32_t _flags) override { m_FlipFlags = _flags; }
    int32_t GetCustomFlags() const override { return m_CustomFlags; }
    // Starts, restarts or stops the emission while playing.
    void SetCustomFlags(int32_t _flags) override;
    void Reload() override;
    void Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths) override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CParticleObject(*this); }
    // From a stop, waits paused for a key with the start flag when there is one.
    void Play() override;
    void SaveAttributes(misc::CXmlElement& _element) const override;

protected:
    void DoSetPos(const misc::Vector<float>& _pos) override;

private:
    misc::Vector<float> NaturalSize() const;
    void RunAhead();

    graphics::CParticleSystem m_System;
    std::string m_ParticleId;
    float m_Angle = 0.0f;
    graphics::Color m_Color;                            // opaque white
    bool m_FixEmitter = true;
    int32_t m_AdvanceTime = 0;
    misc::Vector<float> m_Scale{1.0f, 1.0f};
    bool m_ScaleParticles = false;
    misc::Vector<float> m_BaseEmitterSize;
    float m_BaseEmission = 0.0f;
    int32_t m_FlipFlags = 0;
    int32_t m_CustomFlags = 0;
    misc::Vector<float> m_Pos;
};

}  // namespace oxel::misc::anim
