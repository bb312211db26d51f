// The image cache folder: where decoded images would be kept between runs. The cache is off, so
// every lookup gives back the path it was handed.
#pragma once

#include <string>

namespace oxel::core {

class CImageCache
{
public:
    // Makes the (empty) cache folder under the user's cache folder; failures leave it absent.
    CImageCache();

    // The path to open for an image; any thread may ask.
    std::wstring GetPath(const std::wstring& _path) const;
    const std::wstring& GetFolder() const { return m_Folder; }

private:
    bool m_Enabled;                             // nothing switches the cache on; GetPath ignores it
    std::wstring m_Folder;                      // ends in a backslash
};

}  // namespace oxel::core
