// The saved data of one game type of a profile, as the field reaches it: score, snapshots of
// the game in progress and the play time.
#pragma once

#include "framework/misc/LifeToken.h"

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::misc {
class CXmlElement;
}

namespace brim {

struct GameInfo;

class CBaseProfileData
{
public:
    CBaseProfileData() = default;
    CBaseProfileData(const CBaseProfileData&) = default;
    CBaseProfileData& operator=(const CBaseProfileData&) = default;

    virtual ~CBaseProfileData() = default;
    // -1 in the base.
    virtual int GetScore() const { return -1; }
    virtual void AddScore(int /*_score*/) {}
    // Keeps the snapshot for resuming; kind 1 when a field is set up, 2 after a turn.
    virtual bool CreateGameSnapShot(const GameInfo& /*_snapshot*/, int /*_kind*/) { return false; }
    // Fills the record with the kept snapshot.
    virtual bool ReturnToGameSnapShot(GameInfo& /*_snapshot*/, int /*_unused*/) { return false; }
    // The base reads and writes "total_time".
    virtual void Load(const oxel::core::CSettingsGroup& _game_info);
    virtual void Save(oxel::misc::CXmlElement& _game_info) const;

    // Milliseconds played in this game type.
    float GetTotalTime() const { return m_TotalTime; }
    void SetTotalTime(float _time) { m_TotalTime = _time; }

    // Expires with the data, when its profile goes: a field playing with it watches it.
    std::weak_ptr<const void> WatchLife() const { return m_Life.Watch(); }

protected:
    float m_TotalTime = 0.0f;

private:
    oxel::misc::CLifeToken m_Life;
};

}  // namespace brim
