// The WinHTTP client over the library stand-in: plain http against a scripted peer on
// 127.0.0.1, https against Python's server with the test authority's certificates.
#include "framework/gui/net/WinHTTPClient.h"

#include "framework/gui/net/SocketHTTPClient.h"
#include "platform/winhttp/WinHttp.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HTTPDownload.h"
#include "tests/support/HTTPPeer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <filesystem>
#include <memory>

namespace oxel::gui {
namespace {

using test::CPeerConnection;
using test::CScriptedPeer;
using test::Pattern;
using test::ReadWhole;
using test::Response;

std::wstring Url(const char* _scheme, uint16_t _port, const std::string& _path = "/file")
{
    return std::wstring(_scheme, _scheme + strlen(_scheme)) + L"://127.0.0.1:" + std::to_wstring(_port) +
           std::wstring(_path.begin(), _path.end());
}

// Googletest builds a new fixture object for each test, so a file left by one test is not found
// through the m_Folder of the next.
class WinHTTPClient : public testing::Test
{
protected:
    test::CTempDir m_Folder;
    test::CNoProxyVariables m_NoProxy;
};

TEST_F(WinHTTPClient, ThePeerReceivesTheRequestWithItsBody)
{
    // The handler writes this string by reference, so it is declared before the peer and outlives
    // it.
    std::string request;
    CScriptedPeer peer([&](CPeerConnection& _connection) {
        std::string got = _connection.ReadUntil("\r\n\r\n");
        const size_t end = got.find("\r\n\r\n");
        // The first read may already hold part of the body. The header ends at end + 4, so with
        // end at 96 and 103 bytes read, 3 body bytes are here and 6 of the 9 are still to come.
        if (got.find("POST") == 0 && end != std::string::npos)
            got += _connection.ReadCount(9 - (got.size() - end - 4));
        request = got;
        _connection.Write(Response("200 OK", "Content-Length: 2\r\n", "ok"));
    });
    boost::intrusive_ptr<CWinHTTPClient> client(new CWinHTTPClient(L"http", false));
    const std::filesystem::path file = m_Folder.Path() / "answer.txt";
    // The form text is 8 wide characters, but é takes two bytes in UTF-8, hence the 9 bytes
    // expected below. With false as the last argument the end state can be read straight after the
    // call; the abort test passes true and has to poll.
    client->Post(Url("http", peer.Port(), "/form a\\b"), L"a=1&b=\u00e9x", file.wstring(), false);
    EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, client->GetState());
    // A find result of 0 means that the request starts with this line. The space must arrive as
    // %20 and the backslash as a slash.
    EXPECT_EQ(0u, request.find("POST /form%20a/b HTTP/1.1\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\nContent-Length: 9\r\n")) << request;
    // The escape \xA9 ends before the x because x is no hexadecimal digit, so the literal needs no
    // split here.
    EXPECT_EQ("a=1&b=\xC3\xA9x", request.substr(request.size() - 9)) << request;
    // The peer sends no interim 100 answer, so a client that announced Expect: 100-continue could
    // hold its body back while the handler waits for it.
    EXPECT_EQ(std::string::npos, request.find("Expect:")) << request;
}

TEST_F(WinHTTPClient, TheEnvironmentsProxyIsTakenOnlyWithTheProxyFlag)
{
    const std::string body = "through";
    std::string proxied_request;
    CScriptedPeer proxy([&](CPeerConnection& _connection) {
        proxied_request = _connection.ReadUntil("\r\n\r\n");
        _connection.Write(Response("200 OK", "Content-Length: 7\r\n", body));
    });
    // The two answers differ in text and length, 7 bytes against 6, so the saved file shows which
    // peer served the request.
    CScriptedPeer server([&](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        _connection.Write(Response("200 OK", "Content-Length: 6\r\n", "direct"));
    });
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.Port());
    test::CScopedVariable variable("http_proxy", address.c_str());
    // The exclusion list names the very host that is asked for. The proxied client below must use
    // the proxy all the same, so this also pins that the list does not stop it.
    test::CScopedVariable no_proxy("no_proxy", "127.0.0.1,localhost");
    const std::filesystem::path file = m_Folder.Path() / "got.txt";

    boost::intrusive_ptr<CWinHTTPClient> direct(new CWinHTTPClient(L"direct", false));
    direct->Get(Url("http", server.Port()), file.wstring(), false);
    EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, direct->GetState());
    EXPECT_EQ("direct", ReadWhole(file).value_or("<missing>"));
    EXPECT_EQ(0, proxy.Connections());

    boost::intrusive_ptr<CWinHTTPClient> proxied(new CWinHTTPClient(L"proxied", true));
    // Same address and same file as the direct request: only the flag differs, and the new answer
    // has to replace the text "direct" that is already in the file.
    proxied->Get(Url("http", server.Port()), file.wstring(), false);
    EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, proxied->GetState());
    EXPECT_EQ(body, ReadWhole(file).value_or("<missing>"));
    // A request sent to a proxy carries the absolute address in its first line, where a direct one
    // carries only the path.
    EXPECT_EQ(0u, proxied_request.find("GET http://127.0.0.1:" + std::to_string(server.Port()) + "/file HTTP/1.1"))
        << proxied_request;
    // The one connection is that of the direct client; the proxied request must not have added a
    // second.
    EXPECT_EQ(1, server.Connections());
}

TEST_F(WinHTTPClient, AbortWakesATransferThatWaitsForASlowPeer)
{
    CScriptedPeer peer([](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        // One byte of the announced 100 is sent, so progress can rise above zero while the
        // transfer cannot complete.
        _connection.Write(Response("200 OK", "Content-Length: 100\r\n", "a"));
        _connection.Stall();
    });
    boost::intrusive_ptr<CWinHTTPClient> client(new CWinHTTPClient(L"http", false));
    const std::filesystem::path file = m_Folder.Path() / "slow.txt";
    client->Get(Url("http", peer.Port()), file.wstring(), true);
    // Waiting for progress makes sure that Abort strikes while the body is being received and not
    // before the connection exists. The assertion ends the test if that point is never reached.
    ASSERT_TRUE(test::WaitUntil([&] { return client->GetProgress() > 0.0f; }));
    client->Abort();
    // Nothing is polled after Abort, so the client must already be idle and its state final when
    // the call returns.
    EXPECT_FALSE(client->IsBusy());
    EXPECT_EQ(CBaseHTTPClient::StateCancelled, client->GetState());
    EXPECT_FALSE(std::filesystem::exists(file));
    // The partial download must be gone under the target name and under the name with ".part"
    // added.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
}

TEST_F(WinHTTPClient, OtherSchemesAndPortsPastTheRangeConnectNowhere)
{
    // The largest port is 65535. If 70000 were cut to 16 bits it would become 4464 and the client
    // would try a real port, so the number has to be refused instead.
    for (const wchar_t* url : {L"ftp://127.0.0.1/file", L"http://127.0.0.1:70000/file"})
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(url)));
        boost::intrusive_ptr<CWinHTTPClient> client(new CWinHTTPClient(L"http", false));
        client->Get(url, (m_Folder.Path() / "x").wstring(), false);
        // The expected state is the connecting failure, not the transferring failure that the
        // https test sees for a refused certificate.
        EXPECT_EQ(CBaseHTTPClient::StateConnectingFailed, client->GetState());
    }
}

TEST_F(WinHTTPClient, TheFactoryMakesThisClientUnlessTheLibraryIsSwitchedOff)
{
    {
        // The cast gives null for any other client type, so the check is on the class really made.
        // The block releases this client before the variable is set.
        boost::intrusive_ptr<CBaseHTTPClient> client(CreateHTTPClient(L"made", false));
        EXPECT_NE(nullptr, dynamic_cast<CWinHTTPClient*>(client.get()));
    }
    // The variable stays set to the end of the test, so it covers both the factory call and the
    // client built by hand.
    test::CScopedVariable absent("OXEL_NO_WINHTTP", "1");
    boost::intrusive_ptr<CBaseHTTPClient> made(CreateHTTPClient(L"made", false));
    EXPECT_NE(nullptr, dynamic_cast<CSocketHTTPClient*>(made.get()));
    // Without the library every entry point is missing, so nothing can be opened.
    CScriptedPeer peer([](CPeerConnection& _connection) { _connection.ReadUntil("\r\n\r\n"); });
    // Building the class directly goes round the factory's choice, which shows how the WinHTTP
    // client itself behaves while the library is switched off.
    boost::intrusive_ptr<CWinHTTPClient> client(new CWinHTTPClient(L"http", false));
    client->Get(Url("http", peer.Port()), (m_Folder.Path() / "x").wstring(), false);
    EXPECT_EQ(CBaseHTTPClient::StateConnectingFailed, client->GetState());
    EXPECT_EQ(0, peer.Connections());
}

// Python's HTTPS server with one of the test certificates, on 127.0.0.1 at a port of its choosing.
class CHttpsPeer
{
public:
    // The child starts in the initialiser list, and the body then blocks until its first line is
    // in the log. The -u switch keeps Python from buffering its output, so that line is written at
    // once. A constructed peer with a port other than 0 has therefore announced itself.
    CHttpsPeer(const test::CTempDir& _folder, const std::string& _name)
        : m_Server("/usr/bin/python3",
                   {"-u", OXEL_TEST_SUPPORT "/https_peer.py", OXEL_TEST_SUPPORT "/certs/" + _name + ".pem",
                    OXEL_TEST_SUPPORT "/certs/" + _name + ".key", (_folder.Path() / "served").string()},
                   _folder.Path() / (_name + ".log"))
    {
        // Waiting for the line break, not just for some text, avoids reading a port number that is
        // only half written.
        const std::string banner = test::WaitForText(_folder.Path() / (_name + ".log"), "\n", test::ChildTimeoutMs);
        const size_t at = banner.find("port ");
        // The offset 5 skips "port ", and atoi stops at the first character that is no digit:
        // "port 40123" gives 40123. Without that text the port is 0, which the tests assert
        // against, printing the banner as the reason.
        m_Port = at == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(banner.c_str() + at + 5));
        m_Banner = banner;
    }
    uint16_t Port() const { return m_Port; }
    const std::string& Banner() const { return m_Banner; }

private:
    test::CChildProcess m_Server;               // Debian's own interpreter, which has the ssl module
    uint16_t m_Port = 0;
    std::string m_Banner;
};

// SetUp runs after all members are built, so m_Content is filled before it is written to the
// folder that the servers are given. TrustCertificates is a free function whose setting is not
// held by the fixture; TearDown calls it again even when an assertion has ended the test early.
class WinHTTPClientProcess : public testing::Test
{
protected:
    void SetUp() override { m_Folder.Write("served/data.txt", m_Content); }
    void TearDown() override { platform::winhttp::TrustCertificates(std::string()); }

    test::CTempDir m_Folder;
    std::string m_Content = Pattern(100000);
};

TEST_F(WinHTTPClientProcess, HttpsSucceedsOnlyWithATrustedCertificateForTheHost)
{
    CHttpsPeer peer(m_Folder, "server");
    ASSERT_NE(0, peer.Port()) << peer.Banner();
    CHttpsPeer other(m_Folder, "other");
    ASSERT_NE(0, other.Port()) << other.Banner();
    const std::filesystem::path file = m_Folder.Path() / "copy.txt";
    const std::wstring url = Url("https", peer.Port(), "/data.txt");

    // The system's authorities know nothing of the test's.
    boost::intrusive_ptr<CWinHTTPClient> client(new CWinHTTPClient(L"https", false));
    // One client object makes all three requests, so it must also be able to start again after a
    // failed transfer.
    client->Get(url, file.wstring(), false);
    EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
    EXPECT_FALSE(std::filesystem::exists(file));

    platform::winhttp::TrustCertificates(OXEL_TEST_SUPPORT "/certs/ca.pem");
    client->Get(url, file.wstring(), false);
    EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, client->GetState());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 100000-byte texts. A file
    // that cannot be read gives an empty optional, which equals no string.
    EXPECT_TRUE(ReadWhole(file) == m_Content);

    // A trusted certificate for another host is refused too.
    std::filesystem::remove(file);
    client->Get(Url("https", other.Port(), "/data.txt"), file.wstring(), false);
    EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace oxel::gui
