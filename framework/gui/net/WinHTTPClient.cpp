// The WinHTTP client: the request through the library's entry points, the status and length
// checked, and the body streamed in small slices into "<file>.part", which replaces the file
// only when every announced byte arrived.
#include "framework/gui/net/WinHTTPClient.h"

#include "framework/core/LogClient.h"
#include "framework/gui/net/BodyFile.h"
#include "platform/win32/Error.h"
#include "platform/win32/Library.h"
#include "platform/win32/Text.h"
#include "platform/win32/Window.h"
#include "platform/winhttp/WinHttp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <string>
#include <vector>

namespace oxel::gui {

namespace {

// Each turn of the body loop reads at most this much, and progress, a stop request and the
// deadline are all looked at once per slice.
constexpr DWORD ReadSliceBytes = 255;
// Counted in bytes, not characters: with two-byte wchar_t the buffer holds 128 characters, the
// terminating null included.
constexpr DWORD LengthTextBytes = 256;

// Indexes both g_Entries and EntryNames, so a new entry goes in at the same position in both
// lists, before EntryCount, which sizes them.
enum Entries
{
    EntryCrackUrl,
    EntryCreateUrl,
    EntryCheckPlatform,
    EntryGetDefaultProxyConfiguration,
    EntrySetDefaultProxyConfiguration,
    EntryOpen,
    EntryCloseHandle,
    EntryConnect,
    EntryWriteData,
    EntryQueryDataAvailable,
    EntryQueryOption,
    EntrySetTimeouts,
    EntryOpenRequest,
    EntryAddRequestHeaders,
    EntrySendRequest,
    EntrySetCredentials,
    EntryQueryAuthSchemes,
    EntryReceiveResponse,
    EntryQueryHeaders,
    EntryGetProxyForUrl,
    EntryGetIEProxyConfigForCurrentUser,
    EntryReadData,
    EntryCount,
};

// Same order as Entries. A name out of place would hand Entry another function's address under the
// wrong signature, and nothing would notice until the call.
const char* const EntryNames[EntryCount] = {
    "WinHttpCrackUrl", "WinHttpCreateUrl", "WinHttpCheckPlatform", "WinHttpGetDefaultProxyConfiguration",
    "WinHttpSetDefaultProxyConfiguration", "WinHttpOpen", "WinHttpCloseHandle", "WinHttpConnect", "WinHttpWriteData",
    "WinHttpQueryDataAvailable", "WinHttpQueryOption", "WinHttpSetTimeouts", "WinHttpOpenRequest",
    "WinHttpAddRequestHeaders", "WinHttpSendRequest", "WinHttpSetCredentials", "WinHttpQueryAuthSchemes",
    "WinHttpReceiveResponse", "WinHttpQueryHeaders", "WinHttpGetProxyForUrl",
    "WinHttpGetIEProxyConfigForCurrentUser", "WinHttpReadData",
};

// Written by every construction on the main thread, read by the workers.
std::array<std::atomic<void*>, EntryCount> g_Entries{};

// The caller names the signature with decltype of the library's own declaration. The result is
// null when the library is not loaded or lacks the export, so it must be tested before the call.
template <typename Function>
Function* Entry(Entries _entry)
{
    return reinterpret_cast<Function*>(g_Entries[_entry].load());
}

// Makes a null string printable, and fit for building a std::wstring, which must not be given
// null.
const wchar_t* Shown(const wchar_t* _text)
{
    return _text ? _text : L"";
}

// The library's handles of one transfer, closed when it ends.
class CHandles
{
public:
    // Closes in reverse order of opening: request, then connection, then session, so a child never
    // outlives its parent.
    ~CHandles()
    {
        auto* close = Entry<decltype(WinHttpCloseHandle)>(EntryCloseHandle);
        for (auto it = m_Handles.rbegin(); it != m_Handles.rend(); ++it)
            if (close)
                close(*it);
    }
    // Hands the handle straight back so that an opening call can be wrapped in it. A null is
    // returned too but not stored, so the destructor closes real handles only.
    HINTERNET Keep(HINTERNET _handle)
    {
        if (_handle)
            m_Handles.push_back(_handle);
        return _handle;
    }

private:
    std::vector<HINTERNET> m_Handles;
};

// The defaults mean a direct connection, which stands whenever no proxy is found. The strings are
// copies, so the library's own can be freed before the session is opened.
struct ProxyChoice
{
    DWORD AccessType = WINHTTP_ACCESS_TYPE_NO_PROXY;
    std::wstring Proxy;
    std::wstring Bypass;
};

}  // namespace

// Looks the module up without loading it or taking a reference. If it is absent every entry
// becomes null, and HTTPSend then ends in StateConnectingFailed because there is no session to
// open.
CWinHTTPClient::CWinHTTPClient(const std::wstring& _id, bool _use_proxy) : CBaseHTTPClient(_id, _use_proxy)
{
    auto* module = static_cast<HMODULE>(GetModuleHandleW(L"winhttp.dll"));
    for (int i = 0; i < EntryCount; ++i)
        g_Entries[i].store(module ? GetProcAddress(module, EntryNames[i]) : nullptr);
}

// The worker has to end here, while the object is still a CWinHTTPClient: once this destructor is
// done, a virtual call to HTTPSend no longer reaches this class.
CWinHTTPClient::~CWinHTTPClient()
{
    StopWorker();
}

bool CWinHTTPClient::IsLibraryLoaded()
{
    // Asks the system afresh and leaves the table alone. A library loaded after the last
    // construction gives true here while the entries stay null until another client is
    // constructed.
    return GetModuleHandleW(L"winhttp.dll") != nullptr;
}

void CWinHTTPClient::HTTPSend()
{
    core::CSubSystemLogClient& log = core::GetLog();
    log.LogFormat(core::CLogClient::Info, L"CWinHTTPClient::HTTPSend()...");
    // Taken before the proxy lookup, so the time spent there counts against the transfer as well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_DeadlineMs);

    // http and https only; an address the request line cannot carry goes nowhere.
    const bool secure = m_Url.Scheme == L"https";
    // An empty scheme counts as http. The refusal still passes through StateConnecting, so the
    // states follow the same order as in any other failed connection.
    if (!m_Url.Valid || !(m_Url.Scheme.empty() || m_Url.Scheme == L"http" || secure))
    {
        SetState(StateConnecting);
        gui::GetLog().LogFormat(core::CLogClient::Error, L"CWinHTTPClient: cannot request '%s://%s' (port %u)",
                                m_Url.Scheme.c_str(), m_Url.Host.c_str(), m_Url.Port);
        SetState(StateConnectingFailed);
        return;
    }
    // https without a port in the address goes to 443, https with port 8443 given goes to 8443,
    // and http takes m_Url.Port as it stands.
    const INTERNET_PORT port = static_cast<INTERNET_PORT>(
        secure && !m_Url.PortGiven ? INTERNET_DEFAULT_HTTPS_PORT : m_Url.Port);

    // Declared ahead of the first opening call, so each return below closes whatever has been
    // opened by then.
    CHandles handles;
    ProxyChoice proxy;
    auto* get_ie_config = Entry<decltype(WinHttpGetIEProxyConfigForCurrentUser)>(EntryGetIEProxyConfigForCurrentUser);
    if (m_UseProxy && get_ie_config)
    {
        log.LogFormat(core::CLogClient::Info, L"CWinHTTPClient use IE settings...");
        WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
        if (get_ie_config(&config))
        {
            log.LogFormat(core::CLogClient::Info, L"proxy_config.fAutoDetect: %i", static_cast<int>(config.fAutoDetect));
            log.LogFormat(core::CLogClient::Info, L"proxy_config.lpszAutoConfigUrl: %s", Shown(config.lpszAutoConfigUrl));
            log.LogFormat(core::CLogClient::Info, L"proxy_config.lpszProxy: %s", Shown(config.lpszProxy));
            log.LogFormat(core::CLogClient::Info, L"proxy_config.lpszProxyBypass: %s", Shown(config.lpszProxyBypass));
            WINHTTP_PROXY_INFO info{};
            bool found = false;
            // The first setting present decides: a named proxy, then a configuration script, then
            // auto-detection. There is no falling through, so a script that yields nothing leaves
            // the direct connection even if auto-detection is on.
            if (config.lpszProxy)
            {
                log.LogFormat(core::CLogClient::Info, L"Manual settings used.");
                proxy.AccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
                proxy.Proxy = config.lpszProxy;
                proxy.Bypass = Shown(config.lpszProxyBypass);
            }
            else if (config.lpszAutoConfigUrl)
            {
                log.LogFormat(core::CLogClient::Info, L"AutoConfigUrl used.");
                auto* open = Entry<decltype(WinHttpOpen)>(EntryOpen);
                auto* get_for_url = Entry<decltype(WinHttpGetProxyForUrl)>(EntryGetProxyForUrl);
                auto* close = Entry<decltype(WinHttpCloseHandle)>(EntryCloseHandle);
                if (open && get_for_url && close)
                {
                    // A session for the proxy lookup alone, closed right after it and so not kept
                    // in handles. The real session can be opened only once its proxy is known.
                    if (HINTERNET session = open(L"", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0))
                    {
                        wchar_t url[2048];
                        swprintf(url, 2048, L"HTTP://%ls:%i%ls", m_Url.Host.c_str(), static_cast<int>(port),
                                 m_Url.Path.c_str());
                        WINHTTP_AUTOPROXY_OPTIONS options{};
                        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
                        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
                        options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
                        found = get_for_url(session, url, &options, &info) != FALSE;
                        close(session);
                    }
                }
            }
            else if (config.fAutoDetect)
            {
                log.LogFormat(core::CLogClient::Info, L"AutoDetect used.");
                auto* get_default = Entry<decltype(WinHttpGetDefaultProxyConfiguration)>(
                    EntryGetDefaultProxyConfiguration);
                found = get_default && get_default(&info);
            }
            // The strings in info belong to the caller after a successful lookup, so they are
            // copied first and then freed. The manual branch leaves found false because it has
            // already filled proxy from config.
            if (found)
            {
                proxy.AccessType = info.dwAccessType;
                proxy.Proxy = Shown(info.lpszProxy);
                proxy.Bypass = Shown(info.lpszProxyBypass);
                GlobalFree(info.lpszProxy);
                GlobalFree(info.lpszProxyBypass);
            }
            GlobalFree(config.lpszAutoConfigUrl);
            GlobalFree(config.lpszProxy);
            GlobalFree(config.lpszProxyBypass);
        }
        log.LogFormat(core::CLogClient::Info, L"proxy_info.dwAccessType: %ld", static_cast<long>(proxy.AccessType));
        log.LogFormat(core::CLogClient::Info, L"proxy_info.lpszProxy: %s", proxy.Proxy.c_str());
        log.LogFormat(core::CLogClient::Info, L"proxy_info.lpszProxyBypass: %s", proxy.Bypass.c_str());
    }

    SetState(StateConnecting);
    auto* open = Entry<decltype(WinHttpOpen)>(EntryOpen);
    auto* set_timeouts = Entry<decltype(WinHttpSetTimeouts)>(EntrySetTimeouts);
    auto* connect = Entry<decltype(WinHttpConnect)>(EntryConnect);
    // A named proxy without a name is treated as none. Any access type other than the named one
    // also opens the session as a direct connection.
    const bool named = proxy.AccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !proxy.Proxy.empty();
    // The last argument, 0, makes the session synchronous: sending, receiving and reading below
    // block this thread until they finish, fail or time out.
    HINTERNET session =
        open ? handles.Keep(open(L"", named ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                 named ? proxy.Proxy.c_str() : nullptr,
                                 named && !proxy.Bypass.empty() ? proxy.Bypass.c_str() : nullptr, 0))
             : nullptr;
    const int timeout = static_cast<int>(TimeoutMs);
    HINTERNET connection = nullptr;
    // The timeouts for resolving, connecting, sending and receiving are set on the session before
    // the connection is made from it, so the later handles inherit them. Any missing entry or
    // failed step leaves connection null.
    if (session && set_timeouts && set_timeouts(session, timeout, timeout, timeout, timeout) && connect)
        connection = handles.Keep(connect(session, m_Url.Host.c_str(), port, 0));
    if (!connection)
    {
        gui::GetLog().LogFormat(core::CLogClient::Error, L"CWinHTTPClient: no connection to '%s' (error %u)",
                                m_Url.Host.c_str(), static_cast<unsigned>(GetLastError()));
        SetState(StateConnectingFailed);
        return;
    }
    if (StopRequested())
    {
        SetState(StateCancelled);
        return;
    }

    auto* open_request = Entry<decltype(WinHttpOpenRequest)>(EntryOpenRequest);
    auto* send_request = Entry<decltype(WinHttpSendRequest)>(EntrySendRequest);
    auto* receive_response = Entry<decltype(WinHttpReceiveResponse)>(EntryReceiveResponse);
    auto* query_headers = Entry<decltype(WinHttpQueryHeaders)>(EntryQueryHeaders);
    auto* read_data = Entry<decltype(WinHttpReadData)>(EntryReadData);
    // Logs the thread's last error, so it should follow the failed call directly. It returns
    // nothing, which lets HTTPSend leave with "return failed(...)".
    const auto failed = [&](const wchar_t* _what) {
        gui::GetLog().LogFormat(core::CLogClient::Error, L"CWinHTTPClient: %s (error %u)", _what,
                                static_cast<unsigned>(GetLastError()));
        SetState(StateTransferringFailed);
    };
    // Tested together before a request exists, so the calls below can use these pointers without
    // further checks.
    if (!open_request || !send_request || !receive_response || !query_headers || !read_data)
        return failed(L"the library lacks an entry point");

    // Must stay alive through the send, which gets a pointer to these bytes. The lengths passed
    // are those of the UTF-8 text: "é" is one wide character but two bytes.
    std::string post = platform::ToUtf8(m_PostData);
    HINTERNET request = handles.Keep(open_request(connection, m_PostData.empty() ? L"GET" : L"POST",
                                                  m_Url.Path.c_str(), nullptr, nullptr, nullptr,
                                                  secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request)
        return failed(L"the request cannot be made");
    platform::winhttp::WatchWakeEvent(request, &m_Wake);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Only what is left of the deadline is passed on. Without the clamp at 0, a deadline missed by
    // 5 ms would turn into the unsigned value 4294967291, nearly 50 days.
    platform::winhttp::SetRequestDeadline(request, static_cast<DWORD>(std::max<int64_t>(left.count(), 0)));
    // The library connects while it sends: a name that is unknown, a server that refuses and a
    // connection never answered are no connection, not a failed transfer.
    if (!send_request(request, nullptr, 0, post.empty() ? nullptr : post.data(), static_cast<DWORD>(post.size()),
                      static_cast<DWORD>(post.size()), 0))
    {
        // Saved at once, since later calls may overwrite it. A stop request is tested before the
        // error is judged, so a cancelled send is not reported as a lost connection.
        const DWORD error = GetLastError();
        if (StopRequested())
            return SetState(StateCancelled);
        if (error != ERROR_WINHTTP_NAME_NOT_RESOLVED && error != ERROR_WINHTTP_CANNOT_CONNECT &&
            error != ERROR_WINHTTP_TIMEOUT)
            return failed(L"the request cannot be sent");
        gui::GetLog().LogFormat(core::CLogClient::Error, L"CWinHTTPClient: no connection to '%s' (error %u)",
                                m_Url.Host.c_str(), static_cast<unsigned>(error));
        return SetState(StateConnectingFailed);
    }
    // Only a completed send proves that the server was reached, so this state is set here and not
    // after WinHttpConnect, which merely makes a handle.
    SetState(StateConnectingSuccessful);
    SetState(StateTransferring);
    if (!receive_response(request, nullptr))
    {
        if (StopRequested())
            return SetState(StateCancelled);
        return failed(L"no response");
    }

    // An error page is not the file asked for.
    DWORD status = 0;
    // With the number flag the library writes a DWORD rather than text, and needs its size
    // beforehand. If the query fails, status stays 0 and 0 is what the log shows.
    DWORD status_size = sizeof(status);
    if (!query_headers(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status,
                       &status_size, nullptr) ||
        status < 200 || status > 299)
    {
        gui::GetLog().LogFormat(core::CLogClient::Error, L"CWinHTTPClient: status %u", static_cast<unsigned>(status));
        SetState(StateTransferringFailed);
        return;
    }

    // Every value of a header field, each at most 256 bytes.
    const auto values = [&](DWORD _field) {
        std::vector<std::string> found;
        for (DWORD index = 0;;)
        {
            wchar_t text[LengthTextBytes / sizeof(wchar_t)];
            DWORD size = LengthTextBytes;
            // The library advances index past each value it returns. With two fields index goes 0,
            // 1, 2 and the third query fails, which ends the loop; an index that did not move ends
            // it too, so it cannot spin.
            const DWORD asked = index;
            if (!query_headers(request, _field, nullptr, text, &size, &index) || index == asked)
                return found;
            // On return size is in bytes without the terminator: "1024" gives 8, hence 4
            // characters.
            found.push_back(platform::ToUtf8(std::wstring(text, size / sizeof(wchar_t))));
        }
    };
    // Every Content-Length value, which must agree; none is a failure.
    int64_t length = -1;
    if (!detail::ParseContentLength(values(WINHTTP_QUERY_CONTENT_LENGTH), length) || length < 0)
        return failed(L"no valid Content-Length");
    // The cast is sound because negative lengths were refused just above. This tests the bytes
    // sent; the file gets the same limit for what it is given, which may be larger after decoding.
    if (static_cast<uint64_t>(length) > m_BodyLimit)
        return failed(L"the body is over the limit");
    detail::Codings coding = detail::CodingIdentity;
    if (!detail::ParseContentCoding(values(WINHTTP_QUERY_CONTENT_ENCODING), coding))
        return failed(L"unknown Content-Encoding");

    // Opened only after the status, length and coding have passed, so a refused response never
    // gets as far as the file.
    detail::CBodyFile file(m_FileName, m_BodyLimit);
    if (!file.IsOpen())
    {
        gui::GetLog().LogFormat(core::CLogClient::Error, L"CWinHTTPClient: cannot write '%s'", m_FileName.c_str());
        SetState(StateTransferringFailed);
        return;
    }
    // Content-Length counts the bytes as sent. For a compressed body the decoded size is not known
    // yet, so nothing is reserved.
    if (coding == detail::CodingIdentity)
        file.Reserve(static_cast<uint64_t>(length));
    detail::CDecoder decoder(coding, file);
    // Counts bytes as they arrive, before decoding, so it can be compared with length for
    // compressed bodies too.
    int64_t received = 0;
    bool written = true;
    unsigned char slice[ReadSliceBytes];
    // A length of 0 skips the loop, which also keeps the progress division from dividing by zero,
    // and goes on to commit an empty body.
    while (received < length)
    {
        DWORD read = 0;
        // Never asks beyond the announced length: 600 bytes read in full slices are asked for as
        // 255, 255 and 90.
        const DWORD asked = static_cast<DWORD>(std::min<int64_t>(ReadSliceBytes, length - received));
        // A successful read of 0 bytes means the body has ended early. The shortfall is caught
        // after the loop, where received differs from length.
        if (!read_data(request, slice, asked, &read) || read == 0)
            break;
        if (!decoder.Put(slice, read))
        {
            written = false;
            break;
        }
        received += read;
        if (StopRequested())
            return SetState(StateCancelled);
        SetProgress(static_cast<float>(received) / static_cast<float>(length));
        // Tested after the slice is counted, so a last slice that arrives late still completes the
        // body, while an earlier one leaves it short and the transfer fails.
        if (std::chrono::steady_clock::now() > deadline)
            break;
    }
    // A stop can also show up as a failed read that broke the loop, so it is tested again before
    // the outcome is called a failure.
    if (StopRequested())
        return SetState(StateCancelled);
    // The order matters: Commit runs only if every slice was written, all bytes came and the
    // decoder finished, so a broken body does not replace the existing file.
    if (!written || received != length || !decoder.Finish() || !file.Commit())
        return failed(L"the body did not arrive whole");
    SetProgress(1.0f);
    SetState(StateTransferringSuccessful);
}

}  // namespace oxel::gui
