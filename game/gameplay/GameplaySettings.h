// The tuning of one match-3 level: allowed colours, steel, chain and gem rates, scores, bonus
// lists, prize times and shake forces, built from the level, the player's items and the
// "Items" and "Constants" settings.
#pragma once

#include "game/gameplay/FieldCap.h"
#include "game/gameplay/NameTables.h"
#include "game/levels/LevelInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::core {
class CSettingsGroup;
}

namespace brim {

class CProfileDataClassic;

// Shared: the field keeps a share of the settings it plays by, so that whoever made them (a
// script among them) may let go, and changes made later still reach the field.
struct GameplaySettings : std::enable_shared_from_this<GameplaySettings>
{
    enum BonusesLists
    {
        BonusesListWeak = 0,
        BonusesListStrong = 1,
        BonusesListsCount = 2
    };
    static constexpr int BonusForcesCount = 4;
    static constexpr int MaxItemLevel = 4;

    // Start values, the shake and avatar constants, then GetInfoFromLevel.
    explicit GameplaySettings(const CMatchLevelInfo* _level_info);

    void GetInfoFromLevel(const CMatchLevelInfo* _level_info);
    // The player's level of each of the 16 items.
    void GetInfoFromProfile(const CProfileDataClassic* _profile);
    // Item values, bonus lists, texts, shake forces and prize times.
    void FormSettingsInfo();

    // An id that names no item changes nothing and reads -1, as the profile data reads it, with
    // one report per id.
    void SetItemLevel(const std::wstring& _id, int _level);
    int GetItemLevel(const std::wstring& _id) const;
    // The level of the bonus's item; a type that names no bonus changes nothing.
    void SetBonusForce(bonus::BonusTypes _type, int _force);
    int GetGemTarget() const { return GemTarget; }
    void SetGemTarget(int _target) { GemTarget = _target; }
    // 0 for a list that does not exist.
    int EnumBonusesList(int _type) const;
    // TypeNoBonus outside the lists.
    bonus::BonusTypes GetBonusesListElement(int _type, unsigned _index) const;
    // Gold, silver or default; any other index gives the gold entry.
    PrizeTime GetPrizeTimeInfo(int _index) const;
    // The shake of a dynamite of force 1..4; 0 for another force.
    float GetDynamiteShake(int _force) const;

    // The item of a bonus type, or -1 for a type that is no bonus.
    static int GetBonusItemIndex(bonus::BonusTypes _type);

    std::vector<int32_t> AllowedCapTypes;
    std::vector<bonus::BonusTypes> Bonuses[BonusesListsCount];
    float SteelProbability = 0.0f;
    float ChainProbability = 0.0f;
    float GemProbability = 0.3f;
    int32_t SteelLimit = 0;
    int32_t ChainLimit = 0;
    bool ForbidChain = false;
    bool ForbidSteel = false;
    int32_t GemTarget = 0;
    int32_t GemLimit = -1;
    float ScoreFrenzyTime = 0.0f;
    int32_t HintBonusTime = 0;
    int32_t ScoreMulKoef = 0;
    float BonusTimeCount = 0.0f;                // the time bonus
    std::wstring ScoreMulText;
    std::wstring FirePostBlowNames[BonusForcesCount];
    std::wstring DynamiteBlowNames[BonusForcesCount];
    float DynamiteShakeForces[BonusForcesCount] = {};
    int32_t ItemLevels[items::ItemsCount] = {};
    int32_t CapScore = 50;
    int32_t BonusCapExtraScore = 50;
    int32_t GemCapExtraScore = 50;
    int32_t MatchExtraCapScore = 100;
    float DustOutSpeed = 0.0f;
    bool ChainOnSteel = false;
    bool BonusOnSteel = false;
    float FrenzyStartShake = 0.0f;
    float FrenzyMatchShake = 0.0f;
    float NoMovesSadTime = 20000.0f;            // milliseconds
    int32_t BadMovesForSad = 4;
    std::vector<PrizeTime> PrizeTimes;
    float DynamiteShakeBase = 0.0f;
    float DynamiteShakeIncrease = 0.0f;

private:
    // The "value" of the item's "item_value" at the item's level, when all of it is there.
    void ReadItemValue(const oxel::core::CSettingsGroup& _group, const wchar_t* _item_id, int32_t& _value) const;
    void ReadItemValue(const oxel::core::CSettingsGroup& _group, const wchar_t* _item_id, float& _value) const;
    const oxel::core::CSettingsGroup* FindItemValue(const oxel::core::CSettingsGroup& _group,
                                                   const wchar_t* _item_id) const;
    void LoadBonusesList(const oxel::core::CSettingsGroup* _bonus_list_group, std::vector<bonus::BonusTypes>& _list);

    const CMatchLevelInfo* m_LevelInfo = nullptr;   // not owned
};

}  // namespace brim
