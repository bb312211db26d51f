// The quest: every hidden-object level, read once from "properties/quest.xml".
#pragma once

#include "framework/misc/GenericIterator.h"
#include "scene/Level.h"

#include <list>
#include <string>

namespace zorn {

class CQuest : public CTreeNode
{
public:
    using LevelList = std::list<CLevelPtr>;

    // The process's quest, made at the first call.
    static CQuest& Instance();

    CQuest() = default;
    // The copy shares the levels.
    CQuest(const CQuest&) = default;
    ~CQuest() override;

    virtual void RemoveLevel(CLevel& _level);
    virtual void InsertLevel(const CLevelPtr& _level, CLevel* _before);

    // Replaces the levels by those of "properties/quest.xml" in the program's own folder,
    // whatever folder is current: the quest's scripts run in the game's host.
    void Load();
    // Replaces the levels by those of the file; no levels when it cannot be read.
    void LoadFile(const std::wstring& _path);
    // False, reported by the writer, when the file cannot be written.
    bool Save(const std::wstring& _path);
    CLevel* GetLevelById(const std::wstring& _id) const;
    oxel::misc::CGenericIterator<LevelList> GetLevels()
    {
        return oxel::misc::CGenericIterator<LevelList>(m_Levels, m_LevelsVersion);
    }
    oxel::misc::CConstGenericIterator<LevelList> GetLevels() const
    {
        return oxel::misc::CConstGenericIterator<LevelList>(m_Levels, m_LevelsVersion);
    }
    unsigned int EnumLevels() const { return static_cast<unsigned int>(m_Levels.size()); }
    void Clear();

private:
    LevelList m_Levels;
    oxel::misc::CListVersion m_LevelsVersion;   // told whenever a level leaves the list
};

}  // namespace zorn
