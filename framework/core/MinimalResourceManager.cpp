// The least resource manager: it keeps the ids of the descriptions it is handed.
#include "framework/core/MinimalResourceManager.h"

#include "framework/core/Settings.h"

namespace oxel::core {

void CMinimalResourceManager::AddResource(const CSettingsGroup& _description)
{
    const std::wstring& kind = _description.GetName();
    if (kind != L"image" && kind != L"font" && kind != L"sound")
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Added.push_back(_description.GetValue(L"id"));
}

std::vector<std::wstring> CMinimalResourceManager::GetAddedIds() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Added;
}

}  // namespace oxel::core
