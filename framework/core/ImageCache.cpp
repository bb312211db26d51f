// The image cache folder.
#include "framework/core/ImageCache.h"

#include "platform/win32/Folders.h"

namespace oxel::core {

CImageCache::CImageCache() : m_Enabled(false)
{
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer);
    m_Folder = buffer;
    if (m_Folder.empty() || m_Folder.back() != L'\\')
        m_Folder += L'\\';
    m_Folder += L"LUMEN_IMAGE_CACHE\\";
    CreateDirectoryW(m_Folder.c_str(), nullptr);
}

std::wstring CImageCache::GetPath(const std::wstring& _path) const
{
    // Nothing is ever written to the folder, so the image is always read from where it lies.
    return _path;
}

}  // namespace oxel::core
