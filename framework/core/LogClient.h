// Log channels and the client of the outside logging service.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class CNamedEvent;
class CSharedMemory;
}  // namespace platform

namespace oxel::core {

// The process-wide client of the logging service. Without a service every send returns false
// at once. With one, a send only queues its record: a thread of the client's own hands the
// records to the service in the order they were queued, so no caller ever waits for the
// service. A full queue drops records, and their number is logged once the service takes
// records again; a service that stops reading for 5 s switches logging off.
class CLogClient
{
public:
    enum Levels : uint32_t
    {
        Trace = 0,
        Info = 10,
        Warning = 20,
        Error = 30,
        Critical = 40,
        Fatal = 50,
    };

    static constexpr uint32_t BlockBytes = 65536;               // the shared block
    static constexpr uint32_t MaxPayloadBytes = BlockBytes - 4; // behind the length field
    static constexpr uint32_t SendTimeoutMs = 5000;
    static constexpr uint32_t DefaultQueueRecords = 4096;
    static constexpr uint32_t ExitFlushMs = 1000;   // how long the end of the process waits

    CLogClient(const std::wstring& _project, bool _connect, uint32_t _queue_records = DefaultQueueRecords);
    // Sends what is queued, waiting at most ExitFlushMs. The IPC objects stay open until the
    // process ends.
    ~CLogClient();
    CLogClient(const CLogClient&) = delete;
    CLogClient& operator=(const CLogClient&) = delete;

    bool Connect();
    // Any thread may send: the record is queued, and false means that it was not (no service,
    // or a full queue).
    bool Send(const std::wstring& _channel, uint32_t _level, const std::wstring& _text);
    // The block transfer itself, waiting for the service; the sender thread's work.
    bool SendRaw(const void* _bytes, uint32_t _count);
    // Whether a send would reach a service now: channels ask before they format a message.
    bool IsConnected() const { return m_Connected; }
    // Waits until every record queued before the call has gone to the service (or was given
    // up with the service), at most the time given; whether they all went.
    bool Flush(uint32_t _timeout_ms);

    // The one client, made on first use (from any thread) and kept until the process ends.
    static CLogClient& Instance();

    // A record as the service receives it: length, local time, channel, level, text. A text too
    // long for the block is cut so that the record fits and its length field stays true.
    static std::vector<uint8_t> BuildRecord(const std::wstring& _channel, uint32_t _level,
                                            const std::wstring& _text);

private:
    std::vector<std::string> m_Recipients;      // "localhost", then those of "log.ini"
    std::wstring m_Project;                     // sent in the greeting
    std::wstring m_Computer;                    // this computer's name
    std::string m_BlockName;                    // <uuid>_file
    std::string m_ReadEventName;                // <uuid>_readevent
    std::string m_WriteEventName;               // <uuid>_writeevent
    std::atomic<bool> m_Connected{false};       // registered and no send has timed out
    std::unique_ptr<platform::CSharedMemory> m_Block;
    std::unique_ptr<platform::CNamedEvent> m_ReadEvent;     // set by us when a record is in the block
    std::unique_ptr<platform::CNamedEvent> m_WriteEvent;    // set by the service when it may be written
    uint8_t* m_View = nullptr;                  // the block, mapped for writing
    std::recursive_mutex m_Lock;                // serialises Connect and the block transfers
    bool m_NamesPending = false;                // the IPC objects' names may still exist
    uint32_t m_MessagesSent = 0;                // through the block since connecting

    // The queue between the callers and the sender thread, all under m_QueueLock.
    const uint32_t m_QueueRecords;              // at most this many records wait
    std::mutex m_QueueLock;
    std::condition_variable m_QueueChanged;
    std::deque<std::vector<uint8_t>> m_Queue;
    uint64_t m_Queued = 0;                      // records queued since the start
    uint64_t m_Done = 0;                        // of them, sent or given up
    uint32_t m_Dropped = 0;                     // refused since the last report of them
    bool m_Stopping = false;
    std::thread m_Sender;                       // started by the first queued record

    void ReadIni();
    void ForgetNames();
    void RunSender();
};

// A named channel on a client; a null client makes the channel silent.
class CSubSystemLogClient
{
public:
    CSubSystemLogClient(CLogClient* _client, const std::wstring& _name);

    bool LogString(uint32_t _level, const wchar_t* _text);
    bool LogString(uint32_t _level, const std::wstring& _text);
    bool LogString(uint32_t _level, const char* _text);         // system code page
    bool LogString(uint32_t _level, const std::string& _text);
    // printf-style; in the wide form %s takes a wide string. Results are cut to 65535 bytes
    // (narrow) or 32767 characters (wide).
    bool LogFormat(uint32_t _level, const char* _format, ...);
    bool LogFormat(uint32_t _level, const wchar_t* _format, ...);

private:
    std::wstring m_Name;                        // channel name sent with every record
    CLogClient* m_Client;                       // not owned
};

CSubSystemLogClient& GetLog();                  // "core"

}  // namespace oxel::core

namespace oxel::graphics { core::CSubSystemLogClient& GetLog(); }   // "graphics"
namespace oxel::gui { core::CSubSystemLogClient& GetLog(); }        // "gui"
namespace oxel::lua { core::CSubSystemLogClient& GetLog(); }        // "lua"
namespace oxel::misc { core::CSubSystemLogClient& GetLog(); }       // "misc"
