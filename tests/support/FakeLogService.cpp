// A logging service for tests.
#include "tests/support/FakeLogService.h"

#include "platform/win32/Text.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace oxel::test {

// Plays the service's side of a logging channel: a registration read from a mailslot names a
// shared block and two events, and messages are then taken out of that block one by one.
// AcceptClient has to succeed before ReadMessage can deliver anything. A test calls the two
// itself, or StartCollecting runs them on a thread that stores the payloads under m_MessagesLock,
// where WaitForMessages copies them from.
CFakeLogService::CFakeLogService()
    : m_Mailslot(std::make_unique<platform::CMailslotReader>())
{
    m_Listening = m_Mailslot->Create("\\\\.\\mailslot\\oxel_logging_service_mailslot");
}

void CFakeLogService::StopListening()
{
    m_Mailslot.reset();
    m_Listening = false;
}

CFakeLogService::~CFakeLogService()
{
    // The flag is set before the join; the collector looks at it between waits of 50 ms, with or
    // without a client.
    m_Stop = true;
    if (m_Collector.joinable())
        m_Collector.join();
}

void CFakeLogService::StartCollecting()
{
    m_Collector = std::thread([this] {
        while (!m_Stop && !AcceptClient(50))
        {
        }
        while (!m_Stop)
        {
            uint32_t length = 0;
            std::vector<uint8_t> payload;
            if (!ReadMessage(&length, &payload, 50))
                continue;
            // Locked after the read, so the thread does not hold up WaitForMessages while it waits
            // for the client.
            std::lock_guard<std::mutex> guard(m_MessagesLock);
            m_Messages.push_back(std::move(payload));
            m_MessagesChanged.notify_all();
        }
    });
}

std::vector<std::vector<uint8_t>> CFakeLogService::WaitForMessages(size_t _count, uint32_t _timeout_ms)
{
    std::unique_lock<std::mutex> lock(m_MessagesLock);
    m_MessagesChanged.wait_for(lock, std::chrono::milliseconds(WithinTestDeadline(_timeout_ms)),
                               [&] { return m_Messages.size() >= _count; });
    return m_Messages;
}

bool CFakeLogService::AcceptClient(uint32_t _timeout_ms)
{
    std::vector<char> buffer(65536);
    uint32_t sender = 0;
    if (!m_Mailslot)
        return false;
    const long size = m_Mailslot->Read(buffer.data(), buffer.size(), WithinTestDeadline(_timeout_ms), &sender);
    // Four bytes of process id and at least one byte of names.
    if (size < 5)
        return false;
    RawRegistration.assign(buffer.begin(), buffer.begin() + size);
    std::memcpy(&ClientPid, buffer.data(), 4);
    std::vector<std::string> names;
    size_t pos = 4;
    while (pos < static_cast<size_t>(size))
    {
        // Each name must end in a zero byte within the message; otherwise the registration is
        // refused.
        const size_t end = std::find(buffer.begin() + pos, buffer.begin() + size, '\0') - buffer.begin();
        if (end == static_cast<size_t>(size))
            return false;
        names.emplace_back(buffer.data() + pos, end - pos);
        pos = end + 1;
        // The first three names are the block and the events, then come recipients up to an empty
        // name. With "b", "r", "w", "x", "y", "" there are six names, and Recipients becomes "x",
        // "y".
        if (names.size() > 3 && names.back().empty())
            break;
    }
    if (names.size() < 4)
        return false;
    BlockName = names[0];
    ReadEventName = names[1];
    WriteEventName = names[2];
    Recipients.assign(names.begin() + 3, names.end() - 1);
    if (!m_Block.Open(BlockName, 65536) || !m_ReadEvent.Open(ReadEventName) || !m_WriteEvent.Open(WriteEventName))
        return false;
    m_Block.Unlink();
    m_ReadEvent.Unlink();
    m_WriteEvent.Unlink();
    return true;
}

bool CFakeLogService::ReadMessage(uint32_t* _length, std::vector<uint8_t>* _payload, uint32_t _timeout_ms)
{
    if (!m_Block.Data() || m_ReadEvent.Wait(WithinTestDeadline(_timeout_ms)) != WAIT_OBJECT_0)
        return false;
    const auto* block = static_cast<const uint8_t*>(m_Block.Data());
    uint32_t length = 0;
    std::memcpy(&length, block, 4);
    // The block's 65536 bytes less the length field. A length of 70000 is reported as it stands,
    // but 65532 bytes are copied.
    const uint32_t present = std::min<uint32_t>(length, 65532);
    *_length = length;
    _payload->assign(block + 4, block + 4 + present);
    // Reset before the writer is let on: done the other way round, it could wipe out the signal
    // for the next message. The payload is already copied by then.
    m_ReadEvent.Reset();
    m_WriteEvent.Set();
    return true;
}

std::wstring Utf16At(const std::vector<uint8_t>& _bytes, size_t _offset)
{
    std::u16string text;
    // Stops at the last whole pair, so an odd byte at the end is ignored. An offset past the end
    // gives an empty text.
    for (size_t i = _offset; i + 1 < _bytes.size(); i += 2)
    {
        const char16_t c = static_cast<char16_t>(_bytes[i] | (_bytes[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return platform::FromUtf16(text);
}

}  // namespace oxel::test
