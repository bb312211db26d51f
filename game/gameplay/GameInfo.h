// The record of one game in progress: the caps of the field, the gem bar's colours and the
// game's counters and timers, with its XML form in the save files.
#pragma once

#include "framework/misc/LifeToken.h"
#include "game/gameplay/FieldCap.h"

#include <cstdint>
#include <limits>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::misc {
class CXmlElement;
}

namespace brim {

// Counts one more, staying at the largest count instead of wrapping.
inline void CountOneMore(int32_t& _count)
{
    if (_count < std::numeric_limits<int32_t>::max())
        ++_count;
}

struct GameInfo
{
    static constexpr int FieldSize = 8;
    static constexpr int MaxGemsCount = 100;

    GameInfo();

    // Reads what Save wrote; a missing attribute or element keeps its field, except "gems",
    // which is always read anew.
    void Load(const oxel::core::CSettingsGroup& _group);
    void Save(oxel::misc::CXmlElement& _element) const;

    int32_t GetBestCombo() const { return BestCombo; }
    int32_t GetDestroyedCapsCount() const { return DestroyedCapsCount; }
    int32_t GetBonusUsed() const { return BonusUsed; }
    int32_t GetTotemsUsedCount() const { return TotemsUsedCount; }
    void SetTotemsUsedCount(int32_t _count) { TotemsUsedCount = _count; }
    int32_t GetAchievementRecivedCount() const { return AchievementsReceivedCount; }
    void SetAchievementRecivedCount(int32_t _count) { AchievementsReceivedCount = _count; }
    int32_t GetMovesCount() const { return MovesCount; }
    int32_t GetPlayersDropsCount() const { return PlayersDropsCount; }
    void SetPlayersDropsCount(int32_t _count) { PlayersDropsCount = _count; }

    float Time = 0.0f;
    float DustCount = 0.0f;
    float HintBonusTime = 0.0f;
    bool ChainShield = false;
    bool SteelShield = false;
    int32_t DestroyedGems = 0;
    int32_t CurrentActiveTotem = -1;            // none
    int32_t CurrentTotemStage = -1;
    int32_t PlayersDropsCount = 2;
    float HintResumeTime = 0.0f;
    int32_t BestCombo = 0;
    int32_t DestroyedCapsCount = 0;
    int32_t BonusUsed = 0;
    int32_t TotemsUsedCount = 0;
    int32_t AchievementsReceivedCount = 0;
    int32_t MovesCount = 0;
    int32_t ScoreFrenzyCount = 0;
    CFieldCap Caps[FieldSize][FieldSize];       // [row element][cap element] of the XML
    int32_t GemColors[MaxGemsCount];            // cap types of the gem bar's slots; 0..LastGemIndex used
    int32_t LastGemIndex = -1;                  // -1: no gem

    // The field's record goes with its field; a gem bar and scripts' records of it watch it. A
    // copy (a profile's snapshot) is another record, with a token of its own.
    oxel::misc::CLifeToken Life;
    std::weak_ptr<const void> WatchLife() const { return Life.Watch(); }
    friend std::weak_ptr<const void> TetherLiveness(const GameInfo* _info) { return _info->Life.Watch(); }
};

}  // namespace brim
