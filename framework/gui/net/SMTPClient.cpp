// The mail client: the dialogue with the server and the multipart message.
#include "framework/gui/net/SMTPClient.h"

#include "framework/core/LogClient.h"
#include "framework/misc/Base64.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Text.h"
#include "platform/win32/Time.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

namespace oxel::gui {

namespace {

constexpr const char* Boundary = "----------DA160DF1380FFA3";
constexpr uint32_t AbortPollMs = 20;
constexpr size_t MessageBlockBytes = 1024;
constexpr size_t ReplyBlockBytes = 256;
constexpr size_t Base64LineChars = 76;

bool HasLineBreakOrNul(const std::wstring& _text)
{
    return _text.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

// A host name (labels of letters, digits and '-') or a dotted IPv4 address.
bool IsServerName(const std::wstring& _server)
{
    if (_server.empty() || _server.size() > 253)
        return false;
    size_t label = 0;
    bool all_digits = true;
    int labels = 0;
    for (size_t i = 0; i <= _server.size(); ++i)
    {
        const wchar_t c = i < _server.size() ? _server[i] : L'.';
        if (c == L'.')
        {
            if (label == 0 || label > 63 || _server[i - 1] == L'-' || _server[i - label] == L'-')
                return false;
            label = 0;
            ++labels;
            continue;
        }
        const bool digit = c >= L'0' && c <= L'9';
        if (!digit && !(c >= L'a' && c <= L'z') && !(c >= L'A' && c <= L'Z') && c != L'-')
            return false;
        all_digits = all_digits && digit;
        ++label;
    }
    // All-numeric names must be a dotted IPv4 address.
    if (all_digits)
    {
        if (labels != 4)
            return false;
        size_t start = 0;
        for (int i = 0; i < 4; ++i)
        {
            const size_t end = _server.find(L'.', start);
            const std::wstring part = _server.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            if (part.size() > 3 || std::stoi(part) > 255)
                return false;
            start = end + 1;
        }
    }
    return true;
}

std::string Folded(const std::string& _base64)
{
    std::string text;
    for (size_t start = 0; start < _base64.size(); start += Base64LineChars)
        text += _base64.substr(start, Base64LineChars) + "\r\n";
    return text.empty() ? "\r\n" : text;
}

// "Tue, 15 Dec 2026 06:07:40 +0000", in English whatever the locale.
std::string MailDate()
{
    static const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    char text[64];
    snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d +0000", Days[utc.wDayOfWeek % 7], utc.wDay,
             Months[(utc.wMonth + 11) % 12], utc.wYear, utc.wHour, utc.wMinute, utc.wSecond);
    return text;
}

// The attachment as the system's text mode reads it: CR LF becomes LF, 0x1A ends the text, at
// most the limit; a file with the UTF-16 mark becomes its 8-bit text. Empty when unreadable.
std::string ReadAttachment(const std::wstring& _path)
{
    FILE* file = _wfopen(_path.c_str(), L"rb");
    if (!file)
        return std::string();
    std::string bytes;
    std::vector<char> block(64 * 1024);
    bool pending_cr = false;
    bool ended = false;
    while (!ended && bytes.size() < CSMTPClient::AttachmentLimitBytes)
    {
        const size_t got = fread(block.data(), 1, block.size(), file);
        if (got == 0)
            break;
        for (size_t i = 0; i < got && bytes.size() < CSMTPClient::AttachmentLimitBytes; ++i)
        {
            const char c = block[i];
            if (c == '\x1A')
            {
                ended = true;
                break;
            }
            if (pending_cr)
            {
                pending_cr = false;
                if (c != '\n')
                    bytes += '\r';
                if (bytes.size() >= CSMTPClient::AttachmentLimitBytes)
                    break;
            }
            if (c == '\r')
                pending_cr = true;
            else
                bytes += c;
        }
    }
    if (pending_cr && bytes.size() < CSMTPClient::AttachmentLimitBytes)
        bytes += '\r';
    fclose(file);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    {
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        {
            const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (unit == 0)
                break;
            text += unit;
        }
        return platform::ToUtf8(platform::FromUtf16(text));
    }
    return bytes;
}

}  // namespace

CSMTPClient::CSMTPClient(const std::wstring& _id) : CWidget(_id, 0, 0)
{
    m_Socket.SetWakeEvent(&m_Wake);
}

CSMTPClient::~CSMTPClient()
{
    if (m_Busy.load(std::memory_order_acquire))
        Abort();
    if (m_Worker.joinable())
        m_Worker.join();
}

void CSMTPClient::SetState(int32_t _state)
{
    if (_state < 0 || _state >= 7)
        return;
    m_State.store(_state);
    m_Changed.store(true);
}

void CSMTPClient::SetProgress(float _progress)
{
    m_Progress.store(_progress);
    m_Changed.store(true);
}

std::string CSMTPClient::StuffDots(const std::string& _message)
{
    std::string stuffed;
    stuffed.reserve(_message.size() + 16);
    bool line_start = true;
    for (char c : _message)
    {
        if (line_start && c == '.')
            stuffed += '.';
        stuffed += c;
        line_start = c == '\n';
    }
    return stuffed;
}

void CSMTPClient::Send(const std::wstring& _server, const std::wstring& _to, const std::wstring& _from,
                       const std::wstring& _subject, const std::wstring& _body, const std::wstring& _attachment)
{
    if (m_Busy.load(std::memory_order_acquire))
    {
        GetLog().LogFormat(core::CLogClient::Warning, L"SMTP client '%s': a mail is being sent, mail refused",
                           GetId().c_str());
        return;
    }
    if (m_Worker.joinable())
        m_Worker.join();
    // Texts that become commands or headers must not carry line breaks, or they add their own.
    const size_t name_start = _attachment.find_last_of(L"\\/");
    const std::wstring name = name_start == std::wstring::npos ? _attachment : _attachment.substr(name_start + 1);
    if (HasLineBreakOrNul(_server) || HasLineBreakOrNul(_to) || HasLineBreakOrNul(_from) ||
        HasLineBreakOrNul(_subject) || HasLineBreakOrNul(name) || name.find(L'"') != std::wstring::npos ||
        _to.find_first_of(L"<> \t") != std::wstring::npos || !IsServerName(_server))
    {
        GetLog().LogFormat(core::CLogClient::Error, L"SMTP client '%s': the mail's addresses or headers are unsafe, mail refused",
                           GetId().c_str());
        SetState(StateTransferringFailed);
        return;
    }
    m_Server = _server;
    m_To = _to;
    m_From = _from;
    m_Subject = _subject;
    m_Body = _body;
    m_Attachment = _attachment;
    m_Stop.store(false);
    m_Pause.store(false);
    m_Wake.Reset();
    m_Busy.store(true, std::memory_order_release);
    try
    {
        m_Worker = std::thread([this] { RunMail(); });
    }
    catch (const std::system_error&)
    {
        GetLog().LogFormat(core::CLogClient::Error, L"SMTP client '%s': no thread for the mail", GetId().c_str());
        SetState(StateConnectingFailed);
        m_Busy.store(false, std::memory_order_release);
    }
}

void CSMTPClient::Abort()
{
    m_Stop.store(true);
    m_Wake.Signal();
    {
        std::unique_lock<std::mutex> lock(m_IdleLock);
        while (m_Busy.load(std::memory_order_acquire))
            m_Idle.wait_for(lock, std::chrono::milliseconds(AbortPollMs));
    }
    if (m_Worker.joinable() && m_Worker.get_id() != std::this_thread::get_id())
        m_Worker.join();
}

void CSMTPClient::DoUpdate()
{
    CWidget::DoUpdate();
    if (m_Pause.load() || !m_Parent || !m_Changed.load())
        return;
    m_Changed.store(false);
    m_Parent->OnChildAction(L"changed", this);
}

bool CSMTPClient::SendLine(const std::string& _line)
{
    const int sent = m_Socket.Send(_line.data(), static_cast<int>(_line.size()));
    return sent == static_cast<int>(_line.size()) && WSAGetLastError() == 0;
}

bool CSMTPClient::ReadReply(const char* _code)
{
    std::string reply;
    char block[ReplyBlockBytes];
    // A reply ends with its last line: the code and a blank (or the code alone).
    const auto complete = [&] {
        if (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0)
            return false;
        const size_t start = reply.rfind('\n', reply.size() - 3);
        const std::string last = reply.substr(start == std::string::npos ? 0 : start + 1);
        return last.size() == 5 || (last.size() > 5 && last[3] == ' ');
    };
    while (!complete())
    {
        const unsigned int got = m_Socket.Receive(block, sizeof(block));
        const int error = WSAGetLastError();
        if (got == 0 && error != 0)
        {
            core::GetLog().LogString(core::CLogClient::Error, platform::winsock::ErrorText(error));
            return false;
        }
        if (got == 0)
            break;
        reply.append(block, got);
        if (reply.size() > ReplyLimitBytes)
        {
            core::GetLog().LogString(core::CLogClient::Error, L"SMTP reply over 64 KiB");
            return false;
        }
    }
    const size_t start = reply.size() >= 3 ? reply.rfind('\n', reply.size() - 3) : std::string::npos;
    const std::string last = reply.substr(start == std::string::npos ? 0 : start + 1);
    if (*_code && last.compare(0, 3, _code) != 0)
    {
        core::GetLog().LogString(core::CLogClient::Error, platform::FromUtf8(reply));
        return false;
    }
    return true;
}

std::string CSMTPClient::BuildMessage() const
{
    misc::CBase64 base64;
    std::string message;
    message += "DATE: " + MailDate() + "\r\n";
    message += "FROM: " + platform::ToUtf8(m_From) + "\r\n";
    message += "To: " + platform::ToUtf8(m_To) + "\r\n";
    message += "Subject: " + platform::ToUtf8(m_Subject) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += std::string("Content-Type: multipart/mixed; boundary=\"") + Boundary + "\"\r\n";
    message += "\r\n";
    message += std::string("--") + Boundary + "\r\n";
    message += "Content-Type: text/plain; charset=us-ascii\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "\r\n";
    const std::string body = platform::ToUtf8(m_Body);
    message += Folded(base64.Encode(body.data(), static_cast<unsigned int>(body.size())));
    if (!m_Attachment.empty())
    {
        const size_t name_start = m_Attachment.find_last_of(L"\\/");
        const std::string name = platform::ToUtf8(
            name_start == std::wstring::npos ? m_Attachment : m_Attachment.substr(name_start + 1));
        message += std::string("--") + Boundary + "\r\n";
        message += "Content-Type: application/xml; name=\"" + name + "\"\r\n";
        message += "Content-transfer-encoding: base64\r\n";
        message += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        message += "\r\n";
        const std::string content = ReadAttachment(m_Attachment);
        message += Folded(base64.Encode(content.data(), static_cast<unsigned int>(content.size())));
        message += "\r\n";
    }
    message += std::string("--") + Boundary + "--\r\n";
    return message;
}

void CSMTPClient::Finish()
{
    m_Socket.Close();
    std::lock_guard<std::mutex> lock(m_IdleLock);
    m_Busy.store(false, std::memory_order_release);
    m_Idle.notify_all();
}

void CSMTPClient::RunMail()
{
    m_Socket.Startup();
    SetProgress(0.0f);
    SetState(StateConnecting);
    const auto step = [&](bool _ok, int32_t _failed) {
        if (m_Stop.load())
        {
            SetState(StateCancelled);
            return false;
        }
        if (!_ok)
        {
            SetState(_failed);
            return false;
        }
        return true;
    };
    const std::string server = platform::ToUtf8(m_Server);
    if (!m_Socket.Connect(m_Server, 25))
    {
        SetState(m_Stop.load() ? StateCancelled : StateConnectingFailed);
        Finish();
        return;
    }
    if (!step(ReadReply("220"), StateConnectingFailed) ||
        !step(SendLine("EHLO " + server + "\r\n") && ReadReply("250"), StateConnectingFailed))
    {
        Finish();
        return;
    }
    SetState(StateConnectingSuccessful);
    SetState(StateTransferring);
    if (!step(SendLine("MAIL FROM: <>\r\n") && ReadReply("250"), StateTransferringFailed) ||
        !step(SendLine("RCPT TO: <" + platform::ToUtf8(m_To) + ">\r\n") && ReadReply("250"), StateTransferringFailed) ||
        !step(SendLine("DATA\r\n") && ReadReply("354"), StateTransferringFailed))
    {
        Finish();
        return;
    }
    const std::string message = StuffDots(BuildMessage()) + "\r\n.\r\n";
    for (size_t start = 0; start < message.size(); start += MessageBlockBytes)
    {
        const size_t count = std::min(MessageBlockBytes, message.size() - start);
        const int sent = m_Socket.Send(message.data() + start, static_cast<int>(count));
        if (!step(sent == static_cast<int>(count) && WSAGetLastError() == 0, StateTransferringFailed))
        {
            Finish();
            return;
        }
        SetProgress(static_cast<float>(start + count) / static_cast<float>(message.size()));
    }
    if (!step(ReadReply("250"), StateTransferringFailed))
    {
        Finish();
        return;
    }
    if (SendLine("QUIT\r\n"))
        ReadReply("");
    SetState(StateTransferringSuccessful);
    Finish();
}

}  // namespace oxel::gui
