// The burn of one found match.
#include "game/effects/DestroyMatch.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/effects/EffectSounds.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <algorithm>
#include <iterator>

namespace brim::effects {

namespace {

// Burns one found match from lock to destruction. The constructor locks the match's cells and,
// when the shared prototype exists, gives each cell its own copy of that particle system. Update
// advances the copies by the effect's timer and hands the cells to the field once the duration has
// passed, while Draw only renders. The prototype is static state, so LoadSettings has to run
// before a match is built for its particles to show.
const wchar_t* const DestroySounds[] = {L"cap_destroy_effect01", L"cap_destroy_effect02", L"cap_destroy_effect03"};

}  // namespace

std::unique_ptr<oxel::graphics::CParticleSystem> CDestroyMatch::m_GlowSystemBase;

CDestroyMatch::CDestroyMatch(const CellsT& _cells, CGameField* _field, bool _player_match,
                             oxel::core::CTimer* _parent)
    : CBaseFieldEffect(_parent), m_Field(_field), m_PlayerMatch(_player_match)
{
    m_Cells.reserve(_cells.size());
    m_ParticleSystems.reserve(_cells.size());
    for (CFieldCell* cell : _cells)
    {
        if (!OXEL_ASSERT(cell))
            continue;
        m_Cells.push_back(cell);
        // Never loaded (or already released): the match burns without particles.
        if (m_GlowSystemBase)
        {
            auto system = std::make_unique<oxel::graphics::CParticleSystem>(*m_GlowSystemBase);
            // The copy's clone of the prototype's timer gives way to one under the game timer,
            // so that pausing the game stops the burn.
            system->SetTimer(_parent ? _parent->AttachTimer(std::wstring()) : nullptr);
            system->SetLocation(cell->GetCapPos(true));
            system->Reset();
            m_ParticleSystems.push_back(std::move(system));
        }
        cell->AddLock();
    }
    // Runs after the loop, so the field checks its selection with the whole match already locked.
    if (m_Field)
        m_Field->ValidateSelection();
    PlayEffectSound(DestroySounds[oxel::misc::RuntimeRand() % static_cast<int>(std::size(DestroySounds))]);
}

CDestroyMatch::~CDestroyMatch() = default;

void CDestroyMatch::Update()
{
    if (IsFinished())
        return;
    for (const auto& system : m_ParticleSystems)
        system->Update();
    const oxel::core::CTimer* timer = GetTimer();
    const float time = timer ? timer->GetTime() : 0.0f;
    // The clamp makes the last value exactly 1, which the equality test below relies on: 375 ms of
    // 750 gives 0.5, and a late frame at 800 ms gives 1.0.
    const float k = std::min(time / m_Duration, 1.0f);
    if (k == 1.0f)
    {
        // Happens once per match, because the finished flag set right after it makes later updates
        // return at the top.
        if (m_Field)
            m_Field->OnMatchDestroyed(m_Cells, true, m_PlayerMatch);
        SetFinished(true);
    }
}

void CDestroyMatch::Draw(oxel::graphics::CRenderer* _renderer)
{
    for (const auto& system : m_ParticleSystems)
        system->Render(_renderer);
}

void CDestroyMatch::LoadSettings()
{
    oxel::core::CApplication* application = oxel::core::g_Application;
    if (!application)
        return;
    const oxel::core::CSettingsGroup* particles = application->GetSettings().GetChildRef(L"Particles");
    const oxel::core::CSettingsGroup* glow_group =
        particles ? particles->GetChildByAttributeRef(L"particle", L"id", L"match_blow", true) : nullptr;
    OXEL_ASSERT(glow_group);
    // Assigning a new system drops the prototype of an earlier call, so loading again replaces it.
    m_GlowSystemBase = std::make_unique<oxel::graphics::CParticleSystem>(
        application->GetTimeManager().AttachTimer(std::wstring(), nullptr));
    if (OXEL_ASSERT(m_GlowSystemBase))
        m_GlowSystemBase->Load(glow_group ? *glow_group : oxel::core::CSettingsGroup::GetEmptyGroup());
}

void CDestroyMatch::ReleaseSettings()
{
    m_GlowSystemBase.reset();
}

}  // namespace brim::effects
