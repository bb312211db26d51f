// Tells its owner which of a list of files were written since it last looked.
#include "framework/misc/FileWatcher.h"

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace oxel::misc {

namespace {

constexpr uint32_t WatchThreadPeriodMs = 1000;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::atomic<bool> g_WatchingDisabled{false};            // read by every watcher's owner

HANDLE OpenForTimes(const std::wstring& _path)
{
    return CreateFileW(_path.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The file's last-write time. The name is opened afresh, because a file saved by writing a new
// copy and renaming it over the old one (as our own writer and many editors do) leaves the
// held handle on the old copy, whose time never changes; the held handle answers only while
// the name is missing.
bool ReadLastWrite(const std::wstring& _path, HANDLE _held, FILETIME& _time)
{
    const HANDLE fresh = OpenForTimes(_path);
    if (fresh != INVALID_HANDLE_VALUE)
    {
        const BOOL read = GetFileTime(fresh, nullptr, nullptr, &_time);
        CloseHandle(fresh);
        return read != FALSE;
    }
    return _held != INVALID_HANDLE_VALUE && GetFileTime(_held, nullptr, nullptr, &_time) != FALSE;
}

bool SameTime(const FILETIME& _a, const FILETIME& _b)
{
    return _a.dwLowDateTime == _b.dwLowDateTime && _a.dwHighDateTime == _b.dwHighDateTime;
}

}  // namespace

struct CFileWatcher::Record
{
    Record(const std::wstring& _path, bool _changed) : Path(_path), Changed(_changed) {}

    std::wstring Path;
    std::atomic<bool> Running{false};                   // the watch thread runs
    std::atomic<bool> Stop{false};                      // asks the watch thread to end
    std::atomic<bool> Changed;                          // raised by the watch thread or a poll
    HANDLE Handle = INVALID_HANDLE_VALUE;               // polling mode only
    FILETIME LastWrite{};                               // polling mode only
    uint32_t LastCheck = 0;                             // tick of the last poll
    std::thread Thread;
};

CFileWatcher::CFileWatcher(bool _threaded, uint32_t _interval_ms)
    : m_Threaded(_threaded), m_Interval(_interval_ms)
{
}

CFileWatcher::~CFileWatcher()
{
    ClearWatches(true);
}

void CFileWatcher::SetWatchingDisabled(bool _disabled)
{
    g_WatchingDisabled = _disabled;
}

bool CFileWatcher::WatchFile(const std::wstring& _path, bool _changed)
{
    if (g_WatchingDisabled)
        return false;
    for (const auto& record : m_Records)
        if (record->Path == _path)
        {
            // A stop without waiting leaves the record; its thread has been told to end.
            if (m_Threaded && record->Stop)
            {
                if (record->Thread.joinable())
                    record->Thread.join();
                record->Stop = false;
                StartThread(*record);
            }
            return true;
        }

    m_Records.push_back(std::make_unique<Record>(_path, _changed));
    Record& record = *m_Records.back();
    if (m_Threaded)
    {
        StartThread(record);
        return true;
    }
    record.Handle = OpenForTimes(_path);
    if (record.Handle == INVALID_HANDLE_VALUE)
        return false;
    GetFileTime(record.Handle, nullptr, nullptr, &record.LastWrite);
    record.LastCheck = GetTickCount();
    return true;
}

void CFileWatcher::StartThread(Record& _record)
{
    _record.Running = true;
    _record.Thread = std::thread([this, &_record] { WatchInThread(_record); });
}

void CFileWatcher::WatchInThread(Record& _record)
{
    const HANDLE handle = OpenForTimes(_record.Path);
    if (handle == INVALID_HANDLE_VALUE)
    {
        _record.Running = false;
        return;
    }
    FILETIME last_write{};
    GetFileTime(handle, nullptr, nullptr, &last_write);
    while (!_record.Stop)
    {
        {
            std::unique_lock<std::mutex> lock(m_WakeLock);
            m_Wake.wait_for(lock, std::chrono::milliseconds(WatchThreadPeriodMs), [&_record] { return _record.Stop.load(); });
        }
        if (_record.Stop)
            break;
        FILETIME now{};
        if (ReadLastWrite(_record.Path, handle, now) && !SameTime(now, last_write))
        {
            last_write = now;
            _record.Changed = true;
        }
    }
    CloseHandle(handle);
    _record.Running = false;
}

bool CFileWatcher::IsFilesChanged()
{
    if (!m_Threaded)
    {
        const uint32_t now = GetTickCount();
        for (const auto& record : m_Records)
        {
            if (record->Handle == INVALID_HANDLE_VALUE || record->Changed || now - record->LastCheck < m_Interval)
                continue;
            FILETIME last_write{};
            const bool read = ReadLastWrite(record->Path, record->Handle, last_write);
            record->LastCheck = GetTickCount();
            if (read && !SameTime(last_write, record->LastWrite))
            {
                record->LastWrite = last_write;
                record->Changed = true;
            }
        }
    }
    for (const auto& record : m_Records)
        if (record->Changed)
            return true;
    return false;
}

std::vector<std::wstring>& CFileWatcher::GetChangedFiles(std::vector<std::wstring>& _files) const
{
    _files.clear();
    for (const auto& record : m_Records)
        if (record->Changed)
            _files.push_back(record->Path);
    return _files;
}

std::vector<std::wstring> CFileWatcher::GetChangedFiles() const
{
    std::vector<std::wstring> files;
    return GetChangedFiles(files);
}

void CFileWatcher::ResetChanges()
{
    for (const auto& record : m_Records)
        record->Changed = false;
}

void CFileWatcher::ClearWatches(bool _wait)
{
    {
        std::lock_guard<std::mutex> lock(m_WakeLock);
        for (const auto& record : m_Records)
            record->Stop = true;
    }
    m_Wake.notify_all();
    if (!_wait && m_Threaded)
        return;
    for (const auto& record : m_Records)
    {
        if (record->Handle != INVALID_HANDLE_VALUE)
            CloseHandle(record->Handle);
        if (record->Thread.joinable())
            record->Thread.join();
    }
    m_Records.clear();
}

}  // namespace oxel::misc
