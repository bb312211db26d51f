// A TCP peer on 127.0.0.1 for network tests: it accepts connections at an ephemeral port and
// plays a script against each one on its own thread (canned bytes, pauses, split writes,
// stalls, closes). Every wait is bounded, and the peer's end cuts all of them short.
#pragma once

#include "tests/support/Wait.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace oxel::test {

class CPeerConnection
{
public:
    CPeerConnection(int _fd, int _stop_fd) : m_Fd(_fd), m_StopFd(_stop_fd) {}

    // Reads until the text holds _end (or the time-out, the peer's end or a close); what was read.
    std::string ReadUntil(const std::string& _end, uint32_t _timeout_ms = UntilTestDeadline);
    // Reads and drops everything up to and including _end, holding little however much comes;
    // false when it did not come (as above).
    bool SkipUntil(const std::string& _end, uint32_t _timeout_ms = UntilTestDeadline);
    // Reads until _count bytes arrived (or as above).
    std::string ReadCount(size_t _count, uint32_t _timeout_ms = UntilTestDeadline);
    // Everything read so far that ReadUntil or ReadCount did not hand out yet.
    const std::string& Pending() const { return m_Buffer; }
    bool Write(const std::string& _bytes);
    // Sleeps, cut short by the peer's end; false when it was cut short.
    bool Pause(uint32_t _ms);
    // Waits until the other side closes the connection; false after the time-out or the end.
    bool WaitClosed(uint32_t _timeout_ms = UntilTestDeadline);
    // Holds the connection open, saying nothing, until the peer ends (or the time-out).
    void Stall(uint32_t _timeout_ms = WaitTimeoutMs);
    // Closes the connection now.
    void Close();

private:
    // One read into the buffer; false on close, time-out or the peer's end.
    bool ReadMore(uint32_t _timeout_ms);

    int m_Fd;
    int m_StopFd;
    std::string m_Buffer;
};

class CScriptedPeer
{
public:
    using Script = std::function<void(CPeerConnection&)>;

    explicit CScriptedPeer(Script _script);
    // Ends every wait of the scripts and joins the peer's thread.
    ~CScriptedPeer();
    CScriptedPeer(const CScriptedPeer&) = delete;
    CScriptedPeer& operator=(const CScriptedPeer&) = delete;

    uint16_t Port() const { return m_Port; }
    // Connections accepted so far.
    int Connections() const { return m_Connections.load(); }
    // Connections whose script has run to its end.
    int Finished() const { return m_Finished.load(); }

private:
    void Run();

    Script m_Script;
    int m_Listen = -1;
    int m_StopFd = -1;                          // an eventfd that the destructor signals
    uint16_t m_Port = 0;
    std::atomic<int> m_Connections{0};
    std::atomic<int> m_Finished{0};
    std::thread m_Thread;
};

// A port on 127.0.0.1 that never answers a connection: its listener's queue is full and it
// accepts nothing, so the system drops every new request to connect, which waits unanswered.
class CSilentListener
{
public:
    CSilentListener();
    ~CSilentListener();
    CSilentListener(const CSilentListener&) = delete;
    CSilentListener& operator=(const CSilentListener&) = delete;

    // 0 when the listener could not be set up.
    uint16_t Port() const { return m_Port; }

private:
    int m_Listen = -1;
    int m_Filler = -1;                          // the one connection that fills the queue
    uint16_t m_Port = 0;
};

}  // namespace oxel::test
