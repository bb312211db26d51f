// The HTTP client widget's request set-up, worker thread and change reports.
#include "framework/gui/net/BaseHTTPClient.h"

#include "framework/core/LogClient.h"
#include "framework/gui/net/SocketHTTPClient.h"
#include "framework/gui/net/WinHTTPClient.h"
#include "framework/misc/SystemUtilities.h"
#include "platform/win32/Text.h"

#include <chrono>
#include <cwctype>
#include <system_error>

namespace oxel::gui {

namespace {

// Bounds each single wait in Abort. The failed-start path in Start clears the busy flag without a
// notification, so Abort has to look again by itself.
constexpr uint32_t AbortPollMs = 100;

bool IsHostChar(wchar_t _c)
{
    return (_c >= L'a' && _c <= L'z') || (_c >= L'A' && _c <= L'Z') || (_c >= L'0' && _c <= L'9') || _c == L'-' ||
           _c == L'.';
}

}  // namespace

CBaseHTTPClient::CBaseHTTPClient(const std::wstring& _id, bool _use_proxy)
    : CWidget(_id, 0, 0), m_UseProxy(_use_proxy)
{
}

CBaseHTTPClient::~CBaseHTTPClient()
{
    StopWorker();
}

void CBaseHTTPClient::HTTPSend()
{
}

void CBaseHTTPClient::StopWorker()
{
    // A finished asynchronous transfer is no longer busy but its thread is still joinable, and
    // destroying a joinable std::thread ends the process, hence the separate join below.
    if (m_Busy.load(std::memory_order_acquire))
        Abort();
    if (m_Worker.joinable())
        m_Worker.join();
}

void CBaseHTTPClient::SetState(int32_t _state)
{
    if (_state < 0 || _state >= 7)
        return;
    // The value is stored before the flag, so a DoUpdate that sees the flag also reads the new
    // state.
    m_State.store(_state);
    m_Changed.store(true);
}

void CBaseHTTPClient::SetProgress(float _progress)
{
    m_Progress.store(_progress);
    m_Changed.store(true);
}

// Reads left to right with one position: "my-host:8080\a b" gives an empty Scheme, Host "MY-HOST",
// Port 8080 and Path "/a%20b".
CBaseHTTPClient::Url CBaseHTTPClient::ParseUrl(const std::wstring& _url)
{
    Url url;
    size_t position = 0;
    const size_t scheme_end = _url.find(L"://");
    if (scheme_end != std::wstring::npos)
    {
        for (size_t i = 0; i < scheme_end; ++i)
            url.Scheme += static_cast<wchar_t>(std::towlower(_url[i]));
        position = scheme_end + 3;
    }
    while (position < _url.size() && IsHostChar(_url[position]))
        url.Host += static_cast<wchar_t>(std::towupper(_url[position++]));
    if (position < _url.size() && _url[position] == L':')
    {
        ++position;
        uint64_t port = 0;
        bool digits = false;
        while (position < _url.size() && _url[position] >= L'0' && _url[position] <= L'9')
        {
            // Held at 100000, so a long run of digits cannot wrap round into the valid range; all
            // its digits are still consumed and stay out of the path.
            port = std::min<uint64_t>(port * 10 + static_cast<uint64_t>(_url[position++] - L'0'), 100000);
            digits = true;
        }
        // A colon without digits is skipped and leaves port 80 with PortGiven false.
        if (digits)
        {
            url.Valid = port <= 65535;
            url.Port = static_cast<uint32_t>(port);
            url.PortGiven = true;
        }
    }
    // Bytes that would end the request line or start a header never reach it raw.
    std::wstring rest = _url.substr(position);
    for (wchar_t& c : rest)
        if (c == L'\\')
            c = L'/';
    static const char Hex[] = "0123456789ABCDEF";
    for (unsigned char byte : platform::ToUtf8(rest))
    {
        // '%' passes unchanged, so sequences already encoded are not encoded twice. U+00E9 is the
        // bytes C3 A9 in UTF-8 and becomes "%C3%A9".
        if (byte < 0x21 || byte >= 0x7F)
        {
            url.Path += L'%';
            url.Path += static_cast<wchar_t>(Hex[byte >> 4]);
            url.Path += static_cast<wchar_t>(Hex[byte & 15]);
        }
        else
        {
            url.Path += static_cast<wchar_t>(byte);
        }
    }
    if (url.Path.empty())
        url.Path = L"/";
    return url;
}

void CBaseHTTPClient::SetupRequest(const std::wstring& _url, const std::wstring& _post_data,
                                   const std::wstring& _file_name)
{
    m_FileName = _file_name;
    m_PostData = _post_data;
    // Abort sets the stop flag even on an idle client; left set, it would cancel the next
    // transfer.
    m_Stop.store(false);
    m_Pause.store(false);
    m_Wake.Reset();
    m_Busy.store(true, std::memory_order_release);
    SetProgress(0.0f);
    m_Url = ParseUrl(_url);
}

void CBaseHTTPClient::Get(const std::wstring& _url, const std::wstring& _file_name, bool _async)
{
    Post(_url, std::wstring(), _file_name, _async);
}

void CBaseHTTPClient::Post(const std::wstring& _url, const std::wstring& _post_data, const std::wstring& _file_name,
                           bool _async)
{
    // The worker owns the request while busy; a second request would change it under its feet.
    if (m_Busy.load(std::memory_order_acquire))
    {
        GetLog().LogFormat(core::CLogClient::Warning, L"HTTP client '%s': a transfer is running, request refused",
                           GetId().c_str());
        return;
    }
    // The previous worker has finished its transfer by now, so this wait is short. Assigning a new
    // thread over a joinable one would end the process.
    if (m_Worker.joinable())
        m_Worker.join();
    SetupRequest(_url, _post_data, _file_name);
    Start(_async);
}

void CBaseHTTPClient::Start(bool _async)
{
    if (!_async)
    {
        // The caller's thread does the whole transfer, and m_Worker stays empty.
        RunTransfer();
        return;
    }
    try
    {
        m_Worker = std::thread([this] { RunTransfer(); });
    }
    catch (const std::system_error&)
    {
        GetLog().LogFormat(core::CLogClient::Error, L"HTTP client '%s': no thread for the transfer", GetId().c_str());
        // No worker exists to clear the busy flag set by SetupRequest. Left set, it would refuse
        // every later request and keep Abort waiting forever.
        SetState(StateConnectingFailed);
        std::lock_guard<std::mutex> lock(m_IdleLock);
        m_Busy.store(false, std::memory_order_release);
    }
}

void CBaseHTTPClient::RunTransfer()
{
    HTTPSend();
    // An asynchronous worker is joined before the client goes, so it may still notify after this.
    std::lock_guard<std::mutex> lock(m_IdleLock);
    // Cleared under the lock Abort holds while it checks the flag, so the notification cannot fall
    // between that check and its wait.
    m_Busy.store(false, std::memory_order_release);
    m_Idle.notify_all();
}

void CBaseHTTPClient::Abort()
{
    // Set before the wake-up, so a worker roused by it already finds the stop request.
    m_Stop.store(true);
    m_Wake.Signal();
    {
        std::unique_lock<std::mutex> lock(m_IdleLock);
        // The wait releases the lock, which lets RunTransfer clear the flag. There is no overall
        // limit: this lasts until HTTPSend returns.
        while (m_Busy.load(std::memory_order_acquire))
            m_Idle.wait_for(lock, std::chrono::milliseconds(AbortPollMs));
    }
    if (m_Worker.joinable() && m_Worker.get_id() != std::this_thread::get_id())
        m_Worker.join();
}

void CBaseHTTPClient::DoUpdate()
{
    CWidget::DoUpdate();
    // While paused the flag stays set, so the change is reported after the pause. Several changes
    // between two frames make one report.
    if (m_Pause.load() || !m_Parent || !m_Changed.load())
        return;
    // Cleared before the report, so a change the worker makes meanwhile is reported next frame.
    m_Changed.store(false);
    m_Parent->OnChildAction(L"changed", this);
}

CBaseHTTPClient* CreateHTTPClient(const std::wstring& _id, bool _use_proxy)
{
    // Windows 2000 or later, and only when the library is already there: it is never loaded for this.
    if ((misc::GetOSVersion() & 0xFFFFFFFFu) >= 6 && CWinHTTPClient::IsLibraryLoaded())
        return new CWinHTTPClient(_id, _use_proxy);
    return new CSocketHTTPClient(_id, _use_proxy);
}

}  // namespace oxel::gui
