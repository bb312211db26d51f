// Tells its owner which of a list of files were written since it last looked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::misc {

// Compares each file's last-write time, either by polling from the owner's calls at most once
// per interval, or from one background thread per file. The owner's thread alone changes the
// list; watch threads only raise their record's change mark.
class CFileWatcher
{
public:
    // _threaded: a thread per file instead of polling; _interval_ms: the least time between two
    // polls of one file.
    CFileWatcher(bool _threaded, uint32_t _interval_ms);
    ~CFileWatcher();
    CFileWatcher(const CFileWatcher&) = delete;
    CFileWatcher& operator=(const CFileWatcher&) = delete;

    // The process-wide switch: while it is on, no file is taken.
    static void SetWatchingDisabled(bool _disabled);

    // False while watching is disabled, and in polling mode when the file cannot be opened (the
    // record stays and is never polled). A path already watched keeps its one record; in threaded
    // mode, one whose thread was asked to stop is watched again on that record.
    bool WatchFile(const std::wstring& _path, bool _changed);
    // Polls first in polling mode; true when any record is marked changed.
    bool IsFilesChanged();
    // The paths of the changed records in the order watched, replacing the list's content.
    std::vector<std::wstring>& GetChangedFiles(std::vector<std::wstring>& _files) const;
    std::vector<std::wstring> GetChangedFiles() const;
    void ResetChanges();
    // Asks every watch thread to stop. Without waiting, in threaded mode, returns at once and the
    // records stay; otherwise removes every record once its thread has ended.
    void ClearWatches(bool _wait);

private:
    struct Record;

    void StartThread(Record& _record);
    void WatchInThread(Record& _record);

    std::list<std::unique_ptr<Record>> m_Records;       // in the order watched
    bool m_Threaded;
    uint32_t m_Interval;                                // milliseconds between two polls of a file
    std::mutex m_WakeLock;                              // with m_Wake, ends a watch thread's sleep
    std::condition_variable m_Wake;
};

}  // namespace oxel::misc
