// The system HTTP library as the WinHTTP client calls it, over libcurl: synchronous handles for a
// session, a connection and a request, whose waits are bounded by the handle's time-outs. The
// module "winhttp.dll" counts as loaded (GetModuleHandleW finds it) and hands out its entry
// points by name through GetProcAddress; OXEL_NO_WINHTTP=1 makes it absent.
#pragma once

#include "platform/win32/Types.h"

#include <string>

namespace platform::winsock { class CWakeEvent; }

using HINTERNET = void*;
using INTERNET_PORT = WORD;

constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD WINHTTP_ACCESS_TYPE_DEFAULT_PROXY = 0;
constexpr DWORD WINHTTP_ACCESS_TYPE_NO_PROXY = 1;
constexpr DWORD WINHTTP_ACCESS_TYPE_NAMED_PROXY = 3;

constexpr DWORD WINHTTP_FLAG_SECURE = 0x00800000;   // the request goes over TLS

constexpr DWORD WINHTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD WINHTTP_QUERY_CONTENT_ENCODING = 29;
constexpr DWORD WINHTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD WINHTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD WINHTTP_QUERY_FLAG_NUMBER = 0x20000000;     // the value as a DWORD, not text

constexpr DWORD WINHTTP_AUTOPROXY_AUTO_DETECT = 0x00000001;
constexpr DWORD WINHTTP_AUTOPROXY_CONFIG_URL = 0x00000002;
constexpr DWORD WINHTTP_AUTO_DETECT_TYPE_DHCP = 0x00000001;
constexpr DWORD WINHTTP_AUTO_DETECT_TYPE_DNS_A = 0x00000002;

constexpr DWORD ERROR_WINHTTP_TIMEOUT = 12002;
constexpr DWORD ERROR_WINHTTP_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_WINHTTP_INVALID_URL = 12005;
constexpr DWORD ERROR_WINHTTP_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_WINHTTP_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_WINHTTP_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_WINHTTP_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_WINHTTP_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_WINHTTP_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_WINHTTP_CONNECTION_ERROR = 12030;
constexpr DWORD ERROR_WINHTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_WINHTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_WINHTTP_SECURE_FAILURE = 12175;
constexpr DWORD ERROR_WINHTTP_AUTODETECTION_FAILED = 12180;

// The current user's proxy settings; the strings are freed with GlobalFree.
struct WINHTTP_CURRENT_USER_IE_PROXY_CONFIG
{
    BOOL fAutoDetect;
    wchar_t* lpszAutoConfigUrl;
    wchar_t* lpszProxy;                         // "[scheme=]host:port" entries separated by ';'
    wchar_t* lpszProxyBypass;
};

struct WINHTTP_PROXY_INFO
{
    DWORD dwAccessType;
    wchar_t* lpszProxy;
    wchar_t* lpszProxyBypass;
};

struct WINHTTP_AUTOPROXY_OPTIONS
{
    DWORD dwFlags;
    DWORD dwAutoDetectFlags;
    const wchar_t* lpszAutoConfigUrl;
    void* lpvReserved;
    DWORD dwReserved;
    BOOL fAutoLogonIfChallenged;
};

// Frees a string the library handed out; null is allowed.
void* GlobalFree(void* _memory);

// The entry points. Those the client never calls (the URL helpers, writing, options,
// credentials, the platform check, setting the default proxy) fail with ERROR_NOT_SUPPORTED.
BOOL WinHttpCrackUrl(const wchar_t* _url, DWORD _length, DWORD _flags, void* _components);
BOOL WinHttpCreateUrl(void* _components, DWORD _flags, wchar_t* _url, DWORD* _length);
BOOL WinHttpCheckPlatform();
// No proxy here: its discovery belongs to the system and is not reproduced.
BOOL WinHttpGetDefaultProxyConfiguration(WINHTTP_PROXY_INFO* _info);
BOOL WinHttpSetDefaultProxyConfiguration(WINHTTP_PROXY_INFO* _info);
// Only synchronous sessions (_flags 0). A named proxy list applies by the request's scheme.
HINTERNET WinHttpOpen(const wchar_t* _agent, DWORD _access_type, const wchar_t* _proxy, const wchar_t* _bypass,
                      DWORD _flags);
BOOL WinHttpCloseHandle(HINTERNET _handle);
// Records the server; nothing connects before the request is sent.
HINTERNET WinHttpConnect(HINTERNET _session, const wchar_t* _server, INTERNET_PORT _port, DWORD _reserved);
BOOL WinHttpWriteData(HINTERNET _request, const void* _buffer, DWORD _count, DWORD* _written);
BOOL WinHttpQueryDataAvailable(HINTERNET _request, DWORD* _available);
BOOL WinHttpQueryOption(HINTERNET _handle, DWORD _option, void* _buffer, DWORD* _length);
// On a session (for the requests opened later) or a request; in ms, 0 or less for no limit.
BOOL WinHttpSetTimeouts(HINTERNET _handle, int _resolve, int _connect, int _send, int _receive);
// A null verb is "GET"; _flags may hold WINHTTP_FLAG_SECURE. Redirections are not followed.
HINTERNET WinHttpOpenRequest(HINTERNET _connection, const wchar_t* _verb, const wchar_t* _object,
                             const wchar_t* _version, const wchar_t* _referrer, const wchar_t** _accept_types,
                             DWORD _flags);
BOOL WinHttpAddRequestHeaders(HINTERNET _request, const wchar_t* _headers, DWORD _length, DWORD _modifiers);
// Starts the request with the optional body (all of it: _total must equal _optional_length) and
// returns once connected: a connection refused or not made within the connect time-out fails
// here (ERROR_WINHTTP_CANNOT_CONNECT, ERROR_WINHTTP_TIMEOUT). Extra headers are not supported.
BOOL WinHttpSendRequest(HINTERNET _request, const wchar_t* _headers, DWORD _headers_length, void* _optional,
                        DWORD _optional_length, DWORD _total_length, DWORD_PTR _context);
BOOL WinHttpSetCredentials(HINTERNET _request, DWORD _targets, DWORD _scheme, const wchar_t* _user,
                           const wchar_t* _password, void* _params);
BOOL WinHttpQueryAuthSchemes(HINTERNET _request, DWORD* _supported, DWORD* _first, DWORD* _target);
// Returns once the response's header has arrived (informational responses skipped).
BOOL WinHttpReceiveResponse(HINTERNET _request, void* _reserved);
// Content-Length, the status code and the raw header; _buffer_length in bytes. With _index the
// occurrence to read (advanced on success). ERROR_INSUFFICIENT_BUFFER tells the size needed. A
// response with a Transfer-Encoding has no Content-Length (the coding overrides it).
BOOL WinHttpQueryHeaders(HINTERNET _request, DWORD _info_level, const wchar_t* _name, void* _buffer,
                         DWORD* _buffer_length, DWORD* _index);
BOOL WinHttpGetProxyForUrl(HINTERNET _session, const wchar_t* _url, WINHTTP_AUTOPROXY_OPTIONS* _options,
                           WINHTTP_PROXY_INFO* _info);
// The manual proxy list from http_proxy / https_proxy ("http=..;https=.."); no auto-detection.
BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* _config);
// The next body bytes, at most _to_read; TRUE with 0 read at the end of the body.
BOOL WinHttpReadData(HINTERNET _request, void* _buffer, DWORD _to_read, DWORD* _read);

namespace platform::winhttp {

// The module handle of "winhttp.dll" (any case), or null for other names and with
// OXEL_NO_WINHTTP=1.
void* ModuleHandle(const wchar_t* _name);
// Whether a module handle is this library's; the entry point of that name, or null.
bool IsModule(const void* _module);
void* EntryPoint(const char* _name);

// Certificates of the authorities to trust instead of the system's (a PEM file); empty
// restores the system's. Tests trust their own authority this way.
void TrustCertificates(const std::string& _pem_file);

// An event whose signal ends the request's waits at once (ERROR_WINHTTP_OPERATION_CANCELLED);
// null for none. It must outlive the request's waits.
BOOL WatchWakeEvent(HINTERNET _request, const platform::winsock::CWakeEvent* _wake);

// A limit of _ms from now on everything the request still waits for: the name, the
// connection, the request, the response's header and its body, however steadily they trickle
// (ERROR_WINHTTP_TIMEOUT once it has passed).
BOOL SetRequestDeadline(HINTERNET _request, DWORD _ms);

}  // namespace platform::winhttp
