// The cap effects of gems, chains and bonuses.
#include "game/effects/cap/CapEffects.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "game/gameplay/FieldCap.h"
#include "game/misc/Constants.h"

#include <algorithm>
#include <array>
#include <string>

namespace brim::effects::cap {

namespace {

using oxel::graphics::CParticleSystem;
using oxel::misc::anim::CClip;

using ClipPtr = std::unique_ptr<CClip>;
using SystemPtr = std::unique_ptr<CParticleSystem>;

// The entry of "effects_on_caps", or null.
const oxel::core::CSettingsGroup* FindEntry(const wchar_t* _entry)
{
    const oxel::core::CSettingsGroup* effects_on_caps = misc::GetConstants().GetChildRef(L"effects_on_caps");
    return effects_on_caps ? effects_on_caps->GetChildRef(_entry) : nullptr;
}

ClipPtr LoadClip(const std::string& _clip_id)
{
    auto clip = std::make_unique<CClip>();
    clip->Load(_clip_id, true);
    return clip;
}

// The "clip_id" of the element; an empty id is reported and loads nothing.
ClipPtr LoadClipOf(const oxel::core::CSettingsGroup& _element)
{
    const std::string clip_id = _element.GetStringValue(std::string("clip_id"));
    if (!OXEL_ASSERT(clip_id != ""))
        return nullptr;
    return LoadClip(clip_id);
}

// A particle prototype on an unnamed timer under the root, at (0, 0).
SystemPtr LoadParticles(const std::wstring& _particle_id)
{
    oxel::core::CApplication* application = oxel::core::g_Application;
    if (!application)
        return nullptr;
    const oxel::core::CSettingsGroup* particles = application->GetSettings().GetChildRef(L"Particles");
    const oxel::core::CSettingsGroup* description =
        particles ? particles->GetChildByAttributeRef(L"particle", L"id", _particle_id, true) : nullptr;
    auto system = std::make_unique<CParticleSystem>(application->GetTimeManager().AttachTimer(std::wstring(), nullptr));
    // An unknown id still gives a system, loaded from the empty group; the result is null only
    // when there is no application.
    system->Load(description ? *description : oxel::core::CSettingsGroup::GetEmptyGroup());
    system->SetLocation(0.0f, 0.0f);
    system->DropOldPos();
    return system;
}

// A copy of the prototype on a fresh timer under the root, or null.
SystemPtr CopyParticles(const CParticleSystem* _prototype)
{
    if (!_prototype)
        return nullptr;
    auto system = std::make_unique<CParticleSystem>(*_prototype);
    if (oxel::core::g_Application)
        system->SetTimer(oxel::core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr));
    return system;
}

ClipPtr CopyClip(const ClipPtr& _prototype)
{
    if (!_prototype)
        return nullptr;
    auto clip = std::make_unique<CClip>(*_prototype);
    // Starts the copy at the beginning, whatever time the prototype stands at.
    clip->SetTime(0);
    return clip;
}

// The index of a force 1..4; outside, reported and clamped. A stored force may be any int, so it
// is brought next to the range before one is taken off it.
int ForceIndex(int _bonus_force, int m_ClipsCount)
{
    // Forces 1 and 4 give 0 and 3. Force 0 becomes -1 and is reported and raised to 0; force 9 is
    // clamped to 5, becomes 4 and is reported and lowered to 3. Without the first clamp, taking
    // one off the smallest int would overflow.
    int _force = std::clamp(_bonus_force, 0, m_ClipsCount + 1) - 1;
    if (!OXEL_ASSERT(_force >= 0 && _force < m_ClipsCount))
        _force = std::clamp(_force, 0, m_ClipsCount - 1);
    return _force;
}

// Slot i belongs to force i + 1. A slot may be null, and Systems stays empty for a tag without
// particles.
struct ForcePrototypes
{
    std::array<ClipPtr, 4> Clips;
    std::array<SystemPtr, 4> Systems;
};

// Each tag instantiates its own function and so its own static set, which keeps the prototypes of
// the score multiplier and the lightning apart.
template <typename Tag>
ForcePrototypes& ForcePrototypesOf()
{
    static ForcePrototypes prototypes;
    return prototypes;
}

struct DynamitePrototypes
{
    std::array<ClipPtr, 8> Clips;
    ClipPtr Pre;
    ClipPtr Post;
    SystemPtr Particles;
};

DynamitePrototypes& Dynamite()
{
    static DynamitePrototypes prototypes;
    return prototypes;
}

// Reads the children of a forces entry into the prototypes; with _shader, their particles too.
void LoadForces(const wchar_t* _entry, ForcePrototypes& _prototypes, bool _shader)
{
    // Emptied before the entry is looked up, so a reload that finds no entry or fewer children
    // leaves nothing of the earlier load behind.
    _prototypes = ForcePrototypes();
    const oxel::core::CSettingsGroup* effect_group = FindEntry(_entry);
    if (!OXEL_ASSERT(effect_group))
        return;
    constexpr int m_ClipsCount = 4;
    int index = 0;
    for (const auto& child : effect_group->GetChildren())
    {
        if (!child)
            continue;
        if (!OXEL_ASSERT(index < m_ClipsCount))
            break;
        // A child with an empty id still takes its slot, so the later ones keep their force: if
        // the second of three has none, forces 1 and 3 have clips and force 2 is null.
        _prototypes.Clips[index] = LoadClipOf(*child);
        if (_shader)
        {
            const std::wstring shader_id = child->GetStringValue(std::wstring(L"shader_id"));
            if (OXEL_ASSERT(shader_id != L""))
                _prototypes.Systems[index] = LoadParticles(shader_id);
        }
        ++index;
    }
}

}  // namespace

// ---- One clip ----

template <typename Tag>
void COneClipCapEffect<Tag>::LoadSettings()
{
    const oxel::core::CSettingsGroup* entry = FindEntry(Tag::Entry);
    // A missing entry is passed on as the empty group, so the check of the id in LoadClipOf serves
    // both cases.
    Prototype() = LoadClipOf(entry ? *entry : oxel::core::CSettingsGroup::GetEmptyGroup());
}

template <typename Tag>
void COneClipCapEffect<Tag>::ReleaseSettings()
{
    // Effects already made keep playing, since each holds its own copy; those made afterwards
    // start without a clip until the next load.
    Prototype().reset();
}

// The bodies of LoadSettings and ReleaseSettings are in this source file, so a new tag needs its
// own line here or its users will not link.
template class COneClipCapEffect<BonusHintTag>;
template class COneClipCapEffect<BonusTimeTag>;
template class COneClipCapEffect<BonusSolidarityTag>;
template class COneClipCapEffect<GemGlowTag>;
template class COneClipCapEffect<ChainTag>;

// ---- One clip per force ----

template <typename Tag>
CForceCapEffect<Tag>::CForceCapEffect(int _force)
    : CBaseCapEffect(EffectName, EffectLayer, ForcePrototypesOf<Tag>().Clips[ForceIndex(_force, m_ClipsCount)].get())
{
}

template <typename Tag>
void CForceCapEffect<Tag>::LoadSettings()
{
    LoadForces(Tag::Entry, ForcePrototypesOf<Tag>(), Tag::Particles);
}

template <typename Tag>
void CForceCapEffect<Tag>::ReleaseSettings()
{
    ForcePrototypesOf<Tag>() = ForcePrototypes();
}

template <typename Tag>
const CClip* CForceCapEffect<Tag>::GetPrototype(int _force)
{
    // The range is tested before one is taken off, so an extreme force cannot overflow. Unlike the
    // constructor, this returns null outside the range and reports nothing.
    return _force >= 1 && _force <= m_ClipsCount ? ForcePrototypesOf<Tag>().Clips[_force - 1].get() : nullptr;
}

template <typename Tag>
const CParticleSystem* CForceCapEffect<Tag>::GetParticlesPrototype(int _force)
{
    // Clamps to the same slot as ForceIndex, so the clip and the particles of an effect belong to
    // one force: 0 gives slot 0 and 9 gives slot 3. The constructor has already reported such a
    // force.
    return ForcePrototypesOf<Tag>().Systems[std::clamp(_force, 1, m_ClipsCount) - 1].get();
}

template class CForceCapEffect<BonusScoreMulTag>;
template class CForceCapEffect<BonusLightningTag>;

// ---- Lightning ----

CBonusLightning::CBonusLightning(int _force) : CForceCapEffect(_force)
{
    m_Particles = CopyParticles(GetParticlesPrototype(_force));
}

// Defined here because the header only declares CParticleSystem, and deleting it through
// unique_ptr needs the full type.
CBonusLightning::~CBonusLightning() = default;

void CBonusLightning::Update()
{
    // The base reports a missing clip but returns normally, so the particles move on even without
    // one.
    CBaseCapEffect::Update();
    if (m_Particles)
        m_Particles->Update();
}

void CBonusLightning::DrawShaderPass(oxel::graphics::CRenderer* _renderer)
{
    if (m_Particles)
        m_Particles->Render(_renderer);
}

// ---- Dynamite ----

CBonusDynamite::CBonusDynamite(CFieldCap* _cap) : CBaseCapEffect(EffectName, EffectLayer, nullptr), m_Cap(_cap)
{
    if (m_Cap)
        m_Cap->SetHidden(true);
    // The base was given no prototype, so the first clip comes from here: m_CapType is still -1
    // and differs from any valid type.
    ChooseClip();
    m_PreClip = CopyClip(Dynamite().Pre);
    m_PostClip = CopyClip(Dynamite().Post);
    m_Particles = CopyParticles(Dynamite().Particles.get());
}

CBonusDynamite::~CBonusDynamite() = default;

void CBonusDynamite::ChooseClip()
{
    if (!m_Cap || m_Cap->GetType() == m_CapType)
        return;
    // Stored before the range check, so an unusable type is reported once and not on every frame.
    // When a cap goes from type 2 to 9, the clip of 2 stays; on its return to 2 the clip is copied
    // afresh.
    m_CapType = m_Cap->GetType();
    // A type without a clip keeps the clip shown so far.
    if (!OXEL_ASSERT(m_CapType >= 0 && m_CapType < m_ClipsCount))
        return;
    // SetClip reports a null prototype and keeps the old clip, which is then restarted too. It
    // leaves the time of a new copy alone, hence the reset to 0.
    SetClip(Dynamite().Clips[m_CapType].get());
    if (m_Clip)
        m_Clip->SetTime(0);
}

void CBonusDynamite::Update()
{
    // Comes before the base update, so a cap that changed its type already plays the new clip in
    // this frame.
    ChooseClip();
    CBaseCapEffect::Update();
    if (m_PreClip)
        m_PreClip->Update();
    if (m_PostClip)
        m_PostClip->Update();
    if (m_Particles)
        m_Particles->Update();
}

void CBonusDynamite::DrawUnderCap(oxel::graphics::CRenderer* _renderer)
{
    if (m_PreClip)
        m_PreClip->Draw(_renderer);
}

void CBonusDynamite::Draw(oxel::graphics::CRenderer* _renderer)
{
    // The post clip is drawn second so that it lies over the clip standing in for the cap's image.
    CBaseCapEffect::Draw(_renderer);
    if (m_PostClip)
        m_PostClip->Draw(_renderer);
}

void CBonusDynamite::DrawShaderPass(oxel::graphics::CRenderer* _renderer)
{
    if (m_Particles)
        m_Particles->Render(_renderer);
}

void CBonusDynamite::LoadSettings()
{
    DynamitePrototypes& prototypes = Dynamite();
    prototypes = DynamitePrototypes();
    const oxel::core::CSettingsGroup* effect_group = FindEntry(L"bonus_dynamite");
    if (!OXEL_ASSERT(effect_group))
        return;
    const std::string pre_clip_id = effect_group->GetStringValue(std::string("pre_clip_id"));
    // The pre and post clips and the particles are optional: an empty id leaves the pointer null
    // without a report, and the effect tests each one before use.
    if (!pre_clip_id.empty())
        prototypes.Pre = LoadClip(pre_clip_id);
    const std::string post_clip_id = effect_group->GetStringValue(std::string("post_clip_id"));
    if (!post_clip_id.empty())
        prototypes.Post = LoadClip(post_clip_id);
    const std::wstring shader_effect = effect_group->GetStringValue(std::wstring(L"shader_effect"));
    if (!shader_effect.empty())
        prototypes.Particles = LoadParticles(shader_effect);
    int index = 0;
    for (const auto& child : effect_group->GetChildren())
    {
        if (!child)
            continue;
        if (!OXEL_ASSERT(index < m_ClipsCount))
            break;
        // The position among the children is the cap type itself, with no shift as for the forces:
        // the third child serves type 2. A ninth is reported and ends the loop.
        prototypes.Clips[index] = LoadClipOf(*child);
        ++index;
    }
}

void CBonusDynamite::ReleaseSettings()
{
    Dynamite() = DynamitePrototypes();
}

const CClip* CBonusDynamite::GetPrototype(int _cap_type)
{
    // Null both for a type outside 0 to 7 and for one whose clip was not loaded.
    return _cap_type >= 0 && _cap_type < m_ClipsCount ? Dynamite().Clips[_cap_type].get() : nullptr;
}

}  // namespace brim::effects::cap
