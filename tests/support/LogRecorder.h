// Catches what the program logs: a recorder sees every record that the process's log client
// sends while the recorder lives.
#pragma once

#include "tests/support/Wait.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::test {

// Recorders may be made at any time, one after another or several at once, however long the
// process has been logging: the first one starts a logging service for the whole process, makes
// the process's client register with it and then removes the service's mailslot, so that other
// clients (and other services) of later tests find none.
class CLogRecorder
{
public:
    struct Record
    {
        std::wstring Channel;
        uint32_t Level = 0;
        std::wstring Text;
    };

    // Keeps only records sent after it was made; a failure when the service cannot be started.
    CLogRecorder();
    ~CLogRecorder();
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;

    // Waits until a record with exactly this text has arrived; false after the time-out (by
    // default the test's deadline, Wait.h).
    bool WaitFor(const std::wstring& _text, Record* _found = nullptr, uint32_t _timeout_ms = UntilTestDeadline);
    // Waits until every record sent (from any thread) before the call has arrived, so that
    // Count and Records are complete up to then; false after the time-out (by default the
    // test's deadline).
    bool Sync(uint32_t _timeout_ms = UntilTestDeadline);
    // How many records with exactly this text have arrived so far.
    size_t Count(const std::wstring& _text) const;
    std::vector<Record> Records() const;

private:
    friend class CLogHub;
    void Add(const Record& _record);

    mutable std::mutex m_Lock;                  // guards m_Records
    std::condition_variable m_Arrived;
    std::vector<Record> m_Records;
};

}  // namespace oxel::test
