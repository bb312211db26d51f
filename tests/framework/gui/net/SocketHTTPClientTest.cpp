// The socket HTTP client against a scripted peer on 127.0.0.1.
#include "framework/gui/net/SocketHTTPClient.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HTTPDownload.h"
#include "tests/support/HTTPPeer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/NetSeams.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <filesystem>

namespace oxel::gui {
namespace {

using test::CPeerConnection;
using test::CScriptedPeer;
using test::Download;
using test::ReadWhole;
using test::Response;

// Builds an address on the scripted peer. The path is widened character by character, which is
// right for ASCII only.
std::wstring Url(uint16_t _port, const std::string& _path = "/file")
{
    return L"http://127.0.0.1:" + std::to_wstring(_port) + std::wstring(_path.begin(), _path.end());
}

// Gives each test a resolver that stays on this machine and a folder of its own. The tests script
// one reply, run a transfer and then look at three things: the client's state, the target file and
// the .part file beside it. The last must be gone after a failure.
class SocketHTTPClient : public testing::Test
{
protected:
    test::CLoopbackResolver m_Resolver;
    test::CTempDir m_Folder;
};

// A body that ends early must not cost the user the copy already on disk.
TEST_F(SocketHTTPClient, AFailedDownloadLeavesTheOldFileAsItWas)
{
    CScriptedPeer peer([](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        // Promises 100 bytes, sends 15 and returns, which ends the connection in the middle of the
        // body.
        _connection.Write(Response("200 OK", "Content-Length: 100\r\n", "only part of it"));
    });
    const std::filesystem::path file = m_Folder.Write("kept.txt", "the old file");
    boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
    // True says only that the transfer came to an end, not that it succeeded; the state tells the
    // outcome.
    ASSERT_TRUE(Download(*client, Url(peer.Port()), file));
    EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
    EXPECT_EQ("the old file", ReadWhole(file).value_or("<missing>"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
}

// A peer must not be able to fill memory or disk: the header has a limit of its own, and the
// body's limit applies to announced lengths as well as to unpacked bytes.
TEST_F(SocketHTTPClient, LimitsStopEndlessHeadersAndBodiesThatInflateBeyondTheCap)
{
    struct Case { const char* Label; std::string Reply; uint64_t Limit; };
    const std::string zeros(8 << 20, '\0');
    // 8 MiB of zeros pack into a small body, so its Content-Length passes the limit and only
    // counting the unpacked bytes can stop it.
    const std::string bomb = test::Compress(zeros, true);
    std::string endless_header = "HTTP/1.1 200 OK\r\n";
    // Filler lines up to 1 MiB, without the empty line that would end the header.
    while (endless_header.size() < (1 << 20))
        endless_header += "X-Filler: " + std::string(100, 'x') + "\r\n";
    // The last two cases announce too much and send next to nothing: 2000000 bytes against
    // 1048576, and a chunk of hexadecimal 200000, which is 2097152. The first keeps the default
    // body limit, as its body never starts.
    const Case cases[] = {
        {"a 1 MB header without end", endless_header, CSocketHTTPClient::DefaultBodyLimitBytes},
        {"8 MiB from a small gzip body, 1 MiB allowed",
         Response("200 OK", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n", bomb),
         1 << 20},
        {"a length over the cap", Response("200 OK", "Content-Length: 2000000\r\n", "x"), 1 << 20},
        {"chunks over the cap", Response("200 OK", "Transfer-Encoding: chunked\r\n", "200000\r\n"), 1 << 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        // The peer keeps the connection open after its reply, so the failure can't come from a
        // peer that hangs up.
        CScriptedPeer peer([&](CPeerConnection& _connection) {
            _connection.ReadUntil("\r\n\r\n");
            _connection.Write(c.Reply);
            _connection.WaitClosed();
        });
        const std::filesystem::path file = m_Folder.Path() / "capped.bin";
        boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
        client->SetBodyLimit(c.Limit);
        ASSERT_TRUE(Download(*client, Url(peer.Port()), file));
        EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    }
}

// The reply is complete and correct, so the only thing that can fail is writing the file into a
// folder that does not exist.
TEST_F(SocketHTTPClient, AMissingFolderFailsTheTransfer)
{
    CScriptedPeer peer([](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        _connection.Write(Response("200 OK", "Content-Length: 2\r\n", "ok"));
    });
    boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
    ASSERT_TRUE(Download(*client, Url(peer.Port()), m_Folder.Path() / "missing" / "file.txt"));
    EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
}

TEST_F(SocketHTTPClient, OnlyPlainHttpAddressesAreRequested)
{
    CScriptedPeer peer([](CPeerConnection& _connection) { _connection.WaitClosed(); });
    const std::string port = std::to_string(peer.Port());
    // Two schemes that the client does not speak, aimed at the live peer so that an attempt would
    // be counted, and a port above the highest one, 65535.
    const std::wstring urls[] = {
        L"https://127.0.0.1:" + std::wstring(port.begin(), port.end()) + L"/secret",
        L"ftp://127.0.0.1:" + std::wstring(port.begin(), port.end()) + L"/file",
        L"http://127.0.0.1:70000/file",
    };
    for (const std::wstring& url : urls)
    {
        SCOPED_TRACE(testing::Message() << url.size());
        test::CLogRecorder log;
        boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
        // With false as its last argument Get returns when the request is over, so the state can
        // be read without a wait.
        client->Get(url, (m_Folder.Path() / "never.txt").wstring(), false);
        EXPECT_EQ(CBaseHTTPClient::StateConnectingFailed, client->GetState());
        EXPECT_TRUE(log.Sync());
        bool logged = false;
        // Only the start of the record is compared.
        for (const auto& record : log.Records())
            logged = logged || record.Text.find(L"CSocketHTTPClient: cannot request") == 0;
        EXPECT_TRUE(logged);
    }
    EXPECT_EQ(0, peer.Connections());
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "never.txt"));
}

// Fixes the exact bytes of both requests, header order included. Any change to what the client
// sends has to be made here too.
TEST_F(SocketHTTPClient, ThePeerReceivesTheRequestsByteForByte)
{
    std::string request;
    CScriptedPeer peer([&](CPeerConnection& _connection) {
        request = _connection.ReadUntil("\r\n\r\n");
        // The 16 below is the length of this header's name with its colon and blank. A GET has no
        // such header and so no body to read; for a POST the body is added, so that request holds
        // the whole message.
        const size_t length_at = request.find("Content-Length: ");
        if (length_at != std::string::npos)
            request += _connection.ReadCount(std::stoul(request.substr(length_at + 16)));
        _connection.Write(Response("200 OK", "Content-Length: 2\r\n", "ok"));
    });
    const std::string port = std::to_string(peer.Port());
    const std::string accept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                               "application/vnd.ms-excel, application/msword, application/vnd.ms-powerpoint, */*\r\n"
                               "Accept-Language: en-us\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/4.0\r\n";
    const std::filesystem::path file = m_Folder.Path() / "answer.txt";
    {
        boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
        // The address holds a backslash, blanks and a CR LF. They go out as a slash, %20 and
        // %0D%0A, so the text after the line break stays in the request line and does not become a
        // header.
        client->Get(L"http://127.0.0.1:" + std::wstring(port.begin(), port.end()) + L"/dir\\a b?q=1\r\nX: y", file.wstring(),
                    false);
        EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, client->GetState());
        EXPECT_EQ("GET HTTP://127.0.0.1:" + port + "/dir/a%20b?q=1%0D%0AX:%20y HTTP/1.1\r\n" + accept +
                      "Host: 127.0.0.1\r\nConnection: close\r\n\r\n",
                  request);
    }
    {
        boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
        // Given without scheme or path, the address is completed with both. The form text has 19
        // characters but 20 bytes, because the u with its dots takes two in UTF-8, and
        // Content-Length has to count bytes.
        client->Post(std::wstring(port.begin(), port.end()).insert(0, L"127.0.0.1:"), L"name=J\u00fcrgen&score=7",
                     file.wstring(), false);
        EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, client->GetState());
        EXPECT_EQ("POST HTTP://127.0.0.1:" + port + "/ HTTP/1.1\r\n" + accept +
                      "Content-Length: 20\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\n\r\nname=J\xc3\xbcrgen&score=7",
                  request);
    }
    // One lookup for each request, by the host alone, without its port.
    EXPECT_EQ(std::vector<std::string>({"127.0.0.1", "127.0.0.1"}), m_Resolver.Names());
}

// Abort has to interrupt a wait on the network, not merely set a flag that is read when the wait
// is over.
TEST_F(SocketHTTPClient, AbortWakesATransferThatWaitsForASlowPeer)
{
    // Written on the peer's side and read by the test only after Finished reports the handler's
    // end.
    bool closed = false;
    CScriptedPeer peer([&](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        // One byte of the status line makes the client wait for the rest.
        _connection.Write("H");
        // Without the wake-up the client would sit in its 10 s wait; the peer gives it 5.
        closed = _connection.WaitClosed(5000);
    });
    boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
    // With true Get returns at once and the transfer goes on in the background, which the call to
    // Abort needs.
    client->Get(Url(peer.Port()), (m_Folder.Path() / "slow.txt").wstring(), true);
    ASSERT_TRUE(test::WaitUntil([&] { return client->GetState() == CBaseHTTPClient::StateTransferring; }));
    client->Abort();
    // Checked without a wait: when Abort returns, the transfer has ended.
    EXPECT_FALSE(client->IsBusy());
    EXPECT_EQ(CBaseHTTPClient::StateCancelled, client->GetState());
    ASSERT_TRUE(test::WaitUntil([&] { return peer.Finished() == 1; }));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "slow.txt.part"));
}

}  // namespace
}  // namespace oxel::gui

namespace oxel::gui {
namespace {

// One good run against a real server: Python's own, on 127.0.0.1 at a port of its choosing.
TEST(SocketHTTPClientProcess, DownloadsAFileFromPythonsServer)
{
    test::CLoopbackResolver resolver;
    test::CTempDir folder;
    // About 209 KB, so the body does not fit into a single small read.
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += "line " + std::to_string(i) + "\n";
    // The folder must exist before the server starts on it. The log lies outside, so it is not
    // among the served files.
    std::filesystem::create_directories(folder.Path() / "served");
    const std::filesystem::path output = folder.Path() / "server.log";
    // Debian's own interpreter: another one earlier on the path may lack the standard modules.
    test::CChildProcess server("/usr/bin/python3",
                               {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                                (folder.Path() / "served").string()},
                               output);
    // The server's banner gives the port and then the address in brackets, so the closing bracket
    // means the number is complete.
    const std::string banner = test::WaitForText(output, ")", test::ChildTimeoutMs);
    const size_t at = banner.find(" port ");
    ASSERT_NE(std::string::npos, at) << banner;
    const int port = std::atoi(banner.c_str() + at + 6);
    // atoi gives 0 when no digits follow, which would otherwise go on as a port.
    ASSERT_GT(port, 0) << banner;
    // The client names the whole URL in its request line; this server takes such a target as a
    // path below its folder, so the file lies where that path leads.
    folder.Write("served/HTTP:/127.0.0.1:" + std::to_string(port) + "/data.txt", content);

    boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
    const std::filesystem::path file = folder.Path() / "copy.txt";
    client->Get(L"http://127.0.0.1:" + std::to_wstring(port) + L"/data.txt", file.wstring(), false);
    EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, client->GetState());
    // A missing file compares unequal to the content, so this one check covers that case too, and
    // a failure does not print the whole text.
    EXPECT_TRUE(ReadWhole(file) == content);
    server.Stop();
}

}  // namespace
}  // namespace oxel::gui
