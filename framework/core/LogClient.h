// Log channels and the client of the outside logging service.
#pragma once

#include <cstdint>
#include <string>

namespace oxel::core {

// The process-wide client of the logging service. Without a service every send returns false
// at once.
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

    CLogClient(const std::wstring& _project, bool _connect);
    ~CLogClient();
    CLogClient(const CLogClient&) = delete;
    CLogClient& operator=(const CLogClient&) = delete;

    bool Connect();
    bool Send(const std::wstring& _channel, uint32_t _level, const std::wstring& _text);
    bool SendRaw(const void* _bytes, uint32_t _count);

    static CLogClient& Instance();

private:
    std::wstring m_Project;
    bool m_Connected = false;
};

// A named channel on a client; a null client makes the channel silent.
class CSubSystemLogClient
{
public:
    CSubSystemLogClient(CLogClient* _client, const std::wstring& _name);

    bool LogString(uint32_t _level, const wchar_t* _text);
    bool LogString(uint32_t _level, const std::wstring& _text);
    bool LogString(uint32_t _level, const char* _text);
    bool LogString(uint32_t _level, const std::string& _text);
    // printf-style; in the wide form %s takes a wide string.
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
