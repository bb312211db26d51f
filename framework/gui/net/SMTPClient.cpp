// The mail client: the dialogue with the server and the multipart message.
#include "framework/gui/net/SMTPClient.h"

#include "framework/core/LogClient.h"
#include "framework/misc/Base64.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Text.h"
#include "platform/win32/Time.h"

#include <algorithm>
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
constexpr size_t Base64LineBytes = 57;          // 76 characters of Base64
constexpr size_t EncodedWordBytes = 45;         // 60 characters of Base64 in a 75-character word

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

// Base64 lines of 76 characters, each from 57 bytes; empty text gives an empty line.
std::string Folded(const std::string& _bytes)
{
    if (_bytes.empty())
        return "\r\n";
    misc::CBase64 base64;
    // Every line but the last holds a multiple of three bytes, so one encoding splits evenly.
    const std::string encoded = base64.Encode(_bytes.data(), static_cast<unsigned int>(_bytes.size()));
    const size_t line_chars = Base64LineBytes / 3 * 4;
    std::string text;
    text.reserve(encoded.size() + encoded.size() / line_chars * 2 + 2);
    for (size_t start = 0; start < encoded.size(); start += line_chars)
        text.append(encoded, start, line_chars).append("\r\n");
    return text;
}

// The length Folded gives for that many bytes.
uint64_t FoldedLength(uint64_t _bytes)
{
    if (_bytes == 0)
        return 2;
    const uint64_t lines = (_bytes + Base64LineBytes - 1) / Base64LineBytes;
    return (_bytes + 2) / 3 * 4 + 2 * lines;
}

// The subject as it goes in the header: ASCII as it is, other text as UTF-8 encoded words
// (RFC 2047) of whole characters, each on a folded line of its own.
std::string EncodedSubject(const std::wstring& _subject)
{
    const std::string text = platform::ToUtf8(_subject);
    if (std::all_of(text.begin(), text.end(), [](char _c) { return static_cast<unsigned char>(_c) < 0x80; }))
        return text;
    misc::CBase64 base64;
    std::string encoded;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = std::min(start + EncodedWordBytes, text.size());
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        if (!encoded.empty())
            encoded += "\r\n ";
        encoded += "=?UTF-8?B?" + base64.Encode(text.data() + start, static_cast<unsigned int>(end - start)) + "?=";
        start = end;
    }
    return encoded;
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

// The attachment as the system's text mode reads it, a block at a time: CR LF becomes LF, a
// byte 0x1A ends the text, at most the limit is read; a file that starts with the UTF-16 mark
// becomes its 8-bit text. A file that cannot be opened has no text.
class CAttachmentText
{
public:
    enum Cuts
    {
        CutNone,
        CutLimit,           // the file went on past the limit
        CutEndByte,         // a byte 0x1A ended the text
    };

    explicit CAttachmentText(const std::wstring& _path) : m_File(_wfopen(_path.c_str(), L"rb")) {}
    ~CAttachmentText()
    {
        if (m_File)
            fclose(m_File);
    }
    CAttachmentText(const CAttachmentText&) = delete;
    CAttachmentText& operator=(const CAttachmentText&) = delete;

    // The next piece of the text (about a block); false when the text has ended.
    bool Next(std::string& _text)
    {
        _text.clear();
        std::string bytes;
        while (_text.empty() && Translate(bytes))
        {
            if (m_Mode == ModeUnknown)
            {
                m_Head += bytes;
                if (m_Head.size() < 2 && !m_Ended)
                    continue;
                const bool utf16 = m_Head.size() >= 2 && static_cast<unsigned char>(m_Head[0]) == 0xFF &&
                                   static_cast<unsigned char>(m_Head[1]) == 0xFE;
                m_Mode = utf16 ? ModeUtf16 : ModeBytes;
                bytes = utf16 ? m_Head.substr(2) : m_Head;
                m_Head.clear();
            }
            if (m_Mode == ModeBytes)
                _text.swap(bytes);
            else
                _text = FromUtf16(bytes);
        }
        if (_text.empty() && !m_Units.empty())
        {
            _text = platform::ToUtf8(platform::FromUtf16(m_Units));
            m_Units.clear();
        }
        return !_text.empty();
    }
    Cuts Cut() const { return m_Cut; }
    // The bytes read in text mode so far.
    uint64_t Read() const { return m_Read; }

private:
    enum Modes
    {
        ModeUnknown,
        ModeBytes,
        ModeUtf16,
    };

    // The next block of bytes as text mode delivers them; false at the end.
    bool Translate(std::string& _bytes)
    {
        _bytes.clear();
        while (_bytes.empty() && m_File && !m_Ended)
        {
            const size_t got = fread(m_Block, 1, sizeof(m_Block), m_File);
            if (got == 0)
                m_Ended = true;
            for (size_t i = 0; i < got && !m_Ended; ++i)
            {
                // A run of plain bytes goes in whole.
                if (!m_PendingCr)
                {
                    const size_t room = static_cast<size_t>(CSMTPClient::AttachmentLimitBytes - std::min<uint64_t>(
                                                                m_Read, CSMTPClient::AttachmentLimitBytes));
                    const char* start = m_Block + i;
                    const char* end = std::find_if(start, static_cast<const char*>(m_Block) + std::min(got, i + room),
                                                   [](char _c) { return _c == '\r' || _c == '\x1A'; });
                    _bytes.append(start, end);
                    m_Read += static_cast<uint64_t>(end - start);
                    i += static_cast<size_t>(end - start);
                    if (i >= got)
                        break;
                }
                const char c = m_Block[i];
                if (m_Read >= CSMTPClient::AttachmentLimitBytes)
                {
                    m_Cut = CutLimit;
                    m_Ended = true;
                    return !_bytes.empty();
                }
                if (c == '\x1A')
                {
                    m_Cut = CutEndByte;
                    m_Ended = true;
                    break;
                }
                if (m_PendingCr)
                {
                    m_PendingCr = false;
                    if (c != '\n')
                        Take(_bytes, '\r');
                    if (m_Read >= CSMTPClient::AttachmentLimitBytes)
                        continue;
                }
                if (c == '\r')
                    m_PendingCr = true;
                else
                    Take(_bytes, c);
            }
            if (m_Ended && m_PendingCr && m_Read < CSMTPClient::AttachmentLimitBytes)
                Take(_bytes, '\r');
        }
        return !_bytes.empty();
    }
    void Take(std::string& _bytes, char _c)
    {
        _bytes += _c;
        ++m_Read;
    }
    // UTF-16 units up to a zero one, a pair's first half kept until its second arrives.
    std::string FromUtf16(const std::string& _bytes)
    {
        m_Odd += _bytes;
        size_t i = 0;
        for (; !m_Zero && i + 1 < m_Odd.size(); i += 2)
        {
            const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(m_Odd[i]) |
                                                        (static_cast<unsigned char>(m_Odd[i + 1]) << 8));
            m_Zero = unit == 0;
            if (!m_Zero)
                m_Units += unit;
        }
        m_Odd.erase(0, i);
        std::u16string held;
        if (!m_Units.empty() && m_Units.back() >= 0xD800 && m_Units.back() <= 0xDBFF && !m_Ended && !m_Zero)
        {
            held = m_Units.substr(m_Units.size() - 1);
            m_Units.pop_back();
        }
        const std::string text = platform::ToUtf8(platform::FromUtf16(m_Units));
        m_Units.swap(held);
        return text;
    }

    FILE* m_File;
    char m_Block[64 * 1024];
    bool m_PendingCr = false;
    bool m_Ended = false;
    uint64_t m_Read = 0;
    Cuts m_Cut = CutNone;
    Modes m_Mode = ModeUnknown;
    std::string m_Head;                         // the first bytes, until the mark can be seen
    std::string m_Odd;                          // a UTF-16 unit's first byte
    std::u16string m_Units;                     // a pair's first half, held for its second
    bool m_Zero = false;                        // a zero unit ended the UTF-16 text
};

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
    if (HasLineBreakOrNul(_server) || _to.empty() || HasLineBreakOrNul(_to) || HasLineBreakOrNul(_from) ||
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
        if (PastDeadline())
            return false;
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

std::string CSMTPClient::MessageHead() const
{
    misc::CBase64 base64;
    std::string message;
    message += "DATE: " + MailDate() + "\r\n";
    message += "FROM: " + platform::ToUtf8(m_From) + "\r\n";
    message += "To: " + platform::ToUtf8(m_To) + "\r\n";
    message += "Subject: " + EncodedSubject(m_Subject) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += std::string("Content-Type: multipart/mixed; boundary=\"") + Boundary + "\"\r\n";
    message += "\r\n";
    message += std::string("--") + Boundary + "\r\n";
    // The body goes as UTF-8, of which ASCII is a part.
    message += "Content-Type: text/plain; charset=utf-8\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "\r\n";
    message += Folded(platform::ToUtf8(m_Body));
    if (!m_Attachment.empty())
    {
        const std::string name = platform::ToUtf8(AttachmentName());
        message += std::string("--") + Boundary + "\r\n";
        message += "Content-Type: application/xml; name=\"" + name + "\"\r\n";
        message += "Content-transfer-encoding: base64\r\n";
        message += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        message += "\r\n";
    }
    return StuffDots(message);
}

std::wstring CSMTPClient::AttachmentName() const
{
    const size_t name_start = m_Attachment.find_last_of(L"\\/");
    return name_start == std::wstring::npos ? m_Attachment : m_Attachment.substr(name_start + 1);
}

bool CSMTPClient::PastDeadline() const
{
    if (std::chrono::steady_clock::now() <= m_Deadline)
        return false;
    core::GetLog().LogString(core::CLogClient::Error, L"SMTP dialogue past its deadline");
    return true;
}

bool CSMTPClient::SendText(const std::string& _text, uint64_t& _sent, uint64_t _total)
{
    for (size_t start = 0; start < _text.size(); start += MessageBlockBytes)
    {
        const size_t count = std::min(MessageBlockBytes, _text.size() - start);
        const int sent = m_Socket.Send(_text.data() + start, static_cast<int>(count));
        if (m_Stop.load())
        {
            SetState(StateCancelled);
            return false;
        }
        if (sent != static_cast<int>(count) || WSAGetLastError() != 0 || PastDeadline())
        {
            SetState(StateTransferringFailed);
            return false;
        }
        _sent += count;
        SetProgress(static_cast<float>(std::min(_sent, _total)) / static_cast<float>(_total));
    }
    return true;
}

bool CSMTPClient::SendMessage()
{
    // The attachment's text is measured first, so that the progress has its whole; both passes
    // go a block at a time and stop between blocks when asked to.
    uint64_t content = 0;
    std::string text;
    if (!m_Attachment.empty())
    {
        CAttachmentText measured(m_Attachment);
        while (measured.Next(text))
        {
            content += text.size();
            if (m_Stop.load())
            {
                SetState(StateCancelled);
                return false;
            }
        }
    }
    const std::string head = MessageHead();
    const std::string tail = std::string(m_Attachment.empty() ? "" : "\r\n") + "--" + Boundary + "--\r\n" + "\r\n.\r\n";
    const uint64_t total = head.size() + (m_Attachment.empty() ? 0 : FoldedLength(content)) + tail.size();
    uint64_t sent = 0;
    if (!SendText(head, sent, total))
        return false;
    if (!m_Attachment.empty())
    {
        CAttachmentText attachment(m_Attachment);
        std::string carry;                      // bytes short of a whole Base64 line
        bool any = false;
        bool more = true;
        while (more)
        {
            more = attachment.Next(text);
            any = any || more;
            carry += text;
            const size_t whole = more ? carry.size() / Base64LineBytes * Base64LineBytes : carry.size();
            if (whole == 0 && (more || any))
                continue;
            const std::string block = StuffDots(Folded(carry.substr(0, whole)));
            carry.erase(0, whole);
            if (m_BlockHook)
                m_BlockHook();
            if (!SendText(block, sent, total))
                return false;
        }
        if (attachment.Cut() != CAttachmentText::CutNone)
            GetLog().LogFormat(core::CLogClient::Warning, L"SMTP client '%s': attachment '%s' cut %s; %llu bytes of it sent",
                               GetId().c_str(), AttachmentName().c_str(),
                               attachment.Cut() == CAttachmentText::CutLimit ? L"at 32 MiB" : L"at a byte 0x1A",
                               static_cast<unsigned long long>(attachment.Read()));
    }
    return SendText(tail, sent, total);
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
    m_Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_DeadlineMs);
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
    if (!SendMessage())
    {
        Finish();
        return;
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
