// What the field runner reports of the field after each step.
#include "tools/field_sim/FieldWatch.h"

#include "game/effects/BaseFieldEffect.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/effects/visual/FlyScore.h"
#include "game/effects/visual/SuperModeBar.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "framework/misc/StringConversions.h"
#include "tools/field_sim/Transcript.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace brim::field_sim {

namespace {

// The class name without its namespaces.
std::string ClassName(const effects::CBaseFieldEffect& _effect)
{
    // __cxa_demangle returns a buffer made with malloc, so the pointer frees it with std::free
    // rather than delete. A non-zero status leaves the raw typeid name in use.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(_effect).name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? name.get() : typeid(_effect).name();
    // Cuts after the last "::", so "brim::effects::CFoo" gives "CFoo"; a name without one stays
    // whole.
    const size_t colons = text.rfind("::");
    return colons == std::string::npos ? text : text.substr(colons + 2);
}

// Every effect by its class; a composite with its name, the ones that show a text with it. The
// frenzy bar lives as long as the field: nothing to tell.
std::string Describe(const effects::CBaseFieldEffect& _effect)
{
    // The empty text is a signal to Look, which leaves such an effect out of its list.
    if (dynamic_cast<const effects::visual::CSuperModeBar*>(&_effect))
        return std::string();
    if (const auto* composite = dynamic_cast<const effects::visual::CCompositeParticleEffect*>(&_effect))
        return "CCompositeParticleEffect " + composite->GetName();
    if (const auto* score = dynamic_cast<const effects::visual::CFlyScore*>(&_effect))
        return "fly score " + oxel::misc::ToUtf8(score->GetText().Text);
    if (const auto* clip = dynamic_cast<const effects::visual::CTextClip*>(&_effect))
        return "text clip " + clip->GetClipId() + " " + oxel::misc::ToUtf8(clip->GetText().Text);
    return ClassName(_effect);
}

std::string Cell(int _x, int _y)
{
    return "(" + std::to_string(_x) + ", " + std::to_string(_y) + ")";
}

// One decimal place is also the resolution of the report: Look compares the finished texts, so a
// cap that moves from 1.21 to 1.24 pixels writes no new line.
std::string Pixels(float _value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(_value));
    return text;
}

}  // namespace

// Goes back to the state of a field with no effects, locks, offsets or combo. The first look at a
// field that has none of these therefore writes nothing, not even "locks none".
void CFieldWatch::Reset()
{
    m_Effects.clear();
    m_Locks.clear();
    m_Offsets.clear();
    m_Combo = 0;
}

// Takes a snapshot of the field, writes only what differs from the previous look, then stores the
// snapshot for the next one. The lines come in a fixed order: effects gone, effects added, combo,
// locks, offsets.
void CFieldWatch::Look(const CGameField& _field, CTranscript& _transcript)
{
    // Effects are told apart by address and by the count of effects made, since a new effect may
    // take a freed address and an effect may restart its own timer.
    std::vector<Seen> now;
    const auto note = [&](const effects::CBaseFieldEffect* _effect) {
        const std::string text = Describe(*_effect);
        if (text.empty())
            return;
        // The text is copied now because the effect may be gone by the next look; the stored
        // address is only compared, never followed.
        now.push_back({_effect, _effect->GetSerial(), text});
    };
    for (const effects::CBaseFieldEffect* effect : _field.GetEffectLists().GetEffects())
        note(effect);
    for (const effects::CBaseFieldEffect* effect : _field.GetEffectLists().GetVisualEffects())
        note(effect);
    // The text counts as part of the identity, so an effect whose shown text changes is reported
    // as one gone and another added.
    const auto same = [](const Seen& _before, const Seen& _after) {
        return _before.Effect == _after.Effect && _before.Serial == _after.Serial && _before.Text == _after.Text;
    };
    // Works from the stored texts, as these effects are no longer in the field's lists.
    for (const Seen& before : m_Effects)
        if (std::none_of(now.begin(), now.end(), [&](const Seen& _after) { return same(before, _after); }))
            _transcript.Line("effect - " + before.Text);
    // Survivors keep their old order and new effects go behind them. With A, B, C before and D, C,
    // A now, the lines are "effect - B" and "effect + D", and the list becomes A, C, D.
    std::vector<Seen> kept;
    for (const Seen& before : m_Effects)
        for (const Seen& after : now)
            if (same(before, after))
                kept.push_back(after);
    for (const Seen& after : now)
    {
        if (std::any_of(m_Effects.begin(), m_Effects.end(), [&](const Seen& _before) { return same(_before, after); }))
            continue;
        _transcript.Line("effect + " + after.Text);
        kept.push_back(after);
    }
    // Replaced only here, since both loops above still compare against the previous look's list.
    m_Effects = std::move(kept);

    // A fall to zero is remembered but not written, so looks that see 3, 0 and 3 again write
    // "combo 3" twice.
    if (_field.GetCombo() != m_Combo)
    {
        m_Combo = _field.GetCombo();
        if (m_Combo > 0)
            _transcript.Line("combo " + std::to_string(m_Combo));
    }

    // Both texts hold the whole state, built in the same cell order at each look, so comparing two
    // strings finds any change and a single changed cell writes the full list again.
    std::string locks;
    std::string offsets;
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            const CFieldCell& cell = *_field.GetCell(x, y);
            if (!cell.IsFree())
                locks += " " + Cell(x, y) + "=" + std::to_string(cell.GetLockCount());
            const oxel::misc::Vector<float>& offset = cell.GetCapOffset();
            if (offset.X != 0.0f || offset.Y != 0.0f)
                offsets += " " + Cell(x, y) + "=(" + Pixels(offset.X) + ", " + Pixels(offset.Y) + ")";
        }
    }
    if (locks != m_Locks)
    {
        m_Locks = locks;
        // Each entry starts with its own space, so the label joins on directly, as in "locks (2,
        // 3)=1 (4, 0)=2". An empty list here means the last lock has just gone.
        _transcript.Line("locks" + (locks.empty() ? std::string(" none") : locks));
    }
    if (offsets != m_Offsets)
    {
        m_Offsets = offsets;
        _transcript.Line("offsets" + (offsets.empty() ? std::string(" none") : offsets));
    }
}

}  // namespace brim::field_sim
