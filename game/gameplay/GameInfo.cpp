// The record of one game in progress and its XML form.
#include "game/gameplay/GameInfo.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"

#include <string>

namespace brim {

namespace {

// The gem colours a saved "gems" text may hold: the seven cap colours.
constexpr wchar_t FirstGemDigit = L'0';
// Load and Save both take their range from these two digits, so a change here alters what each
// accepts.
constexpr wchar_t LastGemDigit = L'6';

void WarnOfGems(size_t _length)
{
    oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                   L"GameInfo: saved gems of %u characters are not gem colours; no gems kept",
                                   static_cast<unsigned>(_length));
}

// A count from a save file, which can be edited: below 0 it becomes 0, with a warning.
void ReadCount(const oxel::core::CSettingsGroup& _group, const wchar_t* _name, int32_t& _count)
{
    // A missing value leaves the count as it was, so a fresh record keeps its default, such as 2
    // drops.
    _group.ReadValue(_name, _count);
    if (_count >= 0)
        return;
    oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning, L"GameInfo: saved %ls of %d is below 0; 0 kept",
                                   _name, _count);
    _count = 0;
}

}  // namespace

GameInfo::GameInfo()
{
    // The array has no initializer of its own, so without this loop the slots past LastGemIndex
    // would hold indeterminate values.
    for (int32_t& color : GemColors)
        color = 0;
}

void GameInfo::Load(const oxel::core::CSettingsGroup& _group)
{
    _group.ReadOptionalFloat(L"time", Time);
    _group.ReadOptionalFloat(L"dust_count", DustCount);
    _group.ReadValue(L"chain_shield", ChainShield);
    _group.ReadValue(L"steel_shield", SteelShield);
    ReadCount(_group, L"destroyed_gems", DestroyedGems);
    // Read without ReadCount, because -1 is a proper value here: it means no totem, and clamping
    // it to 0 would select one.
    _group.ReadValue(L"current_active_totem", CurrentActiveTotem);
    _group.ReadValue(L"current_totem_stage", CurrentTotemStage);
    _group.ReadOptionalFloat(L"hint_bonus_time", HintBonusTime);
    ReadCount(_group, L"drops_count", PlayersDropsCount);
    _group.ReadOptionalFloat(L"hint_resume_time", HintResumeTime);
    // The name is spelled the same way in Save. Changing it on one side would lose the best combo
    // of saved games.
    ReadCount(_group, L"bset_combo", BestCombo);
    ReadCount(_group, L"caps_destr", DestroyedCapsCount);
    ReadCount(_group, L"bonus_used", BonusUsed);
    ReadCount(_group, L"totems_used", TotemsUsedCount);
    ReadCount(_group, L"ach_count", AchievementsReceivedCount);
    ReadCount(_group, L"score_frenzy_count", ScoreFrenzyCount);
    ReadCount(_group, L"moves_count", MovesCount);

    // A save file can be edited: rows and caps past the field's size are ignored.
    if (const oxel::core::CSettingsGroup* field = _group.GetChildRef(L"field_struct"))
    {
        // Counts the row elements alone, so other children do not shift the rows. The third
        // cap_info of the second row_info lands in Caps[1][2].
        int i = 0;
        for (const auto& row : field->GetChildren())
        {
            if (row->GetName() != L"row_info")
                continue;
            if (i >= FieldSize)
                break;
            int j = 0;
            for (const auto& cap : row->GetChildren())
            {
                if (cap->GetName() != L"cap_info")
                    continue;
                if (j >= FieldSize)
                    break;
                Caps[i][j++].Load(*cap);
            }
            ++i;
        }
    }

    const std::wstring gems = _group.GetStringValue(std::wstring(L"gems"));
    // The length is checked before anything is copied, as a longer text would run past GemColors.
    // An empty text is valid and means no gems.
    bool valid = gems.size() <= static_cast<size_t>(MaxGemsCount);
    for (size_t k = 0; valid && k < gems.size(); ++k)
        valid = gems[k] >= FirstGemDigit && gems[k] <= LastGemDigit;
    if (!valid)
    {
        WarnOfGems(gems.size());
        // One bad character rejects the whole text. The old colours stay in the array, but an
        // index of -1 marks none of them as used.
        LastGemIndex = -1;
        return;
    }
    // The text "305" gives a last index of 2 and the colours 3, 0 and 5.
    LastGemIndex = static_cast<int32_t>(gems.size()) - 1;
    for (size_t k = 0; k < gems.size(); ++k)
        GemColors[k] = gems[k] - FirstGemDigit;
}

// Names and order of nesting must match what Load looks for, since an attribute it does not find
// is passed over silently.
void GameInfo::Save(oxel::misc::CXmlElement& _element) const
{
    _element.Attr("time", Time);
    _element.Attr("dust_count", DustCount);
    _element.Attr("chain_shield", ChainShield);
    _element.Attr("steel_shield", SteelShield);
    _element.WriteIntAttribute("destroyed_gems", DestroyedGems);
    _element.WriteIntAttribute("current_active_totem", CurrentActiveTotem);
    _element.WriteIntAttribute("current_totem_stage", CurrentTotemStage);
    _element.Attr("hint_bonus_time", HintBonusTime);
    _element.WriteIntAttribute("drops_count", PlayersDropsCount);
    _element.Attr("hint_resume_time", HintResumeTime);
    _element.WriteIntAttribute("bset_combo", BestCombo);
    _element.WriteIntAttribute("caps_destr", DestroyedCapsCount);
    _element.WriteIntAttribute("bonus_used", BonusUsed);
    _element.WriteIntAttribute("totems_used", TotemsUsedCount);
    _element.WriteIntAttribute("ach_count", AchievementsReceivedCount);
    _element.WriteIntAttribute("score_frenzy_count", ScoreFrenzyCount);
    _element.WriteIntAttribute("moves_count", MovesCount);
    // A colour outside the seven would make the whole text unreadable: it is written as the
    // first colour, so that the others keep their slots.
    std::string gems;
    // The second bound keeps the loop inside the array even if LastGemIndex is too large, and the
    // text within the length Load accepts.
    for (int32_t k = 0; k <= LastGemIndex && k < MaxGemsCount; ++k)
    {
        const bool gem = GemColors[k] >= 0 && GemColors[k] <= LastGemDigit - FirstGemDigit;
        if (!gem)
            oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                           L"GameInfo: gem %d of colour %d is not a gem colour; saved as 0", k,
                                           GemColors[k]);
        // The colours 2, 9 and 4 are saved as "204": the 9 is replaced, and the 4 stays in the
        // third slot.
        gems += static_cast<char>('0' + (gem ? GemColors[k] : 0));
    }
    _element.Attr("gems", gems);

    // Opened after the last attribute, because in XML the attributes belong to the start tag,
    // ahead of any child element.
    oxel::misc::CXmlElement field(&_element, "field_struct");
    for (int i = 0; i < FieldSize; ++i)
    {
        oxel::misc::CXmlElement row(&field, "row_info");
        for (int j = 0; j < FieldSize; ++j)
        {
            // Written for every cell, with or without a cap worth saving: Load goes by position,
            // so a skipped element would move the later caps of the row one place forward.
            oxel::misc::CXmlElement cap(&row, "cap_info");
            Caps[i][j].Save(cap);
        }
    }
}

}  // namespace brim
