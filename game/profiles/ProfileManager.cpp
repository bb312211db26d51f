// The list of player profiles.
#include "game/profiles/ProfileManager.h"

#include "game/GameOptions.h"

#include <iterator>

namespace brim {

CProfileManager& CProfileManager::Instance()
{
    static CProfileManager manager;
    return manager;
}

CProfile* CProfileManager::CreateProfile(const std::wstring& _name, bool _make_current)
{
    m_Profiles.emplace_back(_name);
    if (_make_current)
        SetCurrentProfile(EnumProfiles() - 1);
    return &m_Profiles.back();
}

void CProfileManager::DeleteProfile(const std::wstring& _name)
{
    for (auto it = m_Profiles.begin(); it != m_Profiles.end(); ++it)
    {
        if (it->GetName() != _name)
            continue;
        if (m_CurrentProfile && m_CurrentProfile->GetName() == _name)
            m_CurrentProfile = nullptr;
        m_Profiles.erase(it);
        return;
    }
}

void CProfileManager::SetCurrentProfile(const std::wstring& _name)
{
    for (CProfile& profile : m_Profiles)
        if (profile.GetName() == _name)
        {
            m_CurrentProfile = &profile;
            CGameOptions::Instance().SelectProfile(profile.GetGUID());
            return;
        }
}

void CProfileManager::SetCurrentProfile(unsigned _index)
{
    if (_index >= m_Profiles.size())
        return;
    m_CurrentProfile = &*std::next(m_Profiles.begin(), _index);
    CGameOptions::Instance().SelectProfile(m_CurrentProfile->GetGUID());
}

const CProfile* CProfileManager::GetProfile(unsigned _index) const
{
    if (_index >= m_Profiles.size())
        return nullptr;
    return &*std::next(m_Profiles.begin(), _index);
}

const CProfile* CProfileManager::GetProfile(const std::wstring& _name) const
{
    for (const CProfile& profile : m_Profiles)
        if (profile.GetName() == _name)
            return &profile;
    return nullptr;
}

}  // namespace brim
