// The campaign's saved data of a profile.
#include "game/profiles/ProfileDataClassic.h"

#include "game/gameplay/NameTables.h"

namespace brim {

namespace {

constexpr int NeverSet = -1;

}  // namespace

CProfileDataClassic::CProfileDataClassic()
{
    for (const wchar_t* id : items::g_ItemIds)
        m_Items.emplace(id, NeverSet);
}

bool CProfileDataClassic::CreateGameSnapShot(const GameInfo& _snapshot, int /*_kind*/)
{
    m_FieldSnapShot = _snapshot;
    m_FieldSnapShotInfo = m_ProfileInfo;
    return true;
}

bool CProfileDataClassic::ReturnToGameSnapShot(GameInfo& _snapshot, int /*_unused*/)
{
    _snapshot = m_FieldSnapShot;
    m_ProfileInfo = m_FieldSnapShotInfo;
    return true;
}

int CProfileDataClassic::GetItemLevel(const std::wstring& _id) const
{
    const auto item = m_Items.find(_id);
    if (item == m_Items.end())
        return -1;
    return item->second == NeverSet ? 0 : item->second;
}

void CProfileDataClassic::SetItemLevel(const std::wstring& _id, int _level)
{
    const auto item = m_Items.find(_id);
    if (item != m_Items.end())
        item->second = _level;
}

bool CProfileDataClassic::WasNotZero(const std::wstring& _id) const
{
    const auto item = m_Items.find(_id);
    return item != m_Items.end() && item->second > NeverSet;
}

}  // namespace brim
