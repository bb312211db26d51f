// A cap of the field, its XML form and the process-wide cap images.
#include "game/gameplay/FieldCap.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/misc/Assert.h"
#include "framework/misc/XmlWriter.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/gameplay/NameTables.h"

namespace brim {

namespace {

// Frame k is sampled at k * 100 + 1 ms, so the first three come from 1, 101 and 201 ms.
constexpr float SpecularFrameStepMs = 100.0f;
// A millisecond into each frame, clear of the boundary between two frames.
constexpr float SpecularFrameOffsetMs = 1.0f;

// Guards every per-type table lookup of a single cap: the types -2 (no cap) and -1 (colour not
// chosen) fail it and never become an index.
bool HasImage(int _type)
{
    return _type >= 0 && _type < CapImagesCount;
}

}  // namespace

// The members first take their in-class defaults, so the copy starts visible and without effects
// before the assignment runs.
CFieldCap::CFieldCap(const CFieldCap& _other)
{
    *this = _other;
}

CFieldCap& CFieldCap::operator=(const CFieldCap& _other)
{
    if (this == &_other)
        return *this;
    // The effects stay out because each cap deletes its own: sharing the pointers would delete
    // them twice. The target keeps the effects and hidden flag it had.
    m_Type = _other.m_Type;
    m_Gem = _other.m_Gem;
    m_BonusForce = _other.m_BonusForce;
    m_Chain = _other.m_Chain;
    m_Fixed = _other.m_Fixed;
    m_Bonus = _other.m_Bonus;
    return *this;
}

CFieldCap::~CFieldCap()
{
    for (int i = 0; i < m_EffectsCount; ++i)
        delete m_Effects[i];
}

std::wstring CFieldCap::GetImageName() const
{
    return HasImage(m_Type) ? g_CapImageNames[m_Type] : std::wstring();
}

void CFieldCap::AddEffect(effects::cap::CBaseCapEffect* _effect)
{
    if (!_effect)
        return;
    if (!OXEL_ASSERT(m_EffectsCount < m_MaxEffectsCount))
    {
        // No room: the cap owns the effect from this call on, so it goes here.
        delete _effect;
        return;
    }
    // Passing over equal layers puts the new effect after its peers. With layers 1, 3, 3, 5, a new
    // 3 stops at position 3 and the 5 moves to slot 4.
    int position = 0;
    while (position < m_EffectsCount && m_Effects[position]->GetLayer() <= _effect->GetLayer())
        ++position;
    // Runs from the back so that no pointer is overwritten before it has moved.
    for (int i = m_EffectsCount; i > position; --i)
        m_Effects[i] = m_Effects[i - 1];
    m_Effects[position] = _effect;
    ++m_EffectsCount;
}

effects::cap::CBaseCapEffect* CFieldCap::GetEffect(const std::string& _name) const
{
    for (int i = 0; i < m_EffectsCount; ++i)
        if (m_Effects[i]->GetName() == _name)
            return m_Effects[i];
    return nullptr;
}

effects::cap::CBaseCapEffect* CFieldCap::GetEffectAt(int _index) const
{
    return _index >= 0 && _index < m_EffectsCount ? m_Effects[_index] : nullptr;
}

void CFieldCap::UpdateEffects()
{
    for (int i = 0; i < m_EffectsCount; ++i)
        m_Effects[i]->Update();
    // Deletion waits until every effect has had its update. Survivors slide down in order, which
    // keeps the layers sorted: if B of A, B, C is finished, C moves to slot 1 and kept ends at 2.
    int kept = 0;
    for (int i = 0; i < m_EffectsCount; ++i)
    {
        if (m_Effects[i]->IsFinished())
            delete m_Effects[i];
        else
            m_Effects[kept++] = m_Effects[i];
    }
    // The slots past the survivors still hold deleted or moved pointers.
    for (int i = kept; i < m_EffectsCount; ++i)
        m_Effects[i] = nullptr;
    m_EffectsCount = kept;
}

void CFieldCap::ClearEffects()
{
    // The count drops to zero before the first delete, so a lookup made while an effect is being
    // destroyed finds none instead of a dangling pointer.
    const int count = m_EffectsCount;
    m_EffectsCount = 0;
    for (int i = 0; i < count; ++i)
    {
        delete m_Effects[i];
        m_Effects[i] = nullptr;
    }
    m_Hidden = false;
}

void CFieldCap::DrawCap(oxel::graphics::CRenderer* _renderer) const
{
    if (const oxel::graphics::CImage* image = GetDrawnImage())
        image->Draw(_renderer);
}

const oxel::graphics::CImage* CFieldCap::GetDrawnImage() const
{
    if (m_Hidden || !HasImage(m_Type))
        return nullptr;
    // The gem image depends on the effects: once a gem's last one is gone, the next draw uses the
    // plain image.
    return m_Gem && m_EffectsCount > 0 ? &g_GemCapImages[m_Type] : &g_CapImages[m_Type];
}

void CFieldCap::Save(oxel::misc::CXmlElement& _element) const
{
    _element.WriteIntAttribute("type", m_Type);
    // Load stops at the same point for an empty cell, so nothing else is needed.
    if (m_Type == CapTypeEmpty)
        return;
    if (m_Gem)
        _element.Attr("gem", true);
    if (m_Fixed)
        _element.Attr("fixed", true);
    if (m_Chain)
        _element.Attr("chain", true);
    // Dynamite (2) is written as 1, and Load adds the one back.
    if (HasBonus())
        _element.WriteIntAttribute("bonus", static_cast<int32_t>(m_Bonus) - 1);
    if (m_BonusForce > 0)
        _element.WriteIntAttribute("bonus_force", m_BonusForce);
}

void CFieldCap::Load(const oxel::core::CSettingsGroup& _group)
{
    int32_t type = CapTypeNone;
    _group.ReadValue(L"type", type);
    // Save files and level fields can be edited: a type no cap has becomes a new cap.
    if (type < CapTypeEmpty || type > CapTypeSteel)
        type = CapTypeNone;
    m_Type = type;
    // The remaining members keep their earlier values here.
    if (m_Type == CapTypeEmpty)
        return;
    _group.ReadValue(L"gem", m_Gem);
    int32_t force = m_BonusForce;
    _group.ReadValue(L"bonus_force", force);
    m_BonusForce = force;
    _group.ReadValue(L"fixed", m_Fixed);
    _group.ReadValue(L"chain", m_Chain);
    // The file stores the bonus type less one; -1 is no bonus. Checked before anything is added,
    // since an edited file can hold any integer.
    int32_t bonus = -1;
    _group.ReadValue(L"bonus", bonus);
    // Stored values 0 to 5 become types 1 to 6; a 6 would give BonusTypesCount, which is no bonus.
    // Only -1 passes without a warning.
    m_Bonus = bonus::TypeNoBonus;
    if (bonus >= bonus::TypeNoBonus && bonus < bonus::BonusTypesCount - 1)
        m_Bonus = static_cast<bonus::BonusTypes>(bonus + 1);
    else if (bonus != -1)
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                       L"CFieldCap: bonus %d names no bonus type; the cap has no bonus", bonus);
}

void CFieldCap::LoadImages()
{
    oxel::core::CResourceManager* resources =
        oxel::core::g_Application ? oxel::core::g_Application->GetResourceManager() : nullptr;
    for (int type = 0; type < CapImagesCount; ++type)
    {
        g_CapImages[type] = oxel::graphics::CImage(g_CapImageNames[type]);
        g_GemCapImages[type] = oxel::graphics::CImage(g_GemImageNames[type]);
        oxel::graphics::CAnimatedTexture* specular =
            resources ? resources->GetTexture(g_CapSpecularImageNames[type]) : nullptr;
        // Without a resource manager, or with a texture that isn't animated, all of the type's
        // frames are null; CFieldCell::DrawSpecular checks for null frames when it looks for their
        // size.
        const bool animated = specular && specular->IsAnimated();
        for (int frame = 0; frame < SpecularFramesCount; ++frame)
            g_CapSpecularFrames[type][frame] =
                animated ? specular->GetTexture(frame * SpecularFrameStepMs + SpecularFrameOffsetMs) : nullptr;
    }
}

}  // namespace brim
