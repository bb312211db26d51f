// A logging service for the test process that hands every record to the recorders alive.
#include "tests/support/LogRecorder.h"

#include "framework/core/LogClient.h"
#include "platform/win32/Process.h"
#include "tests/support/FakeLogService.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace oxel::test {

namespace {

constexpr uint32_t PollMs = 100;
// A record: total length, local time (16 bytes), channel, level, text.
constexpr size_t ChannelOffset = 20;
// The channel of the hub's own markers, which no recorder sees.
constexpr wchar_t SyncChannel[] = L"oxel-test-sync";

uint32_t Uint32At(const std::vector<uint8_t>& _bytes, size_t _offset)
{
    if (_offset + 4 > _bytes.size())
        return 0;
    return uint32_t(_bytes[_offset]) | uint32_t(_bytes[_offset + 1]) << 8 | uint32_t(_bytes[_offset + 2]) << 16 |
           uint32_t(_bytes[_offset + 3]) << 24;
}

}  // namespace

// The process's logging service: takes the registration of the process's client once, then
// reads its records on a thread of its own for the rest of the process.
class CLogHub
{
public:
    // Made by the first recorder; never destroyed, since the client may log until the process ends.
    static CLogHub& Instance()
    {
        static CLogHub* const hub = new CLogHub;
        return *hub;
    }

    const std::string& Failure() const { return m_Failure; }

    void Attach(CLogRecorder* _recorder)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Recorders.push_back(_recorder);
    }

    void Detach(CLogRecorder* _recorder)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Recorders.erase(std::remove(m_Recorders.begin(), m_Recorders.end(), _recorder), m_Recorders.end());
    }

    // Sends a marker after everything the client has sent and waits until it comes back.
    bool Sync(uint32_t _timeout_ms)
    {
        if (!m_Failure.empty())
            return false;
        const uint64_t marker = ++m_MarkersSent;
        if (!core::CLogClient::Instance().Send(SyncChannel, 0, std::to_wstring(marker)))
            return false;
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Arrived.wait_for(lock, std::chrono::milliseconds(WithinTestDeadline(_timeout_ms)),
                                  [&] { return m_MarkersSeen >= marker; });
    }

private:
    CLogHub()
    {
        if (!m_Service.IsListening())
        {
            m_Failure = "the test's logging service could not create its mailslot (is another service listening?)";
            return;
        }
        // A new client registers as it is made; one made earlier without a service registers now.
        core::CLogClient& client = core::CLogClient::Instance();
        client.Connect();
        if (!m_Service.AcceptClient(UntilTestDeadline) || m_Service.ClientPid != GetCurrentProcessId())
        {
            m_Failure = "the process's log client did not register with the test's logging service; "
                        "it is still connected to a service of an earlier test";
            return;
        }
        m_Service.StopListening();
        std::thread(&CLogHub::Run, this).detach();
    }

    void Run()
    {
        bool greeting = true;
        for (;;)
        {
            uint32_t length = 0;
            std::vector<uint8_t> bytes;
            if (!m_Service.ReadMessage(&length, &bytes, PollMs))
                continue;
            if (greeting)
            {
                greeting = false;
                continue;
            }
            CLogRecorder::Record record;
            record.Channel = Utf16At(bytes, ChannelOffset);
            const size_t level_offset = ChannelOffset + (record.Channel.size() + 1) * 2;
            record.Level = Uint32At(bytes, level_offset);
            record.Text = Utf16At(bytes, level_offset + 4);
            std::lock_guard<std::mutex> lock(m_Lock);
            if (record.Channel == SyncChannel)
            {
                m_MarkersSeen = std::stoull(record.Text);
                m_Arrived.notify_all();
                continue;
            }
            for (CLogRecorder* recorder : m_Recorders)
                recorder->Add(record);
        }
    }

    CFakeLogService m_Service;
    std::string m_Failure;                      // why the hub does not serve; empty when it does
    std::atomic<uint64_t> m_MarkersSent{0};
    std::mutex m_Lock;                          // guards m_Recorders and m_MarkersSeen
    std::condition_variable m_Arrived;
    std::vector<CLogRecorder*> m_Recorders;
    uint64_t m_MarkersSeen = 0;
};

CLogRecorder::CLogRecorder()
{
    CLogHub& hub = CLogHub::Instance();
    if (!hub.Failure().empty())
    {
        ADD_FAILURE() << hub.Failure();
        return;
    }
    // Records already on their way belong to whatever logged before this recorder. A test that
    // keeps the process busy (large files read) delays them: the wait is the test's own.
    if (!hub.Sync(UntilTestDeadline))
        ADD_FAILURE() << "the process's log client stopped sending to the test's logging service";
    hub.Attach(this);
}

CLogRecorder::~CLogRecorder()
{
    CLogHub::Instance().Detach(this);
}

void CLogRecorder::Add(const Record& _record)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Records.push_back(_record);
    }
    m_Arrived.notify_all();
}

bool CLogRecorder::WaitFor(const std::wstring& _text, Record* _found, uint32_t _timeout_ms)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinTestDeadline(_timeout_ms));
    for (;;)
    {
        for (const Record& record : m_Records)
            if (record.Text == _text)
            {
                if (_found)
                    *_found = record;
                return true;
            }
        if (m_Arrived.wait_until(lock, deadline) == std::cv_status::timeout)
            return false;
    }
}

bool CLogRecorder::Sync(uint32_t _timeout_ms)
{
    return CLogHub::Instance().Sync(_timeout_ms);
}

size_t CLogRecorder::Count(const std::wstring& _text) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t count = 0;
    for (const Record& record : m_Records)
        count += record.Text == _text ? 1 : 0;
    return count;
}

std::vector<CLogRecorder::Record> CLogRecorder::Records() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Records;
}

}  // namespace oxel::test
