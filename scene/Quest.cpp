// The quest of hidden-object levels.
#include "scene/Quest.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "platform/win32/Folders.h"

namespace zorn {

CQuest& CQuest::Instance()
{
    // Never released by a count: the quest lives until the process ends. It holds a count of its
    // own, so that the last of the scripts' records of it never deletes a static.
    static CQuest s_Quest;
    static const bool s_Held = (s_Quest.AddRef(), true);
    (void)s_Held;
    return s_Quest;
}

CQuest::~CQuest() = default;

void CQuest::RemoveLevel(CLevel& _level)
{
    m_LevelsVersion.RemoveIf(m_Levels, [&_level](const CLevelPtr& _entry) { return _entry.get() == &_level; });
}

void CQuest::InsertLevel(const CLevelPtr& _level, CLevel* _before)
{
    auto position = m_Levels.begin();
    while (_before != nullptr && position != m_Levels.end() && position->get() != _before)
        ++position;
    if (_before == nullptr)
        position = m_Levels.end();
    m_Levels.insert(position, _level);
}

void CQuest::Load()
{
    LoadFile(platform::GetProgramFolder() + L"\\properties\\quest.xml");
}

void CQuest::LoadFile(const std::wstring& _path)
{
    m_Levels.clear();
    m_LevelsVersion.Change();
    oxel::core::CSettings settings;
    settings.LoadXml(_path);
    // The first "level" anywhere, then its siblings whatever their names.
    for (const oxel::core::CSettingsGroup* element = settings.GetChildRef(L"level", true); element != nullptr;
         element = element->GetNextSiblingRef())
    {
        CLevelPtr level(new CLevel());
        level->Load(element, false);
        m_Levels.push_back(level);
    }
}

bool CQuest::Save(const std::wstring& _path)
{
    oxel::misc::CXmlWriter writer;
    {
        oxel::misc::CXmlElement root(&writer, "Quest");
        for (const CLevelPtr& level : m_Levels)
            level->Save(root, false);
    }
    return writer.SaveToFile(_path);
}

CLevel* CQuest::GetLevelById(const std::wstring& _id) const
{
    for (const CLevelPtr& level : m_Levels)
        if (level->GetId() == _id)
            return level.get();
    return nullptr;
}

void CQuest::Clear()
{
    m_Levels.clear();
    m_LevelsVersion.Change();
}

}  // namespace zorn
