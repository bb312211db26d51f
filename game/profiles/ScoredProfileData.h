// The saved data of a game type that keeps the player's values in a ProfileInfo, where its
// score is read, set and added.
#pragma once

#include "game/profiles/BaseProfileData.h"
#include "game/profiles/ProfileRecords.h"

namespace brim {

class CScoredProfileData : public CBaseProfileData
{
public:
    int GetScore() const override { return m_ProfileInfo.Score; }
    // The score stays within the integer range instead of wrapping.
    void AddScore(int _score) override { SetScore(profiles::AddClamped(GetScore(), _score)); }
    void SetScore(int _score) { m_ProfileInfo.Score = _score; }

protected:
    ProfileInfo m_ProfileInfo;                  // the player's values now
};

}  // namespace brim
