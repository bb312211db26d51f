// A group of particle systems.
#include "game/effects/ParticleGroup.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"

#include <map>
#include <memory>

namespace brim::effects {

namespace {

using oxel::graphics::CParticleSystem;

// The prototypes read so far, by particle id. Each system sits in its own allocation, so a
// reference handed out by GetPrototype stays good while other ids are added.
struct PrototypeCache
{
    std::map<std::wstring, std::unique_ptr<CParticleSystem>> Systems;
    // Counts settings lookups, those for unknown ids included; ReleasePrototypes does not set it
    // back.
    size_t Reads = 0;
};

PrototypeCache& Cache()
{
    static PrototypeCache cache;
    return cache;
}

// One slot's system without a timer. The constructor below needs it once per slot, so its list and
// MaxSystems must change together.
#define BRIM_NO_TIMER CParticleSystem(static_cast<oxel::core::CTimer*>(nullptr))

}  // namespace

CParticleGroup::CParticleGroup()
    : m_Systems{BRIM_NO_TIMER, BRIM_NO_TIMER, BRIM_NO_TIMER, BRIM_NO_TIMER, BRIM_NO_TIMER,
                BRIM_NO_TIMER, BRIM_NO_TIMER, BRIM_NO_TIMER, BRIM_NO_TIMER, BRIM_NO_TIMER}
{
}

// Delegates first, so every slot is a built system and both draw lists are empty before CopyFrom
// assigns into them.
CParticleGroup::CParticleGroup(const CParticleGroup& _other) : CParticleGroup()
{
    CopyFrom(_other);
}

CParticleGroup& CParticleGroup::operator=(const CParticleGroup& _other)
{
    if (this != &_other)
        CopyFrom(_other);
    return *this;
}

#undef BRIM_NO_TIMER

// The draw lists hold pointers into the group's own m_Systems, so they are never copied from the
// other group: they would point at its slots. They are rebuilt here from the copied shader flags.
void CParticleGroup::CopyFrom(const CParticleGroup& _other)
{
    m_AllDead = _other.m_AllDead;
    for (size_t i = 0; i < MaxSystems; ++i)
    {
        // Unused slots stay as they are: nothing reads them.
        if (i < _other.m_Count)
            m_Systems[i] = _other.m_Systems[i];
        m_Shader[i] = _other.m_Shader[i];
        m_SavedEmission[i] = _other.m_SavedEmission[i];
        m_SavedSize[i] = _other.m_SavedSize[i];
    }
    // Must be set before SortLayers, which walks only the first m_Count slots.
    m_Count = _other.m_Count;
    m_Saved = _other.m_Saved;
    m_Position = _other.m_Position;
    SortLayers();
}

// Looks the id up in the cache and reads the settings only on a miss. The result for an unknown id
// is cached too, so a second request for it does not search again. The reference lasts until
// ReleasePrototypes.
const CParticleSystem& CParticleGroup::GetPrototype(const std::wstring& _particle_id)
{
    PrototypeCache& cache = Cache();
    auto found = cache.Systems.find(_particle_id);
    if (found != cache.Systems.end())
        return *found->second;
    auto prototype = std::make_unique<CParticleSystem>(static_cast<oxel::core::CTimer*>(nullptr));
    const oxel::core::CSettingsGroup* particles =
        oxel::core::g_Application ? oxel::core::g_Application->GetSettings().GetChildRef(L"Particles") : nullptr;
    const oxel::core::CSettingsGroup* description =
        particles ? particles->GetChildByAttributeRef(L"particle", L"id", _particle_id, true) : nullptr;
    // An unknown id gives an empty system: it shows nothing and is dead at its first update.
    prototype->Load(description ? *description : oxel::core::CSettingsGroup::GetEmptyGroup());
    ++cache.Reads;
    return *cache.Systems.emplace(_particle_id, std::move(prototype)).first->second;
}

size_t CParticleGroup::GetPrototypeReads()
{
    return Cache().Reads;
}

void CParticleGroup::ReleasePrototypes()
{
    Cache().Systems.clear();
}

// Fills slots from m_Count on, so a second call adds to the first. Each slot enters exactly one
// draw list: for children plain, shader, plain in an empty group, m_Normal holds slots 0 and 2 and
// m_ShaderList slot 1.
void CParticleGroup::Load(const oxel::core::CSettingsGroup& _description)
{
    bool overflow_logged = false;
    for (const auto& child : _description.GetChildren())
    {
        if (!child || child->GetName() != L"particle")
            continue;
        // Tested after the name check, so only a "particle" child beyond the last slot counts as
        // overflow, not children of other names.
        if (m_Count == MaxSystems)
        {
            if (!overflow_logged)
                oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                               L"A particle group holds %u systems; the rest of \"%ls\" is ignored",
                                               static_cast<unsigned>(MaxSystems),
                                               _description.GetStringValue(std::wstring(L"id")).c_str());
            overflow_logged = true;
            continue;
        }
        const std::wstring id = child->GetStringValue(std::wstring(L"particle_id"));
        const bool shader = child->GetBoolValue(L"shader");
        m_Systems[m_Count] = GetPrototype(id);
        m_Shader[m_Count] = shader;
        if (shader)
            m_ShaderList[m_ShaderCount++] = &m_Systems[m_Count];
        else
            m_Normal[m_NormalCount++] = &m_Systems[m_Count];
        ++m_Count;
    }
}

// Reaches only the slots loaded so far; systems loaded later need another call. With neither a
// parent nor an application the systems get a null timer.
void CParticleGroup::AttachTimer(oxel::core::CTimer* _parent)
{
    oxel::core::CApplication* application = oxel::core::g_Application;
    for (size_t i = 0; i < m_Count; ++i)
    {
        oxel::core::CTimer* timer = _parent ? _parent->AttachTimer(std::wstring())
                                    : application ? application->GetTimeManager().AttachTimer(std::wstring(), nullptr)
                                                  : nullptr;
        m_Systems[i].SetTimer(timer);
    }
}

// Updates every system without stopping at the first live one, as each has to advance. IsDead only
// repeats the result of the last call, so it is false for a new group until Update has run, even
// an empty one.
bool CParticleGroup::Update()
{
    bool dead = true;
    for (size_t i = 0; i < m_Count; ++i)
    {
        m_Systems[i].Update();
        if (!m_Systems[i].IsDead())
            dead = false;
    }
    m_AllDead = dead;
    return m_AllDead;
}

void CParticleGroup::Draw(oxel::graphics::CRenderer* _renderer) const
{
    for (size_t i = 0; i < m_NormalCount; ++i)
        m_Normal[i]->Render(_renderer);
}

void CParticleGroup::DrawShader(oxel::graphics::CRenderer* _renderer) const
{
    for (size_t i = 0; i < m_ShaderCount; ++i)
        m_ShaderList[i]->Render(_renderer);
}

void CParticleGroup::SetPosition(const oxel::misc::Vector<float>& _position)
{
    m_Position = _position;
    for (size_t i = 0; i < m_Count; ++i)
    {
        m_Systems[i].MoveTo(_position.X, _position.Y);
        // After the move, so that the position dropped is the one from before it.
        m_Systems[i].DropOldPos();
    }
}

void CParticleGroup::DropOldPositions()
{
    for (size_t i = 0; i < m_Count; ++i)
        m_Systems[i].DropOldPos();
}

void CParticleGroup::StopEmission()
{
    for (size_t i = 0; i < m_Count; ++i)
    {
        CParticleSystem& system = m_Systems[i];
        // Clears only the continuous bit and keeps the system's other flags.
        if (system.IsContinuous())
            system.SetFlags(system.GetFlags() & ~static_cast<uint32_t>(CParticleSystem::FlagContinuous));
        system.SetEmission(0.0f);
    }
}

// Takes the present values as the base for later scaling. Called after a ScaleEmission, it makes
// the scaled values the new base.
void CParticleGroup::SaveEmission()
{
    for (size_t i = 0; i < m_Count; ++i)
    {
        m_SavedEmission[i] = m_Systems[i].GetEmission();
        m_SavedSize[i] = m_Systems[i].GetEmiterSize();
    }
    m_Saved = true;
}

// Works from the saved emission, not the current one, so factors do not build up: with 20 saved,
// two calls with 0.5 both give 10. The first use saves the base itself.
void CParticleGroup::ScaleEmission(float _factor)
{
    if (!m_Saved)
        SaveEmission();
    for (size_t i = 0; i < m_Count; ++i)
        m_Systems[i].SetEmission(m_SavedEmission[i] * _factor);
}

void CParticleGroup::SetEmitterSize(const oxel::misc::Vector<float>& _size, bool _scale_emission)
{
    if (_scale_emission)
    {
        // The base has to be saved before the sizes are changed below, or the new size would be
        // taken for the original one.
        if (!m_Saved)
            SaveEmission();
        for (size_t i = 0; i < m_Count; ++i)
        {
            const oxel::misc::Vector<float>& saved = m_SavedSize[i];
            // Saved emission times new area over saved area. The 0.1 keeps the divisor above zero
            // for a point emitter. Example: 5 saved at 10 by 10, resized to 20 by 20, gives 5 *
            // 400 / (10.1 * 10.1), about 19.6. This replaces any factor set by ScaleEmission.
            m_Systems[i].SetEmission(m_SavedEmission[i] * _size.X * _size.Y /
                                     ((saved.X + 0.1f) * (saved.Y + 0.1f)));
        }
    }
    for (size_t i = 0; i < m_Count; ++i)
        m_Systems[i].SetEmiterSize(_size);
}

void CParticleGroup::SetDirection(float _angle)
{
    for (size_t i = 0; i < m_Count; ++i)
        m_Systems[i].SetDirection(_angle);
}

// Rebuilds both lists in slot order from m_Shader. Entries past the new counts may be left over
// and are not drawn.
void CParticleGroup::SortLayers()
{
    m_NormalCount = 0;
    m_ShaderCount = 0;
    for (size_t i = 0; i < m_Count; ++i)
    {
        if (m_Shader[i])
            m_ShaderList[m_ShaderCount++] = &m_Systems[i];
        else
            m_Normal[m_NormalCount++] = &m_Systems[i];
    }
}

}  // namespace brim::effects
