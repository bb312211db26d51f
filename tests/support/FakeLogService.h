// A logging service for tests: takes one client's registration and hands out the raw messages
// of its block, or stops reading to let the client time out.
#pragma once

#include "platform/win32/Mailslot.h"
#include "platform/win32/NamedEvent.h"
#include "platform/win32/SharedMemory.h"
#include "tests/support/Wait.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oxel::test {

class CFakeLogService
{
public:
    CFakeLogService();                          // creates the service's mailslot
    ~CFakeLogService();                         // stops collecting
    CFakeLogService(const CFakeLogService&) = delete;
    CFakeLogService& operator=(const CFakeLogService&) = delete;

    bool IsListening() const { return m_Listening; }
    // Removes the service's mailslot: clients made from now on find no service, and another
    // service may start. A client already accepted is served on.
    void StopListening();

    // Waits for one registration and opens the client's block and events.
    bool AcceptClient(uint32_t _timeout_ms = UntilTestDeadline);
    // Waits for the next message in the block: its length field and the payload bytes present.
    bool ReadMessage(uint32_t* _length, std::vector<uint8_t>* _payload, uint32_t _timeout_ms = UntilTestDeadline);

    // Serves the first client on a thread of its own, keeping every message it sends (the
    // greeting first), so that code under test may log as often as it likes.
    void StartCollecting();
    // Waits until at least _count messages have come; returns those that have.
    std::vector<std::vector<uint8_t>> WaitForMessages(size_t _count, uint32_t _timeout_ms = UntilTestDeadline);

    // The parsed registration.
    uint32_t ClientPid = 0;
    std::string BlockName, ReadEventName, WriteEventName;
    std::vector<std::string> Recipients;
    std::vector<uint8_t> RawRegistration;

private:
    std::unique_ptr<platform::CMailslotReader> m_Mailslot;
    platform::CSharedMemory m_Block;
    platform::CNamedEvent m_ReadEvent;
    platform::CNamedEvent m_WriteEvent;
    bool m_Listening = false;
    std::thread m_Collector;
    std::atomic<bool> m_Stop{false};
    std::mutex m_MessagesLock;                  // guards m_Messages
    std::condition_variable m_MessagesChanged;
    std::vector<std::vector<uint8_t>> m_Messages;
};

// The UTF-16LE text of a message at a byte offset, up to its terminating zero.
std::wstring Utf16At(const std::vector<uint8_t>& _bytes, size_t _offset);

}  // namespace oxel::test
