// The campaign's saved data of a profile: money, player level, score, the item levels and the
// snapshot of the game in progress.
#pragma once

#include "game/gameplay/GameInfo.h"
#include "game/profiles/BaseProfileData.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace brim {

struct ProfileInfo
{
    int Money = 0;
    int PlayerLevel = 1;
    int Score = 0;
};

class CProfileDataClassic : public CBaseProfileData
{
public:
    // Item id to level, ordered by id.
    using ItemsT = std::map<std::wstring, int>;

    CProfileDataClassic();

    int GetScore() const override { return m_ProfileInfo.Score; }
    // The score stays within the integer range instead of wrapping.
    void AddScore(int _score) override
    {
        const int64_t sum = int64_t(GetScore()) + _score;
        SetScore(static_cast<int>(
            std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    }
    // Keeps the snapshot with the player's values; the kind does not matter. True.
    bool CreateGameSnapShot(const GameInfo& _snapshot, int _kind) override;
    // Hands back the snapshot and restores the player's values kept with it. True.
    bool ReturnToGameSnapShot(GameInfo& _snapshot, int _unused) override;

    int GetMoney() const { return m_ProfileInfo.Money; }
    void SetMoney(int _money) { m_ProfileInfo.Money = _money; }
    void SetScore(int _score) { m_ProfileInfo.Score = _score; }
    // The stored level, 0 for an item never set, -1 for an id that names no item.
    int GetItemLevel(const std::wstring& _id) const;
    // An id that names no item is ignored.
    void SetItemLevel(const std::wstring& _id, int _level);
    // Whether the item's level was ever set.
    bool WasNotZero(const std::wstring& _id) const;

private:
    ItemsT m_Items;                             // -1: never set
    ProfileInfo m_ProfileInfo;
    GameInfo m_FieldSnapShot;
    ProfileInfo m_FieldSnapShotInfo;
};

}  // namespace brim
