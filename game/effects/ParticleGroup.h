// Up to ten particle systems played as one effect: loaded from a description, moved, scaled
// and drawn together, those for the shader pass in a list of their own.
#pragma once

#include "framework/graphics/ParticleSystem.h"
#include "framework/misc/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace oxel::core {
class CSettingsGroup;
class CTimer;
}  // namespace oxel::core
namespace oxel::graphics {
class CRenderer;
}

namespace brim::effects {

class CParticleGroup
{
public:
    static constexpr size_t MaxSystems = 10;

    CParticleGroup();
    // Copies every slot; the copy's draw lists refer to its own slots.
    CParticleGroup(const CParticleGroup& _other);
    CParticleGroup& operator=(const CParticleGroup& _other);

    // Appends the systems of the description's "particle" children ("particle_id", "shader"):
    // each a copy of the id's prototype. Children past the tenth are ignored, logged once.
    void Load(const oxel::core::CSettingsGroup& _description);
    // Gives every system a new unnamed timer under the parent (null: the root).
    void AttachTimer(oxel::core::CTimer* _parent);
    // True when every system is dead; a group without systems is.
    bool Update();
    bool IsDead() const { return m_AllDead; }
    void Draw(oxel::graphics::CRenderer* _renderer) const;
    void DrawShader(oxel::graphics::CRenderer* _renderer) const;
    // Moves every emitter without trailing particles along the way.
    void SetPosition(const oxel::misc::Vector<float>& _position);
    const oxel::misc::Vector<float>& GetPosition() const { return m_Position; }
    void DropOldPositions();
    // No new particles; the live ones run out.
    void StopEmission();
    void SaveEmission();
    // Each system's saved emission times the factor.
    void ScaleEmission(float _factor);
    // With _scale_emission the emission follows the emitter's area.
    void SetEmitterSize(const oxel::misc::Vector<float>& _size, bool _scale_emission);
    void SetDirection(float _angle);
    void SortLayers();

    size_t GetCount() const { return m_Count; }
    oxel::graphics::CParticleSystem& GetSystem(size_t _index) { return m_Systems[_index]; }
    const oxel::graphics::CParticleSystem& GetSystem(size_t _index) const { return m_Systems[_index]; }
    // The slots of each draw list, in drawing order.
    size_t GetNormalCount() const { return m_NormalCount; }
    const oxel::graphics::CParticleSystem* GetNormal(size_t _index) const { return m_Normal[_index]; }
    size_t GetShaderCount() const { return m_ShaderCount; }
    const oxel::graphics::CParticleSystem* GetShader(size_t _index) const { return m_ShaderList[_index]; }

    // The prototype of the id from "Particles", read once per id.
    static const oxel::graphics::CParticleSystem& GetPrototype(const std::wstring& _particle_id);
    // How many prototypes were read from the settings (tests).
    static size_t GetPrototypeReads();
    // Drops the prototypes; with the other effect prototypes, before the time manager goes.
    static void ReleasePrototypes();

private:
    void CopyFrom(const CParticleGroup& _other);

    bool m_AllDead = false;
    oxel::graphics::CParticleSystem m_Systems[MaxSystems];   // without timers until AttachTimer
    bool m_Shader[MaxSystems] = {};
    size_t m_Count = 0;
    float m_SavedEmission[MaxSystems] = {};
    oxel::misc::Vector<float> m_SavedSize[MaxSystems];
    bool m_Saved = false;
    oxel::graphics::CParticleSystem* m_Normal[MaxSystems] = {};
    size_t m_NormalCount = 0;
    oxel::graphics::CParticleSystem* m_ShaderList[MaxSystems] = {};
    size_t m_ShaderCount = 0;
    oxel::misc::Vector<float> m_Position;
};

}  // namespace brim::effects
