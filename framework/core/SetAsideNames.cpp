// The names damaged saved files are kept under.
#include "framework/core/SetAsideNames.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavesLock.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Time.h"

#include <cwchar>

namespace oxel::core {

namespace {

constexpr int MaxCorruptNames = 100;            // files of one second told apart by "-2", "-3", ...

SetAsideClock g_SetAsideClock = nullptr;        // null: the system's

}  // namespace

void SetSetAsideClock(SetAsideClock _clock)
{
    g_SetAsideClock = _clock;
}

std::wstring TakeCorruptName(const std::wstring& _path, const std::function<bool(const std::wstring&)>& _take)
{
    // Read once, before the loop, so that all attempts share one stamp and differ only in their
    // suffix.
    SYSTEMTIME now{};
    (g_SetAsideClock ? g_SetAsideClock : GetSystemTime)(&now);
    wchar_t stamp[32];
    // Zero-padded to a fixed width: 5 March 2024, 07:08:09 gives "20240305T070809Z".
    std::swprintf(stamp, sizeof(stamp) / sizeof(stamp[0]), L"%04u%02u%02uT%02u%02u%02uZ", unsigned(now.wYear),
                  unsigned(now.wMonth), unsigned(now.wDay), unsigned(now.wHour), unsigned(now.wMinute),
                  unsigned(now.wSecond));
    const std::wstring base = _path + L".corrupt-" + stamp;
    // The first attempt has no suffix, the second ends in "-2" and the last in "-100".
    for (int attempt = 1; attempt <= MaxCorruptNames; ++attempt)
    {
        const std::wstring name = attempt == 1 ? base : base + L"-" + std::to_wstring(attempt);
        if (_take(name))
            return name;
    }
    return std::wstring();
}

// Does not call RememberOwnChange itself: SavesLock::Take calls this with the lock's guard held,
// and that mutex must not be locked twice by one thread.
std::wstring SetAsideSavedFile(const std::wstring& _path, const std::wstring& _why)
{
    // The rename is itself the test for a free name, with no separate check before it that could
    // go stale.
    const std::wstring name = TakeCorruptName(_path, [&_path](const std::wstring& _name)
                                              { return platform::RenameToFreeName(_path.c_str(), _name.c_str()); });
    if (name.empty())
        GetLog().LogFormat(CLogClient::Error, L"Saved file %s %s and cannot be set aside", _path.c_str(),
                           _why.c_str());
    else
        GetLog().LogFormat(CLogClient::Error, L"Saved file %s %s; it is kept as %s", _path.c_str(), _why.c_str(),
                           name.c_str());
    return name;
}

void SetAsideAtSaveNames(const std::wstring& _path)
{
    // The new name is noted so that ChangedSinceSeen does not take it for another copy's save; an
    // empty one, from a failed move, is skipped there.
    for (const std::wstring& other : platform::RemoveStaleTemporaries(_path.c_str()))
        RememberOwnChange({SetAsideSavedFile(other, L"is not a regular file, though named as a save's own")});
}

}  // namespace oxel::core
