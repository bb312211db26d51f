// Stand-in for the logging service's mailslot: a Unix datagram socket in the user's private
// runtime folder. One write is one datagram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// "\\.\mailslot\<name>" becomes <runtime folder>/<name>; any other text is refused (empty).
std::string MailslotPath(const std::string& _mailslot_name);

// The writing end, as a client opens an existing mailslot.
class CMailslotWriter
{
public:
    CMailslotWriter() = default;
    ~CMailslotWriter();
    CMailslotWriter(const CMailslotWriter&) = delete;
    CMailslotWriter& operator=(const CMailslotWriter&) = delete;

    // False at once when no reader has created the mailslot, or when the socket found there does
    // not belong to this user.
    bool Open(const std::string& _mailslot_name);
    // Sends the bytes as one message; _written receives the count sent (0 on failure).
    bool Write(const void* _bytes, size_t _count, uint32_t* _written);
    void Close();

private:
    int m_Socket = -1;
};

// The reading end, as the service creates the mailslot.
class CMailslotReader
{
public:
    CMailslotReader() = default;
    ~CMailslotReader();
    CMailslotReader(const CMailslotReader&) = delete;
    CMailslotReader& operator=(const CMailslotReader&) = delete;

    // Binds the socket (replacing a stale one left by a reader that died). False when the
    // runtime folder is unusable or another reader is listening there.
    bool Create(const std::string& _mailslot_name);
    // Waits at most _timeout_ms for one message and returns its size, or -1 on time-out or
    // failure. Messages from other users are dropped. _sender_pid receives the sender's process.
    long Read(void* _buffer, size_t _capacity, uint32_t _timeout_ms, uint32_t* _sender_pid);
    const std::string& Path() const { return m_Path; }

private:
    int m_Socket = -1;
    std::string m_Path;                         // removed by the destructor
};

}  // namespace platform
