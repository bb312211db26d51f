// Log channels and the client of the outside logging service: registration through the
// service's mailslot, then records through a shared block guarded by two events.
#include "framework/core/LogClient.h"

#include "framework/misc/Format.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Mailslot.h"
#include "platform/win32/NamedEvent.h"
#include "platform/win32/Process.h"
#include "platform/win32/Profile.h"
#include "platform/win32/SharedMemory.h"
#include "platform/win32/Text.h"
#include "platform/win32/Time.h"
#include "platform/win32/Uuid.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace oxel::core {

namespace {

constexpr char ServiceMailslot[] = "\\\\.\\mailslot\\oxel_logging_service_mailslot";
constexpr uint32_t MaxComputerNameChars = 1024;
constexpr uint32_t MaxIniValueChars = 255;
constexpr DWORD CurrentFolderChars = 4096;
constexpr uint32_t MaxNarrowFormatBytes = 65536;    // with the terminator
constexpr uint32_t MaxWideTextChars = 32768;        // with the terminator
constexpr size_t RecordHeaderBytes = 4 + sizeof(SYSTEMTIME);
constexpr uint32_t WaitSliceMs = 50;

void AppendUint32(std::vector<uint8_t>& _bytes, uint32_t _value)
{
    for (int shift = 0; shift < 32; shift += 8)
        _bytes.push_back(static_cast<uint8_t>(_value >> shift));
}

void AppendUtf16(std::vector<uint8_t>& _bytes, const std::u16string& _text)
{
    for (char16_t c : _text)
    {
        _bytes.push_back(static_cast<uint8_t>(c));
        _bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    _bytes.push_back(0);
    _bytes.push_back(0);
}

}  // namespace

CLogClient::CLogClient(const std::wstring& _project, bool _connect, uint32_t _queue_records)
    : m_Project(_project), m_QueueRecords(std::max<uint32_t>(_queue_records, 1))
{
    m_Recipients.push_back("localhost");
    wchar_t computer[MaxComputerNameChars + 1] = {};
    DWORD computer_chars = MaxComputerNameChars + 1;
    if (GetComputerNameW(computer, &computer_chars))
        m_Computer.assign(computer, std::min<DWORD>(computer_chars, MaxComputerNameChars));
    ReadIni();
    if (_connect)
        Connect();
}

CLogClient::~CLogClient()
{
    Flush(ExitFlushMs);
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_Stopping = true;
    }
    m_QueueChanged.notify_all();
    if (m_Sender.joinable())
        m_Sender.join();
    ForgetNames();
}

void CLogClient::ForgetNames()
{
    if (!m_NamesPending)
        return;
    m_Block->Unlink();
    m_ReadEvent->Unlink();
    m_WriteEvent->Unlink();
    m_NamesPending = false;
}

void CLogClient::ReadIni()
{
    wchar_t folder[CurrentFolderChars] = {};
    const DWORD folder_chars = GetCurrentDirectoryW(CurrentFolderChars, folder);
    if (folder_chars == 0 || folder_chars >= CurrentFolderChars)
        return;
    const std::wstring path = std::wstring(folder, folder_chars) + L"\\log.ini";

    wchar_t value[MaxIniValueChars + 1] = {};
    GetPrivateProfileStringW(L"general", L"project", L"", value, MaxIniValueChars + 1, path.c_str());
    if (value[0])
        m_Project = value;

    GetPrivateProfileStringW(L"general", L"recepient", L"", value, MaxIniValueChars + 1, path.c_str());
    if (!value[0])
        return;
    std::string recipients = platform::ToUtf8(value);
    if (recipients.size() > MaxIniValueChars)
        recipients.resize(MaxIniValueChars);
    // Split at every comma; the parts are not trimmed and an empty part is an empty name.
    size_t start = 0;
    for (;;)
    {
        const size_t comma = recipients.find(',', start);
        m_Recipients.push_back(recipients.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

bool CLogClient::Connect()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Connected)
        return true;

    UUID id;
    unsigned char* id_text = nullptr;
    if (UuidCreate(&id) != RPC_S_OK || UuidToStringA(&id, &id_text) != RPC_S_OK || !id_text)
        return false;
    const std::string uuid(reinterpret_cast<const char*>(id_text));
    RpcStringFreeA(&id_text);
    m_BlockName = uuid + "_file";
    m_ReadEventName = uuid + "_readevent";
    m_WriteEventName = uuid + "_writeevent";

    auto block = std::make_unique<platform::CSharedMemory>();
    if (!block->Create(m_BlockName, BlockBytes))
        return false;
    auto write_event = std::make_unique<platform::CNamedEvent>();
    auto read_event = std::make_unique<platform::CNamedEvent>();
    if (!write_event->Create(m_WriteEventName, true, true) || !read_event->Create(m_ReadEventName, true, false))
    {
        std::printf("failed on CreateEvent()\n");
        std::fflush(stdout);
        block->Unlink();
        write_event->Unlink();
        read_event->Unlink();
        return false;
    }

    // The service opens the three objects by name and removes the names; until it has, they
    // would outlive this process, so a failed registration removes them here.
    auto forget_names = [&] {
        block->Unlink();
        write_event->Unlink();
        read_event->Unlink();
    };

    platform::CMailslotWriter mailslot;
    if (!mailslot.Open(ServiceMailslot))
    {
        forget_names();
        return false;
    }
    std::vector<uint8_t> registration;
    AppendUint32(registration, GetCurrentProcessId());
    for (const std::string* name : {&m_BlockName, &m_ReadEventName, &m_WriteEventName})
        registration.insert(registration.end(), name->c_str(), name->c_str() + name->size() + 1);
    for (const std::string& recipient : m_Recipients)
        registration.insert(registration.end(), recipient.c_str(), recipient.c_str() + recipient.size() + 1);
    registration.push_back(0);

    uint32_t written = 0;
    const bool sent = mailslot.Write(registration.data(), registration.size(), &written) && written > 0;
    mailslot.Close();
    if (!sent)
    {
        std::printf("failed on WriteFile()\n");
        std::fflush(stdout);
        forget_names();
        return false;
    }

    ForgetNames();                              // of an earlier connection, if it still has them
    m_View = static_cast<uint8_t*>(block->Data());
    m_Block = std::move(block);
    m_WriteEvent = std::move(write_event);
    m_ReadEvent = std::move(read_event);
    m_Connected = true;
    m_NamesPending = true;
    m_MessagesSent = 0;

    std::vector<uint8_t> greeting;
    const std::u16string parts[] = {u"oxellog1", platform::ToUtf16(m_Computer), platform::ToUtf16(m_Project)};
    for (const std::u16string& part : parts)
        AppendUtf16(greeting, part);
    greeting.push_back(0);
    greeting.push_back(0);
    return SendRaw(greeting.data(), static_cast<uint32_t>(greeting.size()));
}

bool CLogClient::SendRaw(const void* _bytes, uint32_t _count)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!m_Connected)
        return false;
    // The wait comes in slices, so that a client being destroyed need not sit it out.
    uint32_t waited_ms = 0;
    while (m_WriteEvent->Wait(WaitSliceMs) != WAIT_OBJECT_0)
    {
        waited_ms += WaitSliceMs;
        if (waited_ms >= SendTimeoutMs)
        {
            m_Connected = false;                // the service stopped reading: logging is off for good
            return false;
        }
        std::lock_guard<std::mutex> queue_guard(m_QueueLock);
        if (m_Stopping)
            return false;
    }
    // The write event is set initially; once the service has set it again it has opened the
    // block and both events, so their names are no longer needed.
    if (m_MessagesSent > 0)
        ForgetNames();
    ++m_MessagesSent;
    const uint32_t payload = std::min(_count, MaxPayloadBytes);
    for (int i = 0; i < 4; ++i)
        m_View[i] = static_cast<uint8_t>(_count >> (8 * i));
    std::memcpy(m_View + 4, _bytes, payload);
    m_WriteEvent->Reset();
    m_ReadEvent->Set();
    return true;
}

void CLogClient::RunSender()
{
    std::unique_lock<std::mutex> lock(m_QueueLock);
    for (;;)
    {
        m_QueueChanged.wait(lock, [&] { return m_Stopping || !m_Queue.empty(); });
        if (m_Queue.empty())
            return;                             // stopping, and nothing left
        std::vector<uint8_t> record = std::move(m_Queue.front());
        m_Queue.pop_front();
        lock.unlock();
        const bool sent = SendRaw(record.data(), static_cast<uint32_t>(record.size()));
        lock.lock();
        ++m_Done;
        uint32_t dropped = 0;
        if (sent)
            std::swap(dropped, m_Dropped);
        else if (!m_Connected || m_Stopping)
        {
            m_Done += m_Queue.size();           // nothing of it can go any more
            m_Queue.clear();
        }
        m_QueueChanged.notify_all();
        if (dropped == 0)
            continue;
        // The service answers again: it hears how many records it missed.
        lock.unlock();
        const std::vector<uint8_t> report = BuildRecord(
            L"core", Warning,
            misc::FormatWide(L"%u log records were dropped while the logging service did not read", dropped));
        SendRaw(report.data(), static_cast<uint32_t>(report.size()));
        lock.lock();
    }
}

bool CLogClient::Flush(uint32_t _timeout_ms)
{
    std::unique_lock<std::mutex> lock(m_QueueLock);
    const uint64_t target = m_Queued;
    return m_QueueChanged.wait_for(lock, std::chrono::milliseconds(_timeout_ms), [&] { return m_Done >= target; });
}

std::vector<uint8_t> CLogClient::BuildRecord(const std::wstring& _channel, uint32_t _level,
                                             const std::wstring& _text)
{
    std::u16string channel = platform::ToUtf16(_channel);
    std::u16string text = platform::ToUtf16(_text);
    // Cut the text (never the fields around it) so that the whole record fits the block.
    const size_t fixed_bytes = RecordHeaderBytes + 2 * (channel.size() + 1) + 4 + 2;
    if (fixed_bytes > MaxPayloadBytes)
        channel.resize(0);
    const size_t room = MaxPayloadBytes - (RecordHeaderBytes + 2 * (channel.size() + 1) + 4 + 2);
    if (2 * text.size() > room)
    {
        size_t keep = room / 2;
        if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
            --keep;                             // never leave half a surrogate pair
        text.resize(keep);
    }

    SYSTEMTIME time = {};
    GetLocalTime(&time);
    std::vector<uint8_t> record;
    record.reserve(RecordHeaderBytes + 2 * (channel.size() + text.size() + 2) + 4);
    AppendUint32(record, 0);
    for (WORD field : {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay, time.wHour, time.wMinute,
                       time.wSecond, time.wMilliseconds})
    {
        record.push_back(static_cast<uint8_t>(field));
        record.push_back(static_cast<uint8_t>(field >> 8));
    }
    AppendUtf16(record, channel);
    AppendUint32(record, _level);
    AppendUtf16(record, text);
    const uint32_t total = static_cast<uint32_t>(record.size());
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<uint8_t>(total >> (8 * i));
    return record;
}

bool CLogClient::Send(const std::wstring& _channel, uint32_t _level, const std::wstring& _text)
{
    if (!m_Connected)
        return false;
    std::vector<uint8_t> record = BuildRecord(_channel, _level, _text);
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        if (m_Stopping)
            return false;
        if (m_Queue.size() >= m_QueueRecords)
        {
            ++m_Dropped;
            return false;
        }
        if (!m_Sender.joinable())
            m_Sender = std::thread(&CLogClient::RunSender, this);
        m_Queue.push_back(std::move(record));
        ++m_Queued;
    }
    m_QueueChanged.notify_all();
    return true;
}

CLogClient& CLogClient::Instance()
{
    // Never destroyed: channels may log from other objects' destructors at exit, and its sender
    // thread touches nothing but the client. At the end of the process what is queued goes
    // out first, within a bounded time.
    static CLogClient* const client = [] {
        auto* made = new CLogClient(L"untitled_project", true);
        std::atexit([] { Instance().Flush(ExitFlushMs); });
        return made;
    }();
    return *client;
}

CSubSystemLogClient::CSubSystemLogClient(CLogClient* _client, const std::wstring& _name)
    : m_Name(_name), m_Client(_client)
{
}

bool CSubSystemLogClient::LogString(uint32_t _level, const wchar_t* _text)
{
    return m_Client && m_Client->Send(m_Name, _level, _text ? _text : L"");
}

bool CSubSystemLogClient::LogString(uint32_t _level, const std::wstring& _text)
{
    return LogString(_level, _text.c_str());
}

bool CSubSystemLogClient::LogString(uint32_t _level, const char* _text)
{
    if (!m_Client)
        return false;
    std::wstring text = platform::FromUtf8(_text ? _text : "");     // the system code page is UTF-8
    if (text.size() >= MaxWideTextChars)
        text.resize(MaxWideTextChars - 1);
    return m_Client->Send(m_Name, _level, text);
}

bool CSubSystemLogClient::LogString(uint32_t _level, const std::string& _text)
{
    return LogString(_level, _text.c_str());
}

bool CSubSystemLogClient::LogFormat(uint32_t _level, const char* _format, ...)
{
    // Without a service nothing is sent: the text need not be formatted.
    if (!m_Client || !m_Client->IsConnected())
        return false;
    va_list arguments;
    va_start(arguments, _format);
    std::string text = misc::FormatNarrowV(_format ? _format : "", arguments);
    va_end(arguments);
    if (text.size() >= MaxNarrowFormatBytes)
        text.resize(MaxNarrowFormatBytes - 1);
    return LogString(_level, text.c_str());
}

bool CSubSystemLogClient::LogFormat(uint32_t _level, const wchar_t* _format, ...)
{
    // Without a service nothing is sent: the text need not be formatted.
    if (!m_Client || !m_Client->IsConnected())
        return false;
    va_list arguments;
    va_start(arguments, _format);
    std::wstring text = misc::FormatWideV(_format ? _format : L"", arguments);
    va_end(arguments);
    if (text.size() >= MaxWideTextChars)
        text.resize(MaxWideTextChars - 1);
    return LogString(_level, text.c_str());
}

namespace {

constexpr wchar_t CoreChannel[] = L"core";
constexpr wchar_t GraphicsChannel[] = L"graphics";
constexpr wchar_t GuiChannel[] = L"gui";
constexpr wchar_t LuaChannel[] = L"lua";
constexpr wchar_t MiscChannel[] = L"misc";

// The channel of that name, made at its first use. Never destroyed, as the client is not:
// globals log from their destructors at exit, after the statics made later than them have gone.
template <const wchar_t* Name>
CSubSystemLogClient& LogChannel()
{
    static CSubSystemLogClient& channel = *new CSubSystemLogClient(&CLogClient::Instance(), Name);
    return channel;
}

}  // namespace

CSubSystemLogClient& GetLog()
{
    return LogChannel<CoreChannel>();
}

}  // namespace oxel::core

namespace oxel::graphics {
core::CSubSystemLogClient& GetLog()
{
    return core::LogChannel<core::GraphicsChannel>();
}
}  // namespace oxel::graphics

namespace oxel::gui {
core::CSubSystemLogClient& GetLog()
{
    return core::LogChannel<core::GuiChannel>();
}
}  // namespace oxel::gui

namespace oxel::lua {
core::CSubSystemLogClient& GetLog()
{
    return core::LogChannel<core::LuaChannel>();
}
}  // namespace oxel::lua

namespace oxel::misc {
core::CSubSystemLogClient& GetLog()
{
    return core::LogChannel<core::MiscChannel>();
}
}  // namespace oxel::misc
