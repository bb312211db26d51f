// The HTTP library over libcurl: each request is one easy handle in a multi handle of its own,
// driven on the calling thread, so a call returns as soon as what it waits for has arrived.
#include "platform/winhttp/WinHttp.h"

#include "platform/win32/Error.h"
#include "platform/win32/Text.h"
#include "platform/winsock/Winsock.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>
#include <vector>

namespace {

// Body bytes held for the reader before the transfer pauses.
constexpr size_t PendingLimitBytes = 64 * 1024;
// The longest header accepted; a longer one fails the response.
constexpr size_t HeaderLimitBytes = 64 * 1024;

int g_ModuleAnchor = 0;                         // its address stands for the module

// Limits in milliseconds for the phases of a request. A session's values are copied when a request
// is opened, so a later change to the session reaches only requests opened after it.
struct Timeouts
{
    // 0 puts no limit of its own on the lookup; the request's deadline and wake-up event can still
    // end it.
    int Resolve = 0;
    int Connect = 60000;
    int Send = 30000;
    int Receive = 30000;
};

// Settings shared by the connections made from it. Each connection holds a shared pointer, so the
// settings outlive a session handle that is closed first.
struct CSession
{
    DWORD AccessType = WINHTTP_ACCESS_TYPE_NO_PROXY;
    std::string Proxy;                          // the named proxy list, ';'-separated
    std::string Bypass;
    Timeouts Limits;
};

struct CConnection
{
    std::shared_ptr<CSession> Session;
    std::string Host;
    INTERNET_PORT Port = 0;
};

// One request, from opening to its last body byte. WinHttpSendRequest sets up the libcurl handles
// and waits for the connection, WinHttpReceiveResponse waits for the header, and WinHttpReadData
// hands out the body. All three advance the transfer through Drive, while the callbacks fill the
// fields below; between these calls the transfer stands still. libcurl is given the object's
// address as callback data, so the object must not be moved or copied once it is sent.
struct CRequest
{
    // The order is Opened, Sent, Received; Drive can turn the last two into Failed. A failed
    // request answers receiving and reading with its stored error.
    enum States
    {
        Opened,
        Sent,
        Received,       // the response's header is here
        Failed,         // a wait ran out, was woken or went wrong: the request is over
    };

    // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
    // the two lists go last because libcurl uses them without copying. Body is a member, so it is
    // still there while the handles are cleaned up.
    ~CRequest()
    {
        if (Multi && Easy)
            curl_multi_remove_handle(Multi, Easy);
        if (Easy)
            curl_easy_cleanup(Easy);
        if (Multi)
            curl_multi_cleanup(Multi);
        if (Headers)
            curl_slist_free_all(Headers);
        if (Resolved)
            curl_slist_free_all(Resolved);
    }

    std::shared_ptr<CConnection> Connection;
    std::string Verb;
    std::string Object;
    bool Secure = false;
    Timeouts Limits;
    // Not owned: the event has to outlive the waits of this request. Null means that nothing can
    // wake them.
    const platform::winsock::CWakeEvent* Wake = nullptr;

    // The largest time point stands for no deadline.
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();

    States State = Opened;
    DWORD Error = 0;                            // why it failed
    bool Connected = false;                     // the connection (to the server or proxy) is made
    bool OutOfMemory = false;                   // a callback could not keep what arrived
    CURL* Easy = nullptr;
    CURLM* Multi = nullptr;
    curl_slist* Headers = nullptr;
    curl_slist* Resolved = nullptr;             // the looked-up address of a direct connection
    std::string Body;                           // the request body, kept while it goes out
    bool Done = false;                          // the transfer ended (Result says how)
    CURLcode Result = CURLE_OK;
    std::string Header;                         // the latest response's header
    bool HeaderDone = false;
    bool HeaderTooLong = false;
    std::string Pending;                        // body bytes not yet read
    // Index of the first unread byte in Pending; reading moves it forward instead of erasing from
    // the front.
    size_t PendingStart = 0;
    // Set when OnBodyBytes refused data; libcurl keeps that data until WinHttpReadData resumes the
    // transfer.
    bool Paused = false;
    uint64_t Arrived = 0;                       // header and body bytes so far
};

enum class Kind
{
    Session,
    Connection,
    Request,
};

// One entry of the handle table. Only the pointer that belongs to Type is set; the other two stay
// null.
struct CHandle
{
    Kind Type;
    std::shared_ptr<CSession> Session;
    std::shared_ptr<CConnection> Connection;
    std::shared_ptr<CRequest> Request;
};

std::mutex g_HandleLock;                        // guards the handles and the trusted file
std::map<HINTERNET, CHandle> g_Handles;
uintptr_t g_NextHandle = 0x1000;
std::string g_TrustedFile;

// Handles are numbers, not addresses of objects: the first is 0x1010, the next 0x1020. The counter
// only moves forward, so a closed handle is reported as invalid rather than reaching a newer
// object.
HINTERNET AddHandle(CHandle _handle)
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    g_NextHandle += 16;
    const HINTERNET handle = reinterpret_cast<HINTERNET>(g_NextHandle);
    g_Handles.emplace(handle, std::move(_handle));
    return handle;
}

// A copy of the handle's entry when it is of that kind, else the last error is set.
bool FindHandle(HINTERNET _handle, Kind _kind, CHandle& _found)
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    const auto found = g_Handles.find(_handle);
    if (found == g_Handles.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (found->second.Type != _kind)
    {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
        return false;
    }
    // The copied shared pointers keep the object alive after the lock is released, even if the
    // handle is closed meanwhile.
    _found = found->second;
    return true;
}

// Returns a copy, since TrustCertificates may replace the string as soon as the lock is gone.
std::string TrustedFile()
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    return g_TrustedFile;
}

// The global start runs once however many threads open sessions. Its result is kept, so a failed
// start is not tried again.
bool EnsureCurl()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

// Null gives an empty string, which callers treat as not given or refuse.
std::string Narrow(const wchar_t* _text)
{
    return _text ? platform::ToUtf8(_text) : std::string();
}

// Allocated with malloc because GlobalFree, which the caller uses to release it, calls free. Null
// when memory runs out.
wchar_t* CopyOut(const std::wstring& _text)
{
    auto* copy = static_cast<wchar_t*>(std::malloc((_text.size() + 1) * sizeof(wchar_t)));
    if (copy)
        std::wmemcpy(copy, _text.c_str(), _text.size() + 1);
    return copy;
}

// Returns false so that functions giving bool or BOOL can set the error and leave in one
// statement; those returning a handle set the error themselves and return null.
bool Fail(DWORD _error)
{
    SetLastError(_error);
    return false;
}

// Groups libcurl's results into the fewer codes that callers know. The default takes in what
// happens on a connection already made, such as a failed send or receive.
DWORD ErrorFromCurl(CURLcode _code)
{
    switch (_code)
    {
    case CURLE_OK:
        return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_WINHTTP_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_WINHTTP_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return ERROR_WINHTTP_SECURE_FAILURE;
    case CURLE_URL_MALFORMAT:
        return ERROR_WINHTTP_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    default:
        return ERROR_WINHTTP_CONNECTION_ERROR;
    }
}

// "host:port" of a proxy entry, without a scheme or a trailing slash.
std::string ProxyAddress(std::string _value)
{
    const size_t scheme = _value.find("://");
    if (scheme != std::string::npos)
        _value = _value.substr(scheme + 3);
    while (!_value.empty() && (_value.back() == '/' || _value.back() == ' '))
        _value.pop_back();
    return _value;
}

// The entry of a named proxy list for the scheme: "scheme=host:port", else an entry without a
// scheme; empty when none applies.
std::string ProxyFor(const std::string& _list, const std::string& _scheme)
{
    std::string plain;
    size_t start = 0;
    while (start <= _list.size())
    {
        // Entries may be split by semicolons or blanks; two separators in a row give an empty
        // entry, which is skipped.
        size_t end = _list.find_first_of("; ", start);
        if (end == std::string::npos)
            end = _list.size();
        const std::string entry = _list.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
        {
            // The first entry without a scheme is remembered but not returned yet, since a later
            // one may name the scheme. From "c:8080;https=b:443", https gets "b:443" and http gets
            // "c:8080".
            if (plain.empty())
                plain = ProxyAddress(entry);
        }
        else if (strcasecmp(entry.substr(0, equals).c_str(), _scheme.c_str()) == 0)
        {
            return ProxyAddress(entry.substr(equals + 1));
        }
    }
    return plain;
}

// libcurl's separator for hosts that go without the proxy; "<local>" has no equal and goes.
std::string NoProxyList(const std::string& _bypass)
{
    std::string list;
    size_t start = 0;
    while (start <= _bypass.size())
    {
        size_t end = _bypass.find_first_of("; ", start);
        if (end == std::string::npos)
            end = _bypass.size();
        const std::string entry = _bypass.substr(start, end - start);
        start = end + 1;
        if (entry.empty() || entry == "<local>")
            continue;
        list += (list.empty() ? "" : ",") + entry;
    }
    return list;
}

// Runs a callback's work; an exception never crosses libcurl: it fails the transfer instead.
template <typename Work>
size_t Guarded(CRequest& _request, Work _work) noexcept
{
    try
    {
        return _work();
    }
    catch (...)
    {
        // A count other than the one offered makes libcurl end the transfer with a write error;
        // the flag lets Drive report the true cause.
        _request.OutOfMemory = true;
        return 0;
    }
}

// Gathers header lines into Header until the blank line that ends them. Because a new status line
// clears what came before, Header holds the final response and not an informational one that
// preceded it.
size_t OnHeaderLine(CRequest& request, char* _data, size_t length)
{
    const std::string line(_data, length);
    request.Arrived += length;
    // Each response (informational ones first) starts with its status line.
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        request.Header.clear();
        request.HeaderDone = false;
    }
    if (request.Header.size() + length > HeaderLimitBytes)
    {
        // Returning 0 ends the transfer, and the flag makes Drive report an invalid response
        // instead of a general connection error.
        request.HeaderTooLong = true;
        return 0;
    }
    request.Header += line;
    if (line == "\r\n" || line == "\n")
    {
        // In "HTTP/1.1 100 Continue" the character after the first blank is '1', so the blank line
        // does not finish the header and the wait goes on. With "HTTP/1.1 200 OK" it is '2', and
        // the header is complete.
        const size_t blank = request.Header.find(' ');
        const bool informational = blank != std::string::npos && request.Header[blank + 1] == '1';
        if (!informational)
            request.HeaderDone = true;
    }
    return length;
}

// libcurl gives the length as two factors, and the text has no terminator, so the product is
// passed along.
size_t OnHeader(char* _data, size_t _size, size_t _count, void* _request) noexcept
{
    auto& request = *static_cast<CRequest*>(_request);
    return Guarded(request, [&] { return OnHeaderLine(request, _data, _size * _count); });
}

// The limit is tested before appending, so it can be passed by one piece: with 65535 bytes unread,
// a piece of 16384 is still taken and 81919 wait. The next piece pauses the transfer. A refused
// piece is neither stored nor counted, because libcurl delivers it again later.
size_t OnBodyBytes(CRequest& request, char* _data, size_t length)
{
    // The reader falls behind: hold the transfer until it catches up, so memory stays bounded.
    if (request.Pending.size() - request.PendingStart >= PendingLimitBytes)
    {
        request.Paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Once everything has been read, the space is used again from the start. WinHttpReadData runs
    // the transfer only when nothing is unread, so the consumed part does not pile up.
    if (request.PendingStart > 0 && request.PendingStart == request.Pending.size())
    {
        request.Pending.clear();
        request.PendingStart = 0;
    }
    request.Pending.append(_data, length);
    request.Arrived += length;
    return length;
}

size_t OnBody(char* _data, size_t _size, size_t _count, void* _request) noexcept
{
    auto& request = *static_cast<CRequest*>(_request);
    return Guarded(request, [&] { return OnBodyBytes(request, _data, _size * _count); });
}

// libcurl calls this when the connection is ready and before the request goes out, which is the
// moment WinHttpSendRequest waits for.
int OnConnected(void* _request, char*, char*, int, int) noexcept
{
    static_cast<CRequest*>(_request)->Connected = true;
    return CURL_PREREQFUNC_OK;
}

size_t Available(const CRequest& _request)
{
    return _request.Pending.size() - _request.PendingStart;
}

bool Cancelled(const CRequest& _request)
{
    return _request.Wake && _request.Wake->IsSignaled();
}

// Runs the transfer until _ready holds or it ends; false with the last error set when it ended
// in failure, no byte arrived for _timeout_ms, or the wake-up event was signalled.
template <typename Ready>
bool Drive(CRequest& _request, int _timeout_ms, Ready _ready)
{
    using Clock = std::chrono::steady_clock;
    // The time-out measures silence, not the whole wait: it starts again whenever the callbacks
    // have counted new bytes.
    auto last_progress = Clock::now();
    uint64_t arrived = _request.Arrived;
    for (;;)
    {
        int running = 0;
        // Does what can be done without blocking; the callbacks run inside this call, on this
        // thread.
        if (curl_multi_perform(_request.Multi, &running) != CURLM_OK)
        {
            _request.State = CRequest::Failed;
            _request.Error = ERROR_WINHTTP_INTERNAL_ERROR;
        }
        int queued = 0;
        // The multi handle holds one easy handle, so a finished message can only be about this
        // request.
        while (CURLMsg* message = curl_multi_info_read(_request.Multi, &queued))
            if (message->msg == CURLMSG_DONE)
            {
                _request.Done = true;
                _request.Result = message->data.result;
            }
        // Asked before the end, the wake-up event and the time-outs are looked at, so a result
        // that has already arrived is not lost when the transfer finishes or the time runs out in
        // the same round.
        if (_request.State != CRequest::Failed && _ready())
            return true;
        if (_request.State != CRequest::Failed && _request.Done)
        {
            _request.State = CRequest::Failed;
            // The flags come first because a callback that stopped the transfer leaves a mere
            // write error in Result. A successful end is an error here too: the transfer finished
            // without bringing what the caller waited for.
            _request.Error = _request.OutOfMemory ? ERROR_NOT_ENOUGH_MEMORY
                           : _request.HeaderTooLong ? ERROR_WINHTTP_INVALID_SERVER_RESPONSE
                           : _request.Result == CURLE_OK ? ERROR_WINHTTP_INVALID_SERVER_RESPONSE
                           : ErrorFromCurl(_request.Result);
        }
        if (_request.State != CRequest::Failed && Cancelled(_request))
        {
            _request.State = CRequest::Failed;
            _request.Error = ERROR_WINHTTP_OPERATION_CANCELLED;
        }
        const auto now = Clock::now();
        if (_request.Arrived != arrived)
        {
            arrived = _request.Arrived;
            last_progress = now;
        }
        // With no time-out the loop still wakes once a second. With a time-out of 30000, 12000 ms
        // of silence and a deadline 5000 ms away, left is first 18000, then 5000.
        long left = 1000;
        if (_timeout_ms > 0)
            left = _timeout_ms -
                   static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last_progress).count());
        // Progress does not extend the deadline: a header trickled line by line stops there too.
        if (_request.Deadline != Clock::time_point::max())
            left = std::min<long>(left, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            _request.Deadline - now).count()));
        // At or past a limit, left is 0 or negative; a failure found earlier in the round keeps
        // its own error code.
        if (left <= 0 && _request.State != CRequest::Failed)
        {
            _request.State = CRequest::Failed;
            _request.Error = ERROR_WINHTTP_TIMEOUT;
        }
        if (_request.State == CRequest::Failed)
            return Fail(_request.Error);
        // The event's descriptor is polled together with the transfer's sockets, so a signal ends
        // the wait at once and the next round sees it as cancelled.
        curl_waitfd wake{};
        int wake_count = 0;
        if (_request.Wake)
        {
            wake.fd = _request.Wake->Handle();
            wake.events = CURL_WAIT_POLLIN;
            wake_count = 1;
        }
        // Waits for at most a second even when more time is left, then checks everything again.
        curl_multi_poll(_request.Multi, wake_count ? &wake : nullptr, static_cast<unsigned int>(wake_count),
                        static_cast<int>(std::min(left, 1000L)), nullptr);
    }
}

// The IPv4 address of a host name, looked up as the socket layer does (its test resolver
// included), within the resolve time-out and the deadline, ended by the wake-up event.
bool LookUp(CRequest& _request, const std::string& _host, std::string& _address)
{
    namespace ws = platform::winsock;
    const auto lookup = ws::StartLookup(_host);
    if (!lookup)
        return Fail(ERROR_WINHTTP_NAME_NOT_RESOLVED);
    const auto started = std::chrono::steady_clock::now();
    for (;;)
    {
        const int status = ws::LookupStatus(*lookup);
        if (status > 0)
        {
            const uint32_t address = ntohl(ws::LookupAddress(*lookup));
            _address = std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
                       std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
            return true;
        }
        if (status < 0)
            return Fail(ERROR_WINHTTP_NAME_NOT_RESOLVED);
        if (Cancelled(_request))
            return Fail(ERROR_WINHTTP_OPERATION_CANCELLED);
        const auto now = std::chrono::steady_clock::now();
        // The resolve limit counts from the start of this lookup, while the deadline is a fixed
        // point in time for the whole request. Either one ends the wait.
        const bool resolve_over = _request.Limits.Resolve > 0 &&
                                  now - started >= std::chrono::milliseconds(_request.Limits.Resolve);
        if (resolve_over || now >= _request.Deadline)
            return Fail(ERROR_WINHTTP_TIMEOUT);
        // A status of 0 means the lookup is still running; the sleep is given the wake-up event so
        // that it need not last its full time.
        ws::LookupSleep(20, _request.Wake, *lookup);
    }
}

// The header lines' values of a field (the name in any case).
std::vector<std::string> FieldValues(const std::string& _header, const char* _name)
{
    std::vector<std::string> values;
    // Starting at the first line break skips the status line.
    size_t start = _header.find('\n');
    const size_t name_length = std::strlen(_name);
    while (start != std::string::npos && start + 1 < _header.size())
    {
        ++start;
        size_t end = _header.find('\n', start);
        if (end == std::string::npos)
            end = _header.size();
        const std::string line = _header.substr(start, end - start);
        // The colon must directly follow the name, so "Content-Length-Extra" is not taken for
        // "Content-Length".
        if (line.size() > name_length && line[name_length] == ':' &&
            strncasecmp(line.c_str(), _name, name_length) == 0)
        {
            // Blanks around the value and the trailing carriage return are cut, so " 42\r" gives
            // "42"; a field with nothing after the colon gives an empty string, which still counts
            // as an occurrence.
            std::string value = line.substr(name_length + 1);
            const size_t first = value.find_first_not_of(" \t");
            const size_t last = value.find_last_not_of(" \t\r");
            values.push_back(first == std::string::npos ? std::string() : value.substr(first, last - first + 1));
        }
        start = end;
    }
    return values;
}

// Shared by the calls that exist only so that EntryPoint can give an address for their names.
BOOL Unsupported()
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

}  // namespace

// Releases what CopyOut allocated. The null result means success.
void* GlobalFree(void* _memory)
{
    std::free(_memory);
    return nullptr;
}

BOOL WinHttpCrackUrl(const wchar_t*, DWORD, DWORD, void*)
{
    return Unsupported();
}

BOOL WinHttpCreateUrl(void*, DWORD, wchar_t*, DWORD*)
{
    return Unsupported();
}

BOOL WinHttpCheckPlatform()
{
    return Unsupported();
}

// Reports no proxy; the two strings are null, so the caller has nothing to release.
BOOL WinHttpGetDefaultProxyConfiguration(WINHTTP_PROXY_INFO* _info)
{
    if (!_info)
        return Fail(ERROR_INVALID_PARAMETER);
    *_info = WINHTTP_PROXY_INFO{WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr};
    return TRUE;
}

BOOL WinHttpSetDefaultProxyConfiguration(WINHTTP_PROXY_INFO*)
{
    return Unsupported();
}

// Creates the settings without any network traffic. Access types other than a named proxy are kept
// as no proxy, and a named proxy needs a non-empty list. The agent name is not used.
HINTERNET WinHttpOpen(const wchar_t*, DWORD _access_type, const wchar_t* _proxy, const wchar_t* _bypass,
                      DWORD _flags)
{
    if (_flags != 0)
    {
        SetLastError(ERROR_NOT_SUPPORTED);      // only synchronous sessions
        return nullptr;
    }
    if (!EnsureCurl())
    {
        SetLastError(ERROR_WINHTTP_INTERNAL_ERROR);
        return nullptr;
    }
    auto session = std::make_shared<CSession>();
    if (_access_type == WINHTTP_ACCESS_TYPE_NAMED_PROXY)
    {
        session->Proxy = Narrow(_proxy);
        session->Bypass = Narrow(_bypass);
        if (session->Proxy.empty())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        session->AccessType = _access_type;
    }
    return AddHandle(CHandle{Kind::Session, session, nullptr, nullptr});
}

// Removes the handle from the table at once. The object itself lives on while a running call or a
// child object still shares it, so a session or connection may be closed before the requests made
// from it.
BOOL WinHttpCloseHandle(HINTERNET _handle)
{
    std::shared_ptr<CRequest> request;          // goes after the lock, since cleaning up takes time
    std::lock_guard<std::mutex> lock(g_HandleLock);
    const auto found = g_Handles.find(_handle);
    if (found == g_Handles.end())
        return Fail(ERROR_INVALID_HANDLE);
    request = std::move(found->second.Request);
    g_Handles.erase(found);
    return TRUE;
}

// Records the target only; the connection itself is made when a request is sent. A colon is not
// among the accepted characters, so an IPv6 address or a "host:port" text is refused.
HINTERNET WinHttpConnect(HINTERNET _session, const wchar_t* _server, INTERNET_PORT _port, DWORD)
{
    CHandle session;
    if (!FindHandle(_session, Kind::Session, session))
        return nullptr;
    auto connection = std::make_shared<CConnection>();
    connection->Session = session.Session;
    connection->Host = Narrow(_server);
    connection->Port = _port;
    // A name or an IPv4 address only: anything else would change what the URL means.
    const bool host_ok = !connection->Host.empty() &&
                         connection->Host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                            "0123456789.-") == std::string::npos;
    if (!host_ok)
    {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return nullptr;
    }
    return AddHandle(CHandle{Kind::Connection, nullptr, connection, nullptr});
}

BOOL WinHttpWriteData(HINTERNET, const void*, DWORD, DWORD*)
{
    return Unsupported();
}

BOOL WinHttpQueryDataAvailable(HINTERNET, DWORD*)
{
    return Unsupported();
}

BOOL WinHttpQueryOption(HINTERNET, DWORD, void*, DWORD*)
{
    return Unsupported();
}

// Applies to a session or a single request; a connection has no limits of its own. A wait that is
// already running keeps the value it was started with.
BOOL WinHttpSetTimeouts(HINTERNET _handle, int _resolve, int _connect, int _send, int _receive)
{
    const Timeouts limits{_resolve, _connect, _send, _receive};
    std::lock_guard<std::mutex> lock(g_HandleLock);
    const auto found = g_Handles.find(_handle);
    if (found == g_Handles.end())
        return Fail(ERROR_INVALID_HANDLE);
    if (found->second.Type == Kind::Session)
        found->second.Session->Limits = limits;
    else if (found->second.Type == Kind::Request)
        found->second.Request->Limits = limits;
    else
        return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    return TRUE;
}

// Prepares the request line and copies the session's limits; nothing is sent. A missing verb
// becomes GET and a missing object "/".
HINTERNET WinHttpOpenRequest(HINTERNET _connection, const wchar_t* _verb, const wchar_t* _object,
                             const wchar_t*, const wchar_t*, const wchar_t**, DWORD _flags)
{
    CHandle connection;
    if (!FindHandle(_connection, Kind::Connection, connection))
        return nullptr;
    auto request = std::make_shared<CRequest>();
    request->Connection = connection.Connection;
    request->Verb = _verb && *_verb ? Narrow(_verb) : std::string("GET");
    request->Secure = (_flags & WINHTTP_FLAG_SECURE) != 0;
    {
        // WinHttpSetTimeouts changes the session's limits under the same lock.
        std::lock_guard<std::mutex> lock(g_HandleLock);
        request->Limits = connection.Connection->Session->Limits;
    }
    // Bytes that would end the request line or start a header never reach it raw.
    static const char Hex[] = "0123456789ABCDEF";
    for (unsigned char byte : Narrow(_object && *_object ? _object : L"/"))
    {
        // Works on the UTF-8 bytes: "/a b" becomes "/a%20b" and U+00E9 becomes "%C3%A9". A '%' is
        // left alone, so text that is already escaped is not escaped twice.
        if (byte < 0x21 || byte >= 0x7F)
        {
            request->Object += '%';
            request->Object += Hex[byte >> 4];
            request->Object += Hex[byte & 15];
        }
        else
        {
            request->Object += static_cast<char>(byte);
        }
    }
    // The object is joined straight onto the port in the URL, so without the slash "8080" and
    // "1.txt" would run together.
    if (request->Object[0] != '/')
        request->Object.insert(0, 1, '/');
    // The verb is handed to libcurl as it stands, so blanks, line breaks and lower-case letters
    // are refused.
    if (request->Verb.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddHandle(CHandle{Kind::Request, nullptr, nullptr, request});
}

BOOL WinHttpAddRequestHeaders(HINTERNET, const wchar_t*, DWORD, DWORD)
{
    return Unsupported();
}

// Configures the transfer, looks the host up for a direct connection, and runs until the
// connection is made. It does not wait for an answer; that is left to WinHttpReceiveResponse. The
// request must be freshly opened.
BOOL WinHttpSendRequest(HINTERNET _request, const wchar_t* _headers, DWORD _headers_length, void* _optional,
                        DWORD _optional_length, DWORD _total_length, DWORD_PTR)
{
    CHandle handle;
    if (!FindHandle(_request, Kind::Request, handle))
        return FALSE;
    CRequest& request = *handle.Request;
    if (request.State != CRequest::Opened)
        return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    // The whole body has to come with this call, since WinHttpWriteData is not supported; a total
    // length above the given length would promise bytes that cannot follow. Extra headers are
    // refused rather than dropped.
    if ((_headers && _headers_length != 0) || _total_length != _optional_length || (!_optional && _optional_length))
        return Fail(ERROR_NOT_SUPPORTED);

    const CConnection& connection = *request.Connection;
    const CSession& session = *connection.Session;
    const std::string scheme = request.Secure ? "https" : "http";
    const std::string url = scheme + "://" + connection.Host + ":" + std::to_string(connection.Port) + request.Object;

    request.Easy = curl_easy_init();
    request.Multi = curl_multi_init();
    if (!request.Easy || !request.Multi)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    CURL* easy = request.Easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A redirect is returned to the caller as an ordinary response.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Read at sending, so a file named after the request was opened still counts. It takes the
    // place of libcurl's default certificate file.
    const std::string trusted = TrustedFile();
    if (!trusted.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());
    // Only the session's proxy: "" keeps libcurl from taking one from the environment.
    const std::string proxy =
        session.AccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? ProxyFor(session.Proxy, scheme) : std::string();
    // The proxy itself is spoken to over plain HTTP, for https targets too; their encrypted
    // traffic passes through a tunnel.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.empty() ? "" : ("http://" + proxy).c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, NoProxyList(session.Bypass).c_str());
    // A direct connection takes its address from the socket layer's lookup, which the wake-up
    // event and the deadline end; through a proxy, libcurl finds the proxy itself.
    if (proxy.empty())
    {
        std::string address;
        if (!LookUp(request, connection.Host, address))
            return FALSE;
        request.Resolved = curl_slist_append(
            nullptr, (connection.Host + ":" + std::to_string(connection.Port) + ":" + address).c_str());
        curl_easy_setopt(easy, CURLOPT_RESOLVE, request.Resolved);
    }
    // Otherwise the proxy's answer to the tunnel request would reach OnHeader and pass for the
    // server's response.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // A connect limit of 5000 and a resolve limit of 2000 give 7000. Without a connect limit, or
    // with a negative resolve limit, the value is 0, for which libcurl uses its built-in default.
    const long resolve_and_connect = request.Limits.Connect > 0 && request.Limits.Resolve >= 0
                                   ? static_cast<long>(request.Limits.Connect) + std::max(request.Limits.Resolve, 0)
                                   : 0L;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, resolve_and_connect);
    // No "Expect: 100-continue" wait before a body.
    request.Headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.Headers);
    if (request.Verb == "GET" && _optional_length == 0)
    {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    else
    {
        // libcurl reads the body from this memory without copying it, so it has to live in the
        // request and not in the caller's buffer. The size is set explicitly, so zero bytes in the
        // body are sent as well.
        request.Body.assign(static_cast<const char*>(_optional), _optional_length);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.Body.data());
        // The body options select POST; this replaces the word in the request line. A GET with a
        // body takes this way too.
        if (request.Verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.Verb.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &request);
    if (curl_multi_add_handle(request.Multi, easy) != CURLM_OK)
        return Fail(ERROR_WINHTTP_INTERNAL_ERROR);
    // Set before Drive runs, because Drive may change the state to Failed and that must not be
    // overwritten.
    request.State = CRequest::Sent;
    // The connection is made here, within the connect time-out (and the proxy's lookup), so that
    // one that cannot be made, or is never answered, fails this call.
    const int connect_wait = proxy.empty() ? request.Limits.Connect : static_cast<int>(resolve_and_connect);
    // No response bytes arrive before the connection is made, so here Drive's silence limit acts
    // as a limit on the whole wait. For a direct connection the lookup has already used its own
    // time.
    return Drive(request, connect_wait, [&] { return request.Connected; }) ? TRUE : FALSE;
}

BOOL WinHttpSetCredentials(HINTERNET, DWORD, DWORD, const wchar_t*, const wchar_t*, void*)
{
    return Unsupported();
}

BOOL WinHttpQueryAuthSchemes(HINTERNET, DWORD*, DWORD*, DWORD*)
{
    return Unsupported();
}

// Waits for the final header. Body bytes that come in along with it stay in Pending for
// WinHttpReadData.
BOOL WinHttpReceiveResponse(HINTERNET _request, void*)
{
    CHandle handle;
    if (!FindHandle(_request, Kind::Request, handle))
        return FALSE;
    CRequest& request = *handle.Request;
    if (request.State == CRequest::Failed)
        return Fail(request.Error);
    if (request.State != CRequest::Sent)
        return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    // On failure Drive has already stored the state and set the last error.
    if (!Drive(request, request.Limits.Receive, [&] { return request.HeaderDone; }))
        return FALSE;
    request.State = CRequest::Received;
    return TRUE;
}

// Answers from the stored header without touching the network. The low 16 bits of the level choose
// the field and a flag asks for a number; the status code and the raw header exist once, so an
// index above 0 finds nothing for them.
BOOL WinHttpQueryHeaders(HINTERNET _request, DWORD _info_level, const wchar_t*, void* _buffer,
                         DWORD* _buffer_length, DWORD* _index)
{
    CHandle handle;
    if (!FindHandle(_request, Kind::Request, handle))
        return FALSE;
    const CRequest& request = *handle.Request;
    if (!_buffer_length)
        return Fail(ERROR_INVALID_PARAMETER);
    if (request.State != CRequest::Received)
        return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);

    const bool number = (_info_level & WINHTTP_QUERY_FLAG_NUMBER) != 0;
    const DWORD info = _info_level & 0xFFFF;
    const DWORD occurrence = _index ? *_index : 0;
    std::string value;
    if (info == WINHTTP_QUERY_CONTENT_LENGTH || info == WINHTTP_QUERY_CONTENT_ENCODING)
    {
        std::vector<std::string> values =
            FieldValues(request.Header, info == WINHTTP_QUERY_CONTENT_LENGTH ? "Content-Length" : "Content-Encoding");
        // A transfer coding overrides the length (RFC 7230, 3.3.3): the body is not that long.
        if (info == WINHTTP_QUERY_CONTENT_LENGTH && !FieldValues(request.Header, "Transfer-Encoding").empty())
            values.clear();
        if (occurrence >= values.size())
            return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
        value = values[occurrence];
    }
    else if (info == WINHTTP_QUERY_STATUS_CODE || info == WINHTTP_QUERY_RAW_HEADERS_CRLF)
    {
        if (occurrence > 0)
            return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
        if (info == WINHTTP_QUERY_RAW_HEADERS_CRLF)
        {
            value = request.Header;
        }
        else
        {
            const size_t blank = request.Header.find(' ');
            if (blank == std::string::npos)
                return Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            // From "HTTP/1.1 404 Not Found" this takes "404".
            value = request.Header.substr(blank + 1, 3);
        }
    }
    else
    {
        return Fail(ERROR_NOT_SUPPORTED);
    }

    if (number)
    {
        char* end = nullptr;
        const unsigned long parsed = std::strtoul(value.c_str(), &end, 10);
        // The whole text must be a number that fits in 32 bits: a length of 4294967296 fails here
        // and has to be asked for as text.
        if (value.empty() || *end != '\0' || parsed > 0xFFFFFFFFul)
            return Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        if (!_buffer || *_buffer_length < sizeof(DWORD))
        {
            *_buffer_length = sizeof(DWORD);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        const DWORD result = static_cast<DWORD>(parsed);
        std::memcpy(_buffer, &result, sizeof(result));
        *_buffer_length = sizeof(DWORD);
    }
    else
    {
        const std::wstring text(value.begin(), value.end());
        // Lengths are in bytes. With 4-byte wide characters "42" needs 12, which is reported when
        // the buffer is too small; after success the length is 8, without the terminator.
        const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        if (!_buffer || *_buffer_length < needed)
        {
            *_buffer_length = needed;
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(_buffer, text.c_str(), needed);
        *_buffer_length = needed - sizeof(wchar_t);
    }
    // Moves on only after success, so a caller can repeat the call to walk through a repeated
    // field, and retry the same one with a larger buffer.
    if (_index)
        ++*_index;
    return TRUE;
}

// The session handle is still checked, so a bad one gives its own error rather than the failed
// detection.
BOOL WinHttpGetProxyForUrl(HINTERNET _session, const wchar_t*, WINHTTP_AUTOPROXY_OPTIONS*, WINHTTP_PROXY_INFO*)
{
    CHandle session;
    if (!FindHandle(_session, Kind::Session, session))
        return FALSE;
    return Fail(ERROR_WINHTTP_AUTODETECTION_FAILED);
}

// Builds the proxy list from the environment in the form that ProxyFor reads, such as
// "http=a:3128;https=b:3128". With no variable set it succeeds with null strings. The caller
// releases the list with GlobalFree.
BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* _config)
{
    if (!_config)
        return Fail(ERROR_INVALID_PARAMETER);
    *_config = WINHTTP_CURRENT_USER_IE_PROXY_CONFIG{FALSE, nullptr, nullptr, nullptr};
    std::string list;
    for (const char* scheme : {"http", "https"})
    {
        const char* value = std::getenv((std::string(scheme) + "_proxy").c_str());
        // The lower-case name wins; the upper-case one is tried when it is unset or empty.
        if (!value || !*value)
        {
            std::string upper = scheme;
            for (char& c : upper)
                c = static_cast<char>(c - 'a' + 'A');
            value = std::getenv((upper + "_PROXY").c_str());
        }
        const std::string address = value ? ProxyAddress(value) : std::string();
        if (!address.empty())
            list += (list.empty() ? "" : ";") + std::string(scheme) + "=" + address;
    }
    if (!list.empty())
        _config->lpszProxy = CopyOut(platform::FromUtf8(list));
    return TRUE;
}

// Gives what is already buffered, or waits until something arrives, so it may return fewer bytes
// than asked. TRUE with a count of 0 for a non-zero request means the end of the body.
BOOL WinHttpReadData(HINTERNET _request, void* _buffer, DWORD _to_read, DWORD* _read)
{
    CHandle handle;
    if (!FindHandle(_request, Kind::Request, handle))
        return FALSE;
    CRequest& request = *handle.Request;
    if (!_read || (!_buffer && _to_read))
        return Fail(ERROR_INVALID_PARAMETER);
    *_read = 0;
    if (request.State == CRequest::Failed)
        return Fail(request.Error);
    if (request.State != CRequest::Received)
        return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    if (_to_read == 0)
        return TRUE;
    if (Available(request) == 0)
    {
        if (request.Paused)
        {
            // Cleared before resuming, because libcurl may deliver the held data inside that very
            // call, and OnBodyBytes may pause the transfer again.
            request.Paused = false;
            curl_easy_pause(request.Easy, CURLPAUSE_CONT);
        }
        // After a successful end with nothing left there is nothing to wait for, and the copy
        // below yields 0. A failed end goes through Drive, which turns the result into an error.
        if (!request.Done || request.Result != CURLE_OK)
        {
            // The end of the body (a successful end) is also what this waits for.
            const bool ended = Drive(request, request.Limits.Receive, [&] {
                return Available(request) > 0 || (request.Done && request.Result == CURLE_OK);
            });
            // If bytes came in before the failure, they are handed out now and the next call
            // reports the stored error.
            if (!ended && Available(request) == 0)
                return FALSE;
        }
    }
    const size_t count = std::min<size_t>(_to_read, Available(request));
    std::memcpy(_buffer, request.Pending.data() + request.PendingStart, count);
    // Only the index moves; OnBodyBytes clears the buffer once all of it has been read.
    request.PendingStart += count;
    *_read = static_cast<DWORD>(count);
    return TRUE;
}

namespace platform::winhttp {

// The name is compared without regard to case. The variable hides the library only when it is
// exactly "1"; other values leave it present.
void* ModuleHandle(const wchar_t* _name)
{
    if (!_name || strcasecmp(ToUtf8(_name).c_str(), "winhttp.dll") != 0)
        return nullptr;
    const char* absent = std::getenv("OXEL_NO_WINHTTP");
    if (absent && std::strcmp(absent, "1") == 0)
        return nullptr;
    return &g_ModuleAnchor;
}

// Tells this library's handle from the program's own, which GetModuleHandleW takes from a
// different anchor.
bool IsModule(const void* _module)
{
    return _module == &g_ModuleAnchor;
}

// Looks a function up by its exact name, case included; null for names not in the table. Functions
// that merely report "not supported" are listed too, so callers that need the full set still find
// it.
void* EntryPoint(const char* _name)
{
    struct Entry
    {
        const char* Name;
        void* Address;
    };
// Takes the text and the address from the same word, so a name cannot be paired with another
// function.
#define OXEL_WINHTTP_ENTRY(name) {#name, reinterpret_cast<void*>(&name)}
    static const Entry Entries[] = {
        OXEL_WINHTTP_ENTRY(WinHttpCrackUrl),
        OXEL_WINHTTP_ENTRY(WinHttpCreateUrl),
        OXEL_WINHTTP_ENTRY(WinHttpCheckPlatform),
        OXEL_WINHTTP_ENTRY(WinHttpGetDefaultProxyConfiguration),
        OXEL_WINHTTP_ENTRY(WinHttpSetDefaultProxyConfiguration),
        OXEL_WINHTTP_ENTRY(WinHttpOpen),
        OXEL_WINHTTP_ENTRY(WinHttpCloseHandle),
        OXEL_WINHTTP_ENTRY(WinHttpConnect),
        OXEL_WINHTTP_ENTRY(WinHttpWriteData),
        OXEL_WINHTTP_ENTRY(WinHttpQueryDataAvailable),
        OXEL_WINHTTP_ENTRY(WinHttpQueryOption),
        OXEL_WINHTTP_ENTRY(WinHttpSetTimeouts),
        OXEL_WINHTTP_ENTRY(WinHttpOpenRequest),
        OXEL_WINHTTP_ENTRY(WinHttpAddRequestHeaders),
        OXEL_WINHTTP_ENTRY(WinHttpSendRequest),
        OXEL_WINHTTP_ENTRY(WinHttpSetCredentials),
        OXEL_WINHTTP_ENTRY(WinHttpQueryAuthSchemes),
        OXEL_WINHTTP_ENTRY(WinHttpReceiveResponse),
        OXEL_WINHTTP_ENTRY(WinHttpQueryHeaders),
        OXEL_WINHTTP_ENTRY(WinHttpGetProxyForUrl),
        OXEL_WINHTTP_ENTRY(WinHttpGetIEProxyConfigForCurrentUser),
        OXEL_WINHTTP_ENTRY(WinHttpReadData),
    };
#undef OXEL_WINHTTP_ENTRY
    if (!_name)
        return nullptr;
    for (const Entry& entry : Entries)
        if (std::strcmp(entry.Name, _name) == 0)
            return entry.Address;
    return nullptr;
}

// Applies to requests sent from now on; those already sent keep the file they were given. An empty
// name leaves libcurl's default in use.
void TrustCertificates(const std::string& _pem_file)
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    g_TrustedFile = _pem_file;
}

// Stores the pointer without taking ownership; null stops the watching. It should be set before
// sending so that the lookup and the connection can be woken too.
BOOL WatchWakeEvent(HINTERNET _request, const platform::winsock::CWakeEvent* _wake)
{
    CHandle handle;
    if (!FindHandle(_request, Kind::Request, handle))
        return FALSE;
    handle.Request->Wake = _wake;
    return TRUE;
}

// Fixes a point in time from now, not a limit per call: with 10000, the lookup, connection, header
// and body reads share ten seconds. Calling it again replaces the earlier deadline.
BOOL SetRequestDeadline(HINTERNET _request, DWORD _ms)
{
    CHandle handle;
    if (!FindHandle(_request, Kind::Request, handle))
        return FALSE;
    handle.Request->Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_ms);
    return TRUE;
}

}  // namespace platform::winhttp
