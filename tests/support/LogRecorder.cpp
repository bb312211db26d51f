// A logging service for tests that keeps every record.
#include "tests/support/LogRecorder.h"

#include "tests/support/FakeLogService.h"

#include <chrono>
#include <memory>

namespace oxel::test {

namespace {

constexpr uint32_t PollMs = 100;
// A record: total length, local time (16 bytes), channel, level, text.
constexpr size_t ChannelOffset = 20;

uint32_t Uint32At(const std::vector<uint8_t>& _bytes, size_t _offset)
{
    if (_offset + 4 > _bytes.size())
        return 0;
    return uint32_t(_bytes[_offset]) | uint32_t(_bytes[_offset + 1]) << 8 | uint32_t(_bytes[_offset + 2]) << 16 |
           uint32_t(_bytes[_offset + 3]) << 24;
}

}  // namespace

CLogRecorder::CLogRecorder()
{
    // The service's mailslot must exist before this returns, or the client would not find it.
    auto* service = new CFakeLogService;        // owned by the thread
    m_Thread = std::thread([this, service] {
        std::unique_ptr<CFakeLogService> owned(service);
        while (!m_Stop && !owned->AcceptClient(PollMs))
        {
        }
        bool greeting = true;
        while (!m_Stop)
        {
            uint32_t length = 0;
            std::vector<uint8_t> bytes;
            if (!owned->ReadMessage(&length, &bytes, PollMs))
                continue;
            if (greeting)
            {
                greeting = false;
                continue;
            }
            Record record;
            record.Channel = Utf16At(bytes, ChannelOffset);
            const size_t level_offset = ChannelOffset + (record.Channel.size() + 1) * 2;
            record.Level = Uint32At(bytes, level_offset);
            record.Text = Utf16At(bytes, level_offset + 4);
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Records.push_back(record);
            }
            m_Arrived.notify_all();
        }
    });
}

CLogRecorder::~CLogRecorder()
{
    m_Stop = true;
    m_Thread.join();
}

bool CLogRecorder::WaitFor(const std::wstring& _text, Record* _found, uint32_t _timeout_ms)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_timeout_ms);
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
