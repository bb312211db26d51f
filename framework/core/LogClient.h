// Log channels and the client of the outside logging service.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class CNamedEvent;
class CSharedMemory;
}  // namespace platform

namespace oxel::core {

// The process-wide client of the logging service. Without a service every send returns false
// at once; a service that stops reading switches logging off after one wait of 5 s.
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

    CLogClient(const std::wstring& _project, bool _connect);
    ~CLogClient();                              // the IPC objects stay open until the process ends
    CLogClient(const CLogClient&) = delete;
    CLogClient& operator=(const CLogClient&) = delete;

    bool Connect();
    // Any thread may send; sends are serialised, the wait for the service included.
    bool Send(const std::wstring& _channel, uint32_t _level, const std::wstring& _text);
    bool SendRaw(const void* _bytes, uint32_t _count);
    // Whether a send would reach a service now: channels ask before they format a message.
    bool IsConnected();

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
    bool m_Connected = false;                   // registered and no send has timed out; under m_Lock
    std::unique_ptr<platform::CSharedMemory> m_Block;
    std::unique_ptr<platform::CNamedEvent> m_ReadEvent;     // set by us when a record is in the block
    std::unique_ptr<platform::CNamedEvent> m_WriteEvent;    // set by the service when it may be written
    uint8_t* m_View = nullptr;                  // the block, mapped for writing
    std::recursive_mutex m_Lock;                // serialises Connect and sends
    bool m_NamesPending = false;                // the IPC objects' names may still exist
    uint32_t m_MessagesSent = 0;                // through the block since connecting

    void ReadIni();
    void ForgetNames();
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
