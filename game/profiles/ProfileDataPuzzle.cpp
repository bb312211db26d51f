// The puzzle game's saved data of a profile.
#include "game/profiles/ProfileDataPuzzle.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "game/levels/GameStruct.h"

#include <algorithm>

namespace brim {

// Runs the puzzle game's undo stack and its storage in the XML save. Fields and player's values
// lie in two parallel vectors, and m_FieldSnapShotIndex marks the top slot of both.
// CreateGameSnapShot writes the top, StepBack lowers it and ReturnToGameSnapShot copies it out, so
// an undo calls StepBack first and then ReturnToGameSnapShot. Load and Save leave the shared
// records to the helpers in profiles and walk the stack themselves.
CProfileDataPuzzle::CProfileDataPuzzle()
    : m_Items(profiles::MakeItems(0))
{
}

// Grows both vectors together, so one size check serves for the two. A resize may move the slots:
// keep no reference into them across a call.
void CProfileDataPuzzle::HoldSlot(int _slot)
{
    // Slots are made as they are first used: a profile never played holds none.
    if (static_cast<int>(m_FieldSnapShots.size()) <= _slot)
    {
        m_FieldSnapShots.resize(static_cast<size_t>(_slot) + 1);
        m_FieldSnapShotInfos.resize(static_cast<size_t>(_slot) + 1);
    }
}

bool CProfileDataPuzzle::CreateGameSnapShot(const GameInfo& _snapshot, int _kind)
{
    if (_kind == 1)
    {
        // A field set up once turns are stored must not replace the level's start;
        // DropSavedLevelInfo puts the index back to 0 and so opens slot 0 again.
        if (m_FieldSnapShotIndex > 0)
            return false;
    }
    else if (m_FieldSnapShotIndex + 1 < SnapShotsCount)
        ++m_FieldSnapShotIndex;
    else
    {
        // The rotation needs all 50 slots. It moves slot 2 to 1 and so on up to 49 to 48; the old
        // slot 1 lands in 49, where the assignments below overwrite it.
        HoldSlot(SnapShotsCount - 1);
        std::rotate(m_FieldSnapShots.begin() + 1, m_FieldSnapShots.begin() + 2, m_FieldSnapShots.end());
        std::rotate(m_FieldSnapShotInfos.begin() + 1, m_FieldSnapShotInfos.begin() + 2, m_FieldSnapShotInfos.end());
    }
    HoldSlot(m_FieldSnapShotIndex);
    m_FieldSnapShots[m_FieldSnapShotIndex] = _snapshot;
    m_FieldSnapShotInfos[m_FieldSnapShotIndex] = m_ProfileInfo;
    return true;
}

bool CProfileDataPuzzle::ReturnToGameSnapShot(GameInfo& _snapshot, int /*_unused*/)
{
    // With nothing stored yet this makes slot 0, and the caller gets a default field and default
    // player's values.
    HoldSlot(m_FieldSnapShotIndex);
    _snapshot = m_FieldSnapShots[m_FieldSnapShotIndex];
    m_ProfileInfo = m_FieldSnapShotInfos[m_FieldSnapShotIndex];
    return true;
}

void CProfileDataPuzzle::Load(const oxel::core::CSettingsGroup& _game_info)
{
    CBaseProfileData::Load(_game_info);
    int tutorial_flags = 0;
    // The level index goes before the difficulty; both are int, so a swap would compile unnoticed.
    profiles::LoadGameInfoHead(_game_info, m_SavedLevelIndex, m_SavedDifLevel, tutorial_flags, m_ProfileInfo,
                               m_GameSnapShotInfo, m_Items);
    m_TutorialFlags.SetFlags(static_cast<TutorialFlags>(tutorial_flags));
    profiles::LoadLevels(_game_info.GetChild(L"levels_info"), m_LevelsProgress);
    const oxel::core::CSettingsGroup* list = _game_info.GetChildRef(L"field_snap_shot_list");
    if (!list)
        return;
    // At most the stack's slots are read; an empty list leaves only slot 0.
    int read = 0;
    for (const oxel::core::CSettingsGroup* snapshot = list->GetChildRef(L"field_snap_shot");
         snapshot && read < SnapShotsCount; snapshot = snapshot->GetNextSiblingRef(), ++read)
    {
        HoldSlot(read);
        profiles::LoadFieldSnapShot(*snapshot, m_FieldSnapShotInfos[read], m_FieldSnapShots[read]);
    }
    // Three snapshots read give index 2; none gives 0, not -1.
    m_FieldSnapShotIndex = std::max(read - 1, 0);
}

void CProfileDataPuzzle::Save(oxel::misc::CXmlElement& _game_info) const
{
    CBaseProfileData::Save(_game_info);
    profiles::SaveGameInfoHead(_game_info, m_SavedLevelIndex, m_SavedDifLevel, m_TutorialFlags.GetFlags(),
                               m_ProfileInfo, m_GameSnapShotInfo, m_Items);
    profiles::SaveLevels(_game_info, m_LevelsProgress);
    oxel::misc::CXmlElement list(&_game_info, "field_snap_shot_list");
    const GameInfo unused_field;
    const ProfileInfo unused_info;
    // Slots above the index, left by StepBack, are not written. A profile never played still
    // writes one default slot, as Save is const and cannot call HoldSlot.
    for (int slot = 0; slot <= m_FieldSnapShotIndex; ++slot)
    {
        oxel::misc::CXmlElement snapshot(&list, "field_snap_shot");
        const bool held = slot < static_cast<int>(m_FieldSnapShots.size());
        profiles::SaveFieldSnapShot(snapshot, held ? m_FieldSnapShotInfos[slot] : unused_info,
                                    held ? m_FieldSnapShots[slot] : unused_field);
    }
}

LevelProgressInfo CProfileDataPuzzle::GetLevelProgress(int _dif_level, int _index) const
{
    return profiles::GetLevelProgress(m_LevelsProgress, _dif_level, _index);
}

void CProfileDataPuzzle::SetLevelProgress(int _dif_level, int _index, const LevelProgressInfo& _info)
{
    profiles::SetLevelProgress(m_LevelsProgress, _dif_level, _index, _info);
}

bool CProfileDataPuzzle::StepBack()
{
    if (m_FieldSnapShotIndex < 1)
        return false;
    // The slot's contents stay until a later push overwrites them; m_ProfileInfo is not touched
    // here.
    --m_FieldSnapShotIndex;
    return true;
}

void CProfileDataPuzzle::DropSavedLevelInfo()
{
    m_SavedDifLevel = m_SavedLevelIndex = -1;
    m_FieldSnapShotIndex = 0;
}

LevelCoordinates CProfileDataPuzzle::GetNextNotPlayedLevel() const
{
    return profiles::GetNextNotPlayedLevel(*CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypePuzzle),
                                           m_LevelsProgress, true);
}

int CProfileDataPuzzle::GetFinishedLevels() const
{
    int finished = 0;
    for (const auto& list : m_LevelsProgress)
        for (const LevelProgressInfo& info : list)
            finished += info.Finished;
    return finished;
}

}  // namespace brim
