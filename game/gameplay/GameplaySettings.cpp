// The tuning of one match-3 level.
#include "game/gameplay/GameplaySettings.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/StringConversions.h"
#include "game/gameplay/GameHelpers.h"
#include "game/levels/DifLevelInfo.h"
#include "game/misc/ScriptCalls.h"
#include "game/profiles/ProfileDataClassic.h"

#include <set>
#include <string>

namespace brim {

namespace {

// Builds the values one level plays by in stages, then answers lookups on them. Construction takes
// the shake and avatar constants and the level's own data, and GetInfoFromProfile copies the
// player's item levels. FormSettingsInfo comes last, because it combines those levels, the shake
// constants and the stored level pointer into bonus values, lists, names and prize times.
// SetItemLevel and SetBonusForce change only the stored level, so what is derived from it follows
// at the next FormSettingsInfo.
constexpr size_t BonusListCapacity = 6;

const oxel::core::CSettingsGroup& SettingsRoot()
{
    if (oxel::core::g_Application)
        return oxel::core::g_Application->GetSettings();
    return oxel::core::CSettingsGroup::GetEmptyGroup();
}

// Lets a chain of lookups run on past a missing group: execution continues after a failed
// assertion, so the null pointer must not be dereferenced.
const oxel::core::CSettingsGroup& OrEmpty(const oxel::core::CSettingsGroup* _group)
{
    return _group ? *_group : oxel::core::CSettingsGroup::GetEmptyGroup();
}

}  // namespace

GameplaySettings::GameplaySettings(const CMatchLevelInfo* _level_info)
{
    // LoadBonusesList clears the lists but keeps their memory, so filling one with up to six
    // bonuses does not allocate again.
    for (auto& list : Bonuses)
        list.reserve(BonusListCapacity);
    const oxel::core::CSettingsGroup& constants = SettingsRoot().GetChild(L"Constants");
    if (const oxel::core::CSettingsGroup* shake = constants.GetChildRef(L"shake_options"))
    {
        const oxel::core::CSettingsGroup* dynamite_info = shake->GetChildRef(L"dynamite");
        OXEL_ASSERT(dynamite_info);
        // Only the two terms are stored here; FormSettingsInfo turns them into one shake per
        // force. Without the "shake_options" group they stay 0.
        DynamiteShakeBase = OrEmpty(dynamite_info).GetFloatValue(L"base");
        DynamiteShakeIncrease = OrEmpty(dynamite_info).GetFloatValue(L"incres_by_level");
        const oxel::core::CSettingsGroup* score_frenzy_info = shake->GetChildRef(L"score_frenzy");
        OXEL_ASSERT(score_frenzy_info);
        FrenzyStartShake = OrEmpty(score_frenzy_info).GetFloatValue(L"on_start");
        FrenzyMatchShake = OrEmpty(score_frenzy_info).GetFloatValue(L"on_match");
    }
    // Without this group the starting values from the class stand: 20000 milliseconds and 4 bad
    // moves.
    if (const oxel::core::CSettingsGroup* avatar = constants.GetChildRef(L"avatart_options"))
    {
        avatar->ReadOptionalFloat(L"no_moves_sad_time", NoMovesSadTime);
        avatar->ReadValue(L"bad_moves_for_sad", BadMovesForSad);
    }
    GetInfoFromLevel(_level_info);
}

void GameplaySettings::GetInfoFromLevel(const CMatchLevelInfo* _level_info)
{
    // Stored before the check, so a null level also drops the earlier pointer and FormSettingsInfo
    // then leaves the prize times empty. The level is not owned and must still be alive whenever
    // FormSettingsInfo runs.
    m_LevelInfo = _level_info;
    if (!OXEL_ASSERT(_level_info))
        return;
    DustOutSpeed = _level_info->GetDustOutSpeed();
    OXEL_ASSERT(DustOutSpeed > 0);
    ForbidChain = _level_info->IsChainForbidden();
    ForbidSteel = _level_info->IsSteelForbidden();
    // A level without this info leaves the steel and chain numbers as they were, which is 0 right
    // after construction.
    if (const CDifLevelInfo* dif = _level_info->GetDifLevelInfo())
    {
        ChainOnSteel = dif->IsChainOnSteel();
        BonusOnSteel = dif->IsBonusOnSteel();
        const int level = _level_info->GetIndexInDifLevel();
        // The first argument picks the quantity: 0 and 1 are the steel probability and limit, 2
        // and 3 the same for chain. All four are read at the level's own index.
        SteelProbability = dif->GetValue(0, level);
        SteelLimit = oxel::misc::TruncateToInteger<int32_t>(dif->GetValue(1, level));
        ChainProbability = dif->GetValue(2, level);
        ChainLimit = oxel::misc::TruncateToInteger<int32_t>(dif->GetValue(3, level));
    }
    // Cleared first so that a second call replaces the colours instead of appending to them. The
    // loop needs the colour constants from green to violet to be consecutive.
    AllowedCapTypes.clear();
    for (int type = CFieldCap::CapTypeGreen; type <= CFieldCap::CapTypeViolet; ++type)
        if (_level_info->IsCapAllowed(type))
            AllowedCapTypes.push_back(type);
    GemTarget = _level_info->GetGemsTarget();
}

void GameplaySettings::GetInfoFromProfile(const CProfileDataClassic* _profile)
{
    if (!OXEL_ASSERT(_profile))
        return;
    // ItemLevels and g_ItemIds share one index. The levels are copied and the profile is not kept,
    // so later changes in the profile need another call.
    for (int i = 0; i < items::ItemsCount; ++i)
        ItemLevels[i] = _profile->GetItemLevel(items::g_ItemIds[i]);
}

const oxel::core::CSettingsGroup* GameplaySettings::FindItemValue(const oxel::core::CSettingsGroup& _group,
                                                                 const wchar_t* _item_id) const
{
    const oxel::core::CSettingsGroup* item = _group.GetChildByAttributeRef(L"item", L"id", _item_id);
    if (!item)
        return nullptr;
    const int level = GetItemLevel(_item_id);
    // The level is matched as text: an item at level 2 takes the "item_value" whose "level"
    // attribute is "2".
    return item->GetChildByAttributeRef(L"item_value", L"level", std::to_wstring(level));
}

void GameplaySettings::ReadItemValue(const oxel::core::CSettingsGroup& _group, const wchar_t* _item_id,
                                     int32_t& _value) const
{
    // When the item or its entry for this level is missing, the caller's value is left untouched.
    // FormSettingsInfo relies on this to notice unread values by their starting number.
    if (const oxel::core::CSettingsGroup* value = FindItemValue(_group, _item_id))
        value->ReadValue(L"value", _value);
}

void GameplaySettings::ReadItemValue(const oxel::core::CSettingsGroup& _group, const wchar_t* _item_id,
                                     float& _value) const
{
    if (const oxel::core::CSettingsGroup* value = FindItemValue(_group, _item_id))
        value->ReadOptionalFloat(L"value", _value);
}

void GameplaySettings::FormSettingsInfo()
{
    const oxel::core::CSettingsGroup& root = SettingsRoot();
    const oxel::core::CSettingsGroup* items = root.GetChildRef(L"Items");
    OXEL_ASSERT(items);
    const oxel::core::CSettingsGroup* upgrades = OrEmpty(items).GetChildRef(L"upgrades");
    OXEL_ASSERT(upgrades);
    const oxel::core::CSettingsGroup* bonuses = OrEmpty(items).GetChildRef(L"bonuses");
    OXEL_ASSERT(bonuses);

    ReadItemValue(OrEmpty(upgrades), L"gems_count_upgrade", GemLimit);
    OXEL_ASSERT(GemLimit != -1);
    // A percentage added to the prize times at the end of this method. It starts at -1 so that the
    // assertion can tell an unread value from a real 0.
    float add_time_koef = -1.0f;
    ReadItemValue(OrEmpty(upgrades), L"level_time_upgrade", add_time_koef);
    OXEL_ASSERT(add_time_koef >= 0);
    ReadItemValue(OrEmpty(upgrades), L"frenzy_time_upgrade", ScoreFrenzyTime);
    OXEL_ASSERT(ScoreFrenzyTime > 0);

    // Level 0 skips the read, so the value keeps what it had and the assertion does not fire for
    // an item the player lacks. The hint and score bonuses below follow the same rule.
    if (GetItemLevel(L"time_bonus") != 0)
    {
        ReadItemValue(OrEmpty(bonuses), L"time_bonus", BonusTimeCount);
        OXEL_ASSERT(BonusTimeCount > 0);
    }
    if (GetItemLevel(L"hint_bonus") != 0)
    {
        ReadItemValue(OrEmpty(bonuses), L"hint_bonus", HintBonusTime);
        OXEL_ASSERT(HintBonusTime > 0);
    }
    if (GetItemLevel(L"score_mul_bonus") != 0)
    {
        ReadItemValue(OrEmpty(bonuses), L"score_mul_bonus", ScoreMulKoef);
        OXEL_ASSERT(ScoreMulKoef > 0);
    }

    const oxel::core::CSettingsGroup* bonus_lists = root.GetChild(L"Constants").GetChildRef(L"bonus_list");
    OXEL_ASSERT(bonus_lists);
    // The lists depend on ItemLevels, since a bonus whose item is at level 0 is left out.
    LoadBonusesList(OrEmpty(bonus_lists).GetChildRef(L"weak_bonuses_list"), Bonuses[BonusesListWeak]);
    LoadBonusesList(OrEmpty(bonus_lists).GetChildRef(L"strong_bonuses_list"), Bonuses[BonusesListStrong]);

    // Has to follow the score_mul_bonus read above; a multiplier of 3 gives "x3".
    ScoreMulText = L"x" + std::to_wstring(ScoreMulKoef);
    for (int f = 1; f <= BonusForcesCount; ++f)
    {
        FirePostBlowNames[f - 1] = L"FirePostBlow_" + std::to_wstring(f);
        DynamiteBlowNames[f - 1] = L"DynamiteBlow_" + std::to_wstring(f);
        // Forces count from 1 and the arrays from 0. With a base of 5 and an increase of 2, forces
        // 1 to 4 shake by 5, 7, 9 and 11.
        DynamiteShakeForces[f - 1] = DynamiteShakeBase + (f - 1) * DynamiteShakeIncrease;
    }

    PrizeTimes.clear();
    if (m_LevelInfo)
        for (int i = CMatchLevelInfo::PrizeTimeGold; i < CMatchLevelInfo::PrizeTimesCount; ++i)
        {
            PrizeTime prize = m_LevelInfo->GetPrizeTimeInfo(i);
            // With 20 percent extra, a time of 50 becomes 60. The local entry is scaled, read
            // afresh from the level in each call, so repeated calls do not add up.
            prize.Time = prize.Time * ((add_time_koef + 100.0f) / 100.0f);
            // The entries go in by ascending prize index because GetPrizeTimeInfo uses that same
            // index to pick one.
            PrizeTimes.push_back(prize);
        }
}

int GameplaySettings::GetBonusItemIndex(bonus::BonusTypes _type)
{
    switch (_type)
    {
    case bonus::TypeLightning: return items::ItemLightningBonus;
    case bonus::TypeDynamite: return items::ItemDynamiteBonus;
    case bonus::TypeScoreMul: return items::ItemScoreMulBonus;
    case bonus::TypeSolidarity: return items::ItemSolidarityBonus;
    case bonus::TypeTime: return items::ItemTimeBonus;
    case bonus::TypeHint: return items::ItemHintBonus;
    default: return -1;
    }
}

// Keeps the order of the settings. A bonus named twice is added twice, and an id that matches no
// bonus type adds nothing.
void GameplaySettings::LoadBonusesList(const oxel::core::CSettingsGroup* _bonus_list_group,
                                       std::vector<bonus::BonusTypes>& _list)
{
    _list.clear();
    if (!OXEL_ASSERT(_bonus_list_group))
        return;
    for (const auto& child : _bonus_list_group->GetChildren())
    {
        if (child->GetName() != L"bonus")
            continue;
        const std::wstring id = child->GetStringValue(std::wstring(L"id"));
        for (int type = bonus::TypeLightning; type < bonus::BonusTypesCount; ++type)
        {
            const int item = GetBonusItemIndex(static_cast<bonus::BonusTypes>(type));
            if (id == items::g_ItemIds[item])
            {
                // A bonus is listed only when its item has a level above 0. The search ends at the
                // matching type either way.
                if (ItemLevels[item] > 0)
                    _list.push_back(static_cast<bonus::BonusTypes>(type));
                break;
            }
        }
    }
}

namespace {

// The index of the id's item; -1 for an id that names none, reported the first time. A typo
// must not reach another item's level.
int CheckedItemIndex(const std::wstring& _id)
{
    const int index = game_helpers::FindItemIndex(_id);
    if (index >= 0)
        return index;
    // Main thread only. Bounded, so that a script making ids cannot grow it without end.
    static std::set<std::wstring> reported;
    constexpr size_t MaxReported = 64;
    // The size is tested first, so nothing is inserted once 64 ids are stored. The insertion
    // succeeds only for a new id, which gives one report per id; further unknown ids stay silent
    // but still return -1.
    if (reported.size() < MaxReported && reported.insert(_id).second)
        misc::ReportToScripts("GameplaySettings: error - \"" + oxel::misc::ToNarrow(_id) +
                              "\" names no item; no item level is read or changed.\n");
    return -1;
}

}  // namespace

void GameplaySettings::SetItemLevel(const std::wstring& _id, int _level)
{
    const int index = CheckedItemIndex(_id);
    if (index < 0)
        return;
    OXEL_ASSERT(_level >= 0 && _level <= 4);
    ItemLevels[index] = _level;
}

int GameplaySettings::GetItemLevel(const std::wstring& _id) const
{
    // As the profile data answers an id it does not know.
    const int index = CheckedItemIndex(_id);
    return index < 0 ? -1 : ItemLevels[index];
}

void GameplaySettings::SetBonusForce(bonus::BonusTypes _type, int _force)
{
    OXEL_ASSERT(_force >= 0 && _force <= 4);
    // The type picks the item: a script's type that names no bonus reaches no item.
    const int item = GetBonusItemIndex(_type);
    if (item < 0)
    {
        misc::ReportToScripts("GameplaySettings.SetBonusForce: error - " + std::to_string(static_cast<int>(_type)) +
                              " names no bonus type; no item level is changed.\n");
        return;
    }
    // This is the same entry SetItemLevel writes for that item, so the later of the two calls
    // wins.
    ItemLevels[item] = _force;
}

int GameplaySettings::EnumBonusesList(int _type) const
{
    if (!OXEL_ASSERT(_type >= 0 && _type < BonusesListsCount))
        return 0;
    return static_cast<int>(Bonuses[_type].size());
}

bonus::BonusTypes GameplaySettings::GetBonusesListElement(int _type, unsigned _index) const
{
    if (!OXEL_ASSERT(_type >= 0 && _type < BonusesListsCount))
        return bonus::TypeNoBonus;
    // The list number has to be checked before this line, which already indexes Bonuses with it.
    if (!OXEL_ASSERT(_index < Bonuses[_type].size()))
        return bonus::TypeNoBonus;
    return Bonuses[_type][_index];
}

PrizeTime GameplaySettings::GetPrizeTimeInfo(int _index) const
{
    if (_index < CMatchLevelInfo::PrizeTimeGold || _index >= CMatchLevelInfo::PrizeTimesCount)
        _index = CMatchLevelInfo::PrizeTimeGold;
    // The list is empty until FormSettingsInfo has run with a level; a default entry is returned
    // then.
    if (static_cast<size_t>(_index) >= PrizeTimes.size())
        return PrizeTime();
    return PrizeTimes[_index];
}

float GameplaySettings::GetDynamiteShake(int _force) const
{
    if (_force < 1 || _force > BonusForcesCount)
        return 0.0f;
    return DynamiteShakeForces[_force - 1];
}

}  // namespace brim
