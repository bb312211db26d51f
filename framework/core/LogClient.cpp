// Log channels and the client of the outside logging service.
// Until the service protocol is built the client never connects, so every record is dropped.
#include "framework/core/LogClient.h"

namespace oxel::core {

CLogClient::CLogClient(const std::wstring& _project, bool _connect)
    : m_Project(_project)
{
    if (_connect)
        Connect();
}

CLogClient::~CLogClient() = default;

bool CLogClient::Connect()
{
    return m_Connected;
}

bool CLogClient::Send(const std::wstring&, uint32_t, const std::wstring&)
{
    return false;
}

bool CLogClient::SendRaw(const void*, uint32_t)
{
    return false;
}

CLogClient& CLogClient::Instance()
{
    static CLogClient client(L"untitled_project", true);
    return client;
}

CSubSystemLogClient::CSubSystemLogClient(CLogClient* _client, const std::wstring& _name)
    : m_Name(_name), m_Client(_client)
{
}

bool CSubSystemLogClient::LogString(uint32_t _level, const wchar_t* _text)
{
    return m_Client && m_Client->Send(m_Name, _level, _text);
}

bool CSubSystemLogClient::LogString(uint32_t _level, const std::wstring& _text)
{
    return LogString(_level, _text.c_str());
}

bool CSubSystemLogClient::LogString(uint32_t _level, const char* _text)
{
    return m_Client && m_Client->Send(m_Name, _level, std::wstring(_text, _text + std::char_traits<char>::length(_text)));
}

bool CSubSystemLogClient::LogString(uint32_t _level, const std::string& _text)
{
    return LogString(_level, _text.c_str());
}

bool CSubSystemLogClient::LogFormat(uint32_t, const char*, ...)
{
    return false;
}

bool CSubSystemLogClient::LogFormat(uint32_t, const wchar_t*, ...)
{
    return false;
}

CSubSystemLogClient& GetLog()
{
    static CSubSystemLogClient channel(&CLogClient::Instance(), L"core");
    return channel;
}

}  // namespace oxel::core

namespace oxel::graphics {
core::CSubSystemLogClient& GetLog()
{
    static core::CSubSystemLogClient channel(&core::CLogClient::Instance(), L"graphics");
    return channel;
}
}  // namespace oxel::graphics

namespace oxel::gui {
core::CSubSystemLogClient& GetLog()
{
    static core::CSubSystemLogClient channel(&core::CLogClient::Instance(), L"gui");
    return channel;
}
}  // namespace oxel::gui

namespace oxel::lua {
core::CSubSystemLogClient& GetLog()
{
    static core::CSubSystemLogClient channel(&core::CLogClient::Instance(), L"lua");
    return channel;
}
}  // namespace oxel::lua

namespace oxel::misc {
core::CSubSystemLogClient& GetLog()
{
    static core::CSubSystemLogClient channel(&core::CLogClient::Instance(), L"misc");
    return channel;
}
}  // namespace oxel::misc
