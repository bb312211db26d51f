// The HTTP library stand-in: its module and entry points, its handles, and requests against a
// scripted peer on 127.0.0.1.
#include "platform/winhttp/WinHttp.h"

#include "platform/win32/Error.h"
#include "platform/win32/Library.h"
#include "platform/win32/Window.h"
#include "platform/winsock/Winsock.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using oxel::test::CPeerConnection;
using oxel::test::CScriptedPeer;

// Checks the HTTP library through the calls a client makes: finding the module, opening handles,
// sending a request and reading the answer. Handles build on each other, session, then connection,
// then request, and CRequest keeps the three together for the request tests. Those run against a
// scripted peer on another thread or a port nobody listens on. Failures come back as FALSE or null
// with the reason in GetLastError, which has to be read before another call replaces it. These
// names are what the module must offer to GetProcAddress.
const char* const EntryNames[] = {
    "WinHttpCrackUrl", "WinHttpCreateUrl", "WinHttpCheckPlatform", "WinHttpGetDefaultProxyConfiguration",
    "WinHttpSetDefaultProxyConfiguration", "WinHttpOpen", "WinHttpCloseHandle", "WinHttpConnect", "WinHttpWriteData",
    "WinHttpQueryDataAvailable", "WinHttpQueryOption", "WinHttpSetTimeouts", "WinHttpOpenRequest",
    "WinHttpAddRequestHeaders", "WinHttpSendRequest", "WinHttpSetCredentials", "WinHttpQueryAuthSchemes",
    "WinHttpReceiveResponse", "WinHttpQueryHeaders", "WinHttpGetProxyForUrl",
    "WinHttpGetIEProxyConfigForCurrentUser", "WinHttpReadData",
};

TEST(WinHttpModule, IsLoadedWithItsEntryPointsUnlessSwitchedOff)
{
    // Spelled differently from the winhttp.dll below, since module names are looked up without
    // regard to case.
    auto* module = static_cast<HMODULE>(GetModuleHandleW(L"WinHttp.DLL"));
    ASSERT_NE(nullptr, module);
    for (const char* name : EntryNames)
        EXPECT_NE(nullptr, GetProcAddress(module, name)) << name;
    // A real WinHTTP function that the module does not offer, so a caller has to cope with null
    // here.
    EXPECT_EQ(nullptr, GetProcAddress(module, "WinHttpSetOption"));
    EXPECT_EQ(nullptr, GetModuleHandleW(L"wininet.dll"));
    EXPECT_EQ(FALSE, FreeLibrary(module));

    // The variable is looked at on every lookup, not once at the start: the module found above is
    // no longer found.
    oxel::test::CScopedVariable absent("OXEL_NO_WINHTTP", "1");
    EXPECT_EQ(nullptr, GetModuleHandleW(L"winhttp.dll"));
}

TEST(WinHttpModule, WhatTheClientNeverCallsFails)
{
    DWORD number = 0;
    // The calls run while the list is built, in the order written, so the error checked at the end
    // is the one left after the last of them. It does not show which error each single call set.
    const std::vector<std::pair<const char*, BOOL>> calls = {
        {"CrackUrl", WinHttpCrackUrl(L"http://h/", 0, 0, nullptr)},
        {"CreateUrl", WinHttpCreateUrl(nullptr, 0, nullptr, &number)},
        {"CheckPlatform", WinHttpCheckPlatform()},
        {"SetDefaultProxyConfiguration", WinHttpSetDefaultProxyConfiguration(nullptr)},
        {"WriteData", WinHttpWriteData(nullptr, "x", 1, &number)},
        {"QueryDataAvailable", WinHttpQueryDataAvailable(nullptr, &number)},
        {"QueryOption", WinHttpQueryOption(nullptr, 0, nullptr, &number)},
        {"AddRequestHeaders", WinHttpAddRequestHeaders(nullptr, L"X: 1", 4, 0)},
        {"SetCredentials", WinHttpSetCredentials(nullptr, 0, 0, L"u", L"p", nullptr)},
        {"QueryAuthSchemes", WinHttpQueryAuthSchemes(nullptr, &number, &number, &number)},
    };
    for (const auto& [name, result] : calls)
        EXPECT_EQ(FALSE, result) << name;
    EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
}

TEST(WinHttpModule, HandlesAreCheckedForTheirKind)
{
    // A made-up value has to be refused as an unknown handle, not followed as a pointer.
    EXPECT_EQ(FALSE, WinHttpCloseHandle(reinterpret_cast<HINTERNET>(0x12345)));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    HINTERNET session = WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, session);
    // A session where a connection belongs is a valid handle of the wrong kind, which has an error
    // of its own.
    EXPECT_EQ(nullptr, WinHttpOpenRequest(session, L"GET", L"/", nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE, GetLastError());
    // A host that would change what the address means is refused.
    for (const wchar_t* host : {L"", L"user@host", L"host/path", L"host:80"})
    {
        EXPECT_EQ(nullptr, WinHttpConnect(session, host, 80, 0)) << testing::PrintToString(std::wstring(host));
        EXPECT_EQ(ERROR_WINHTTP_INVALID_URL, GetLastError());
    }
    HINTERNET connection = WinHttpConnect(session, L"localhost", 80, 0);
    ASSERT_NE(nullptr, connection);
    // A null verb is accepted; WinHTTP takes it as GET.
    HINTERNET request = WinHttpOpenRequest(connection, nullptr, L"/", nullptr, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, request);
    DWORD size = 0;
    // The request has not been sent, so there are no headers yet: the handle's kind is right but
    // its state is not.
    EXPECT_EQ(FALSE, WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE, nullptr, nullptr, &size, nullptr));
    EXPECT_EQ(ERROR_WINHTTP_INCORRECT_HANDLE_STATE, GetLastError());
    // Closed from the innermost outwards, as each handle was opened from the one before it.
    EXPECT_EQ(TRUE, WinHttpCloseHandle(request));
    EXPECT_EQ(TRUE, WinHttpCloseHandle(connection));
    EXPECT_EQ(TRUE, WinHttpCloseHandle(session));
    // A closed handle is unknown from then on, so closing it twice fails without doing harm.
    EXPECT_EQ(FALSE, WinHttpCloseHandle(session));
}

TEST(WinHttpModule, TheUsersProxyComesFromTheEnvironment)
{
    oxel::test::CScopedVariable http("http_proxy", "http://proxy.example:3128/");
    // Takes the lower-case variable out of the way, so that the https entry has to come from
    // HTTPS_PROXY.
    oxel::test::CScopedVariable https("https_proxy", nullptr);
    oxel::test::CScopedVariable https_upper("HTTPS_PROXY", "secure.example:8443");
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    ASSERT_EQ(TRUE, WinHttpGetIEProxyConfigForCurrentUser(&config));
    EXPECT_EQ(FALSE, config.fAutoDetect);
    EXPECT_EQ(nullptr, config.lpszAutoConfigUrl);
    ASSERT_NE(nullptr, config.lpszProxy);
    EXPECT_EQ(L"http=proxy.example:3128;https=secure.example:8443", std::wstring(config.lpszProxy));
    // The text belongs to the caller, who has to release it with GlobalFree.
    GlobalFree(config.lpszProxy);

    WINHTTP_PROXY_INFO info{};
    ASSERT_EQ(TRUE, WinHttpGetDefaultProxyConfiguration(&info));
    // The default configuration stays without a proxy although the variables are still set: only
    // the user's configuration follows them.
    EXPECT_EQ(WINHTTP_ACCESS_TYPE_NO_PROXY, info.dwAccessType);
}

// A request to the peer; the handles close with the object.
class CRequest
{
public:
    // Opens the three handles in order, each from the one before. Failures are not reported here,
    // but a failed step leaves m_Request null, which Handle() shows.
    CRequest(uint16_t _port, int _receive_timeout_ms = 10000)
    {
        m_Session = WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
        // The times are for resolving, connecting, sending and receiving, in milliseconds; only
        // the last one varies between tests.
        WinHttpSetTimeouts(m_Session, 10000, 10000, 10000, _receive_timeout_ms);
        m_Connection = WinHttpConnect(m_Session, L"127.0.0.1", _port, 0);
        m_Request = WinHttpOpenRequest(m_Connection, L"GET", L"/file", nullptr, nullptr, nullptr, 0);
    }
    ~CRequest()
    {
        WinHttpCloseHandle(m_Request);
        WinHttpCloseHandle(m_Connection);
        WinHttpCloseHandle(m_Session);
    }
    HINTERNET Handle() const { return m_Request; }

private:
    HINTERNET m_Session = nullptr;
    HINTERNET m_Connection = nullptr;
    HINTERNET m_Request = nullptr;
};

// Proves that WinHttpReceiveResponse returns once the header is in and does not wait for the body.
// The peer holds the body back until header_seen is set, which happens only after that call, so an
// implementation that waited for the whole answer would get stuck.
TEST(WinHttpRequest, TheResponseIsThereAfterItsHeaderAndTheBodyComesInSlices)
{
    // Atomic because the peer's thread reads it. It and the body are declared before the peer,
    // whose script refers to both, so they outlive it.
    std::atomic<bool> header_seen{false};
    const std::string body(1000, 'b');
    CScriptedPeer peer([&](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        _connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Length: 1000\r\n\r\n");
        // The body only once the caller has the header in hand.
        if (oxel::test::WaitUntil([&] { return header_seen.load(); }))
            _connection.Write(body);
    });
    CRequest request(peer.Port());
    ASSERT_NE(nullptr, request.Handle());
    ASSERT_EQ(TRUE, WinHttpSendRequest(request.Handle(), nullptr, 0, nullptr, 0, 0, 0));
    ASSERT_EQ(TRUE, WinHttpReceiveResponse(request.Handle(), nullptr));
    header_seen = true;

    DWORD status = 0;
    DWORD size = sizeof(status);
    ASSERT_EQ(TRUE, WinHttpQueryHeaders(request.Handle(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                        nullptr, &status, &size, nullptr));
    EXPECT_EQ(200u, status);
    // Too small a buffer tells the size needed; each occurrence is read by its index.
    DWORD index = 0;
    // Two bytes cannot hold the text. The failed call reports the size needed and must leave index
    // at 0, or the loop below would miss the first occurrence.
    size = 2;
    wchar_t text[16];
    EXPECT_EQ(FALSE, WinHttpQueryHeaders(request.Handle(), WINHTTP_QUERY_CONTENT_LENGTH, nullptr, text, &size, &index));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // Four digits and the terminator. The size is in bytes: with a four-byte wchar_t it is 20.
    EXPECT_EQ(5 * sizeof(wchar_t), size);
    for (int occurrence = 0; occurrence < 2; ++occurrence)
    {
        size = sizeof(text);
        ASSERT_EQ(TRUE,
                  WinHttpQueryHeaders(request.Handle(), WINHTTP_QUERY_CONTENT_LENGTH, nullptr, text, &size, &index));
        // On success the size leaves out the terminator, so dividing it by the character size
        // gives just the four digits.
        EXPECT_EQ(L"1000", std::wstring(text, size / sizeof(wchar_t)));
    }
    // Each successful read moved the index on by one, 0 to 1 to 2, and the next call finds no
    // third header.
    EXPECT_EQ(2u, index);
    size = sizeof(text);
    EXPECT_EQ(FALSE, WinHttpQueryHeaders(request.Handle(), WINHTTP_QUERY_CONTENT_LENGTH, nullptr, text, &size, &index));
    EXPECT_EQ(ERROR_WINHTTP_HEADER_NOT_FOUND, GetLastError());

    std::string got;
    for (;;)
    {
        // Smaller than the body, so 1000 bytes take at least four reads: three of 255 and one of
        // 235. Reads may also return less.
        char slice[255];
        DWORD read = 0;
        ASSERT_EQ(TRUE, WinHttpReadData(request.Handle(), slice, sizeof(slice), &read));
        ASSERT_LE(read, sizeof(slice));
        // Success with 0 bytes marks the end of the body; a failure would have returned FALSE.
        if (read == 0)
            break;
        got.append(slice, read);
    }
    EXPECT_EQ(body, got);
}

// Covers the two ways a wait for a silent peer ends. The first request has 100 ms to receive and
// times out. The second has 10 seconds, so its early end and its different error come from the
// wake event.
TEST(WinHttpRequest, ASilentPeerRunsOutTheReceiveTimeOutAndTheWakeEventEndsAWait)
{
    CScriptedPeer peer([](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        _connection.Stall();
    });
    {
        CRequest request(peer.Port(), 100);
        ASSERT_EQ(TRUE, WinHttpSendRequest(request.Handle(), nullptr, 0, nullptr, 0, 0, 0));
        EXPECT_EQ(FALSE, WinHttpReceiveResponse(request.Handle(), nullptr));
        EXPECT_EQ(ERROR_WINHTTP_TIMEOUT, GetLastError());
    }
    platform::winsock::CWakeEvent wake;
    // Signalled before the request starts, so the signal has to be kept until something waits on
    // it. The event is declared before the request and so outlives it.
    wake.Signal();
    CRequest request(peer.Port());
    ASSERT_EQ(TRUE, platform::winhttp::WatchWakeEvent(request.Handle(), &wake));
    // The request connects while it is sent, so the wake can end it there or in the wait for the answer.
    if (WinHttpSendRequest(request.Handle(), nullptr, 0, nullptr, 0, 0, 0))
    {
        EXPECT_EQ(FALSE, WinHttpReceiveResponse(request.Handle(), nullptr));
    }
    // Holds for both paths: either the send failed with this error or the receive did.
    EXPECT_EQ(ERROR_WINHTTP_OPERATION_CANCELLED, GetLastError());
    // Once failed, the request stays failed.
    char slice[16];
    DWORD read = 0;
    EXPECT_EQ(FALSE, WinHttpReadData(request.Handle(), slice, sizeof(slice), &read));
}

TEST(WinHttpRequest, NothingListeningFailsTheResponse)
{
    // A port held without listening: connections to it are refused.
    const int held = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(0, bind(held, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    // Binding to port 0 lets the system choose a free port, and getsockname tells which one it
    // was.
    ASSERT_EQ(0, getsockname(held, reinterpret_cast<sockaddr*>(&address), &length));
    CRequest request(ntohs(address.sin_port));
    // The result is left unchecked because the refusal may show up here already; the receive has
    // to fail with the connection error either way.
    WinHttpSendRequest(request.Handle(), nullptr, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(FALSE, WinHttpReceiveResponse(request.Handle(), nullptr));
    EXPECT_EQ(ERROR_WINHTTP_CANNOT_CONNECT, GetLastError());
    // Held until now, so that no other program could take the port and start listening on it
    // during the test.
    close(held);
}

}  // namespace
