// The branding.
#include "game/shell/Branch.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "platform/win32/Folders.h"

namespace brim {

namespace {

constexpr DWORD FolderChars = 1024;

}  // namespace

CBranch::CBranch(const std::wstring& _folder, const std::wstring& _file, const std::wstring&)
    : CWidget(L"branch", 0, 0)
{
    wchar_t previous[FolderChars] = {};
    const DWORD length = GetCurrentDirectoryW(FolderChars, previous);
    const bool restore = length > 0 && length < FolderChars;
    SetCurrentDirectoryW(_folder.c_str());
    oxel::core::CSettings file;
    file.LoadXml(_file);
    const oxel::core::CSettingsGroup* resources = file.GetChildRef(L"Resources", true);
    if (resources && oxel::core::g_Application && oxel::core::g_Application->GetResourceManager())
        oxel::core::g_Application->GetResourceManager()->LoadResources(*resources);
    if (restore)
        SetCurrentDirectoryW(previous);
}

void CBranch::DoUpdate()
{
    CWidget::DoUpdate();
    m_Finished = true;
}

}  // namespace brim
