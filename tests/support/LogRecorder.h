// Catches what the program logs: a logging service for tests that reads every record of the
// process's log client on a thread of its own and keeps them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oxel::test {

class CLogRecorder
{
public:
    struct Record
    {
        std::wstring Channel;
        uint32_t Level = 0;
        std::wstring Text;
    };

    // Must exist before the process logs for the first time: the client looks for a service once.
    CLogRecorder();
    ~CLogRecorder();
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;

    // Waits until a record with exactly this text has arrived; false after the time-out.
    bool WaitFor(const std::wstring& _text, Record* _found = nullptr, uint32_t _timeout_ms = 5000);
    // How many records with exactly this text have arrived so far.
    size_t Count(const std::wstring& _text) const;
    std::vector<Record> Records() const;

private:
    void Run();

    std::atomic<bool> m_Stop{false};
    mutable std::mutex m_Lock;                  // guards m_Records
    std::condition_variable m_Arrived;
    std::vector<Record> m_Records;
    std::thread m_Thread;
};

}  // namespace oxel::test
