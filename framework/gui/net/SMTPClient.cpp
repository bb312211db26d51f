// The mail client: the dialogue with the server and the multipart message.
#include "framework/gui/net/SMTPClient.h"

#include "framework/core/LogClient.h"
#include "framework/misc/Base64.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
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

    // Only a regular file: a pipe would hold the mail until someone writes to it, a device
    // would never end. The opening itself never waits.
    explicit CAttachmentText(const std::wstring& _path)
        : m_File(CreateFileW(_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        if (m_File != INVALID_HANDLE_VALUE && GetFileType(m_File) != FILE_TYPE_DISK)
        {
            CloseHandle(m_File);
            m_File = INVALID_HANDLE_VALUE;
        }
    }
    ~CAttachmentText()
    {
        if (m_File != INVALID_HANDLE_VALUE)
            CloseHandle(m_File);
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
        while (_bytes.empty() && m_File != INVALID_HANDLE_VALUE && !m_Ended)
        {
            DWORD read = 0;
            if (!ReadFile(m_File, m_Block, sizeof(m_Block), &read, nullptr))
                read = 0;
            const size_t got = read;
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

    HANDLE m_File;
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

struct CSMTPClient::CMail
{
    explicit CMail(const std::wstring& _id) : Id(_id) { Socket.SetWakeEvent(&Wake); }

    // Runs on the worker: everything below belongs to it while Busy is set.
    void Run();
    // Reads one whole reply (to its last line); false, logged, on an error or another code.
    bool ReadReply(const char* _code);
    bool SendLine(const std::string& _line);
    // The message up to the attachment's text (or to the closing boundary), dots doubled.
    std::string MessageHead() const;
    std::wstring AttachmentName() const;
    // The message, its attachment built and sent a block at a time; false with the final state set.
    bool SendMessage();
    // Sends in pieces, each followed by the stop, error and deadline checks and the progress.
    bool SendText(const std::string& _text, uint64_t& _sent, uint64_t _total);
    // True, logged, once the mail's deadline has passed.
    bool PastDeadline() const;
    void SetState(int32_t _state);
    void SetProgress(float _progress);
    void Finish();

    const std::wstring Id;                      // the client's, for the log
    misc::CSocket Socket;
    uint32_t WaitMs = DefaultTimeoutMs;         // the limit of every network wait
    std::wstring Server;
    std::wstring To;
    std::wstring From;
    std::wstring Subject;
    std::wstring Body;
    std::wstring Attachment;
    std::atomic<int32_t> State{StateConnecting};
    std::atomic<float> Progress{0.0f};
    std::atomic<bool> Stop{false};
    std::atomic<bool> Busy{false};              // cleared (release) as the worker's last access
    std::atomic<bool> Changed{false};
    platform::winsock::CWakeEvent Wake;         // signalled by Abort to end the worker's waits
    std::mutex IdleLock;                        // with Idle: wakes Abort as the worker goes idle
    std::condition_variable Idle;
    uint32_t DeadlineMs = DefaultDeadlineMs;
    std::chrono::steady_clock::time_point Deadline;
    std::function<void()> BlockHook;
};

CSMTPClient::CSMTPClient(const std::wstring& _id) : CWidget(_id, 0, 0), m_Mail(std::make_shared<CMail>(_id))
{
}

CSMTPClient::~CSMTPClient()
{
    if (m_Mail->Busy.load(std::memory_order_acquire))
        Abort();
    if (!m_Worker.joinable())
        return;
    if (!m_Mail->Busy.load(std::memory_order_acquire))
    {
        m_Worker.join();
        return;
    }
    // The worker holds the mail's state itself, so it may finish after the client has gone.
    GetLog().LogFormat(core::CLogClient::Warning, L"SMTP client '%s': the mail did not stop in time, left to end",
                       GetId().c_str());
    m_Worker.detach();
}

int CSMTPClient::GetState() const
{
    return m_Mail->State.load();
}

float CSMTPClient::GetProgress() const
{
    return m_Mail->Progress.load();
}

bool CSMTPClient::IsBusy() const
{
    return m_Mail->Busy.load(std::memory_order_acquire);
}

bool CSMTPClient::IsStopRequested() const
{
    return m_Mail->Stop.load();
}

void CSMTPClient::SetTimeout(unsigned int _ms)
{
    m_Mail->Socket.SetTimeout(_ms);
    m_Mail->WaitMs = _ms;
}

void CSMTPClient::SetDeadline(uint32_t _ms)
{
    m_Mail->DeadlineMs = _ms;
}

void CSMTPClient::SetBlockHook(std::function<void()> _hook)
{
    m_Mail->BlockHook = std::move(_hook);
}

void CSMTPClient::CMail::SetState(int32_t _state)
{
    if (_state < 0 || _state >= 7)
        return;
    State.store(_state);
    Changed.store(true);
}

void CSMTPClient::CMail::SetProgress(float _progress)
{
    Progress.store(_progress);
    Changed.store(true);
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
    CMail& mail = *m_Mail;
    if (mail.Busy.load(std::memory_order_acquire))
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
        mail.SetState(StateTransferringFailed);
        return;
    }
    mail.Server = _server;
    mail.To = _to;
    mail.From = _from;
    mail.Subject = _subject;
    mail.Body = _body;
    mail.Attachment = _attachment;
    mail.Stop.store(false);
    m_Pause.store(false);
    mail.Wake.Reset();
    mail.Busy.store(true, std::memory_order_release);
    try
    {
        m_Worker = std::thread([held = m_Mail] { held->Run(); });
    }
    catch (const std::system_error&)
    {
        GetLog().LogFormat(core::CLogClient::Error, L"SMTP client '%s': no thread for the mail", GetId().c_str());
        mail.SetState(StateConnectingFailed);
        mail.Busy.store(false, std::memory_order_release);
    }
}

void CSMTPClient::Abort()
{
    CMail& mail = *m_Mail;
    mail.Stop.store(true);
    mail.Wake.Signal();
    // Every wait of the worker ends at the wake-up; one network time-out bounds what remains.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(mail.WaitMs);
    {
        std::unique_lock<std::mutex> lock(mail.IdleLock);
        while (mail.Busy.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < limit)
            mail.Idle.wait_for(lock, std::chrono::milliseconds(AbortPollMs));
    }
    if (mail.Busy.load(std::memory_order_acquire))
        return;
    if (m_Worker.joinable() && m_Worker.get_id() != std::this_thread::get_id())
        m_Worker.join();
}

void CSMTPClient::DoUpdate()
{
    CWidget::DoUpdate();
    if (m_Pause.load() || !m_Parent || !m_Mail->Changed.load())
        return;
    m_Mail->Changed.store(false);
    m_Parent->OnChildAction(L"changed", this);
}

bool CSMTPClient::CMail::SendLine(const std::string& _line)
{
    const int sent = Socket.Send(_line.data(), static_cast<int>(_line.size()));
    return sent == static_cast<int>(_line.size()) && WSAGetLastError() == 0;
}

bool CSMTPClient::CMail::ReadReply(const char* _code)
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
        const unsigned int got = Socket.Receive(block, sizeof(block));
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

std::string CSMTPClient::CMail::MessageHead() const
{
    misc::CBase64 base64;
    std::string message;
    message += "DATE: " + MailDate() + "\r\n";
    message += "FROM: " + platform::ToUtf8(From) + "\r\n";
    message += "To: " + platform::ToUtf8(To) + "\r\n";
    message += "Subject: " + EncodedSubject(Subject) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += std::string("Content-Type: multipart/mixed; boundary=\"") + Boundary + "\"\r\n";
    message += "\r\n";
    message += std::string("--") + Boundary + "\r\n";
    // The body goes as UTF-8, of which ASCII is a part.
    message += "Content-Type: text/plain; charset=utf-8\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "\r\n";
    message += Folded(platform::ToUtf8(Body));
    if (!Attachment.empty())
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

std::wstring CSMTPClient::CMail::AttachmentName() const
{
    const size_t name_start = Attachment.find_last_of(L"\\/");
    return name_start == std::wstring::npos ? Attachment : Attachment.substr(name_start + 1);
}

bool CSMTPClient::CMail::PastDeadline() const
{
    if (std::chrono::steady_clock::now() <= Deadline)
        return false;
    core::GetLog().LogString(core::CLogClient::Error, L"SMTP dialogue past its deadline");
    return true;
}

bool CSMTPClient::CMail::SendText(const std::string& _text, uint64_t& _sent, uint64_t _total)
{
    for (size_t start = 0; start < _text.size(); start += MessageBlockBytes)
    {
        const size_t count = std::min(MessageBlockBytes, _text.size() - start);
        const int sent = Socket.Send(_text.data() + start, static_cast<int>(count));
        if (Stop.load())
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

bool CSMTPClient::CMail::SendMessage()
{
    // The attachment's text is measured first, so that the progress has its whole; both passes
    // go a block at a time and stop between blocks when asked to.
    uint64_t content = 0;
    std::string text;
    if (!Attachment.empty())
    {
        CAttachmentText measured(Attachment);
        while (measured.Next(text))
        {
            content += text.size();
            if (Stop.load())
            {
                SetState(StateCancelled);
                return false;
            }
        }
    }
    const std::string head = MessageHead();
    const std::string tail = std::string(Attachment.empty() ? "" : "\r\n") + "--" + Boundary + "--\r\n" + "\r\n.\r\n";
    const uint64_t total = head.size() + (Attachment.empty() ? 0 : FoldedLength(content)) + tail.size();
    uint64_t sent = 0;
    if (!SendText(head, sent, total))
        return false;
    if (!Attachment.empty())
    {
        CAttachmentText attachment(Attachment);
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
            if (BlockHook)
                BlockHook();
            if (!SendText(block, sent, total))
                return false;
        }
        if (attachment.Cut() != CAttachmentText::CutNone)
            GetLog().LogFormat(core::CLogClient::Warning, L"SMTP client '%s': attachment '%s' cut %s; %llu bytes of it sent",
                               Id.c_str(), AttachmentName().c_str(),
                               attachment.Cut() == CAttachmentText::CutLimit ? L"at 32 MiB" : L"at a byte 0x1A",
                               static_cast<unsigned long long>(attachment.Read()));
    }
    return SendText(tail, sent, total);
}

void CSMTPClient::CMail::Finish()
{
    Socket.Close();
    std::lock_guard<std::mutex> lock(IdleLock);
    Busy.store(false, std::memory_order_release);
    Idle.notify_all();
}

void CSMTPClient::CMail::Run()
{
    Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DeadlineMs);
    Socket.Startup();
    SetProgress(0.0f);
    SetState(StateConnecting);
    const auto step = [&](bool _ok, int32_t _failed) {
        if (Stop.load())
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
    const std::string server = platform::ToUtf8(Server);
    if (!Socket.Connect(Server, 25))
    {
        SetState(Stop.load() ? StateCancelled : StateConnectingFailed);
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
        !step(SendLine("RCPT TO: <" + platform::ToUtf8(To) + ">\r\n") && ReadReply("250"), StateTransferringFailed) ||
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
