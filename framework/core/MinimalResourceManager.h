// The least resource manager the loading thread needs until the real one exists: it takes the
// resource descriptions it is handed and keeps their ids, loading nothing.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace oxel::core {

class CSettingsGroup;

class CMinimalResourceManager
{
public:
    // Takes an "image", "font" or "sound" description; other groups are passed over.
    // Called on the loading thread.
    void AddResource(const CSettingsGroup& _description);
    // The ids taken so far, in order.
    std::vector<std::wstring> GetAddedIds() const;

private:
    mutable std::mutex m_Lock;                  // the loading thread adds, the main thread reads
    std::vector<std::wstring> m_Added;
};

}  // namespace oxel::core
