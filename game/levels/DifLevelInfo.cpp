// The difficulty information of one difficulty level.
#include "game/levels/DifLevelInfo.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "game/gameplay/NameTables.h"

namespace brim {

// Reads one difficulty level's growth parameters from settings and evaluates them for a given
// level. Load finds a parameter by the key at the same index in g_FieldGenerationKeys, and
// GetValue takes that index back, so the key order ties the two together.
static_assert(CDifLevelInfo::CalcValuesCount == FieldGenerationKeysCount, "one parameter per generation key");

void CDifLevelInfo::Load(const oxel::core::CSettingsGroup& _element)
{
    const oxel::core::CSettingsGroup* options = _element.GetChildRef(L"caps_options");
    if (!OXEL_ASSERT(options))
        return;
    m_ChainOnSteel = options->GetBoolValue(L"chain_on_steel");
    m_BonusOnSteel = options->GetBoolValue(L"bonus_on_steel");
    for (int p = 0; p < CalcValuesCount; ++p)
    {
        const oxel::core::CSettingsGroup* param =
            options->GetChildByAttributeRef(L"param", L"id", g_FieldGenerationKeys[p]);
        // A missing parameter keeps the values it had, zeros in a fresh object, and the remaining
        // ones are still read.
        if (!OXEL_ASSERT(param))
            continue;
        m_Values[p].Base = param->GetFloatValue(L"base");
        m_Values[p].Step = param->GetFloatValue(L"step");
        m_Values[p].Koef = param->GetFloatValue(L"koef");
        m_Values[p].StartLevel = param->GetFloatValue(L"start_level");
    }
}

// With Base 10, Step 2, Koef 0.5 and StartLevel 3, level 4 gives 10 + 1 × (5 − 3) = 12. The result
// is not held at Base before the start level: level 0 gives 8.
float CDifLevelInfo::GetValue(int _value, int _level) const
{
    if (!OXEL_ASSERT(_value >= 0 && _value < CDifLevelInfo::CalcValuesCount))
        return 0.0f;
    const ValueInfo& v = m_Values[_value];
    // Extended precision throughout, rounded to float once.
    const long double value = static_cast<long double>(v.Base)
                              + (static_cast<long double>(v.Step) * v.Koef)
                                    * ((static_cast<long double>(_level) + 1) - v.StartLevel);
    return static_cast<float>(value);
}

}  // namespace brim
