// What both HTTP clients must answer alike, against scripted peers on 127.0.0.1: downloads into
// one file that cannot spoil each other, the deadline over the whole response, a connection
// that cannot be made, hostile lengths, and each client's table of peer answers.
#include "framework/gui/net/SocketHTTPClient.h"
#include "framework/gui/net/WinHTTPClient.h"

#include "tests/support/HTTPDownload.h"
#include "tests/support/HTTPPeer.h"
#include "tests/support/NetSeams.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace oxel::gui {
namespace {

using test::CPeerConnection;
using test::CScriptedPeer;
using test::ReadWhole;
using test::Response;

// Pairs a client type with a label for failure traces, so that one loop body can put both clients
// through the same steps.
struct ClientKind
{
    const char* Label;
    // Each call allocates a new client and returns it unheld. The tests put the result into an
    // intrusive_ptr at once, which then owns it.
    std::function<CBaseHTTPClient*()> Make;
};

// The two lambdas return different pointer types; std::function converts both to the base class
// pointer, so the tests see only CBaseHTTPClient.
std::vector<ClientKind> ClientKinds()
{
    return {
        {"socket client", [] { return new CSocketHTTPClient(L"http", false); }},
        {"libcurl client", [] { return new CWinHTTPClient(L"http", false); }},
    };
}

std::wstring Url(const std::string& _host, uint16_t _port)
{
    return L"http://" + std::wstring(_host.begin(), _host.end()) + L":" + std::to_wstring(_port) + L"/file";
}

// The names in the folder.
std::set<std::string> Listing(const std::filesystem::path& _folder)
{
    // A set makes the comparison independent of the order in which the directory is read.
    // Subfolders are listed by name too, but not entered.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(_folder))
        names.insert(entry.path().filename().string());
    return names;
}

// googletest builds a new fixture for each test, so every test starts with its own folder. The
// kinds looped over inside one test share that folder, unless the test makes one for each.
class HTTPClients : public testing::Test
{
protected:
    test::CTempDir m_Folder;
    test::CNoProxyVariables m_NoProxy;
};

TEST_F(HTTPClients, TwoDownloadsIntoOneFileKeepToTheirOwnPartialFiles)
{
    for (const ClientKind& kind : ClientKinds())
    {
        SCOPED_TRACE(kind.Label);
        // A folder for each kind keeps the exact listing at the end free of files from the other
        // client's round.
        const std::filesystem::path folder = m_Folder.Path() / kind.Label;
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "download.bin";
        // The slow download sends a part of its body, waits until the quick one is done, then
        // sends more (enough to go to the disk) and stops short.
        std::atomic<bool> quick_done{false};
        // The peer announces 1000000 bytes but sends 200000 twice, so this download must fail
        // after the quick one has already put its file in place.
        CScriptedPeer slow([&](CPeerConnection& _connection) {
            _connection.ReadUntil("\r\n\r\n");
            _connection.Write(Response("200 OK", "Content-Length: 1000000\r\n", std::string(200000, 'a')));
            test::WaitUntil([&] { return quick_done.load(); });
            _connection.Write(std::string(200000, 'a'));
        });
        const std::string quick_body = test::Pattern(1000);
        CScriptedPeer quick([&](CPeerConnection& _connection) {
            _connection.ReadUntil("\r\n\r\n");
            _connection.Write(Response("200 OK", "Content-Length: 1000\r\n", quick_body));
        });
        boost::intrusive_ptr<CBaseHTTPClient> first(kind.Make());
        first->Get(Url("127.0.0.1", slow.Port()), file.wstring(), true);
        // Progress above zero shows that body bytes of the first download have arrived, so the
        // second one really starts in the middle of it.
        ASSERT_TRUE(test::WaitUntil([&] { return first->GetProgress() > 0.0f; }));
        boost::intrusive_ptr<CBaseHTTPClient> second(kind.Make());
        // With false as the last argument the call is expected to return only when the transfer is
        // over: the state is checked on the next line without a wait.
        second->Get(Url("127.0.0.1", quick.Port()), file.wstring(), false);
        EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, second->GetState());
        quick_done = true;
        ASSERT_TRUE(test::WaitUntil([&] { return !first->IsBusy(); }));
        EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, first->GetState());
        // The comparison stands inside EXPECT_TRUE so that a failure prints a size and not the
        // whole body. A missing file shows up as 9 bytes, the length of "<missing>".
        EXPECT_TRUE(ReadWhole(file) == quick_body) << ReadWhole(file).value_or("<missing>").size() << " bytes";
        // The exact listing proves two things: the failed download did not remove the finished
        // file, and neither download left a partial file.
        EXPECT_EQ(std::set<std::string>({"download.bin"}), Listing(folder));
    }
}

TEST_F(HTTPClients, WhatLiesAtTheOldPartialFileNameIsNeverTouched)
{
    struct Case
    {
        const char* Label;
        bool Link;                              // a link to another file, else a file of its own
    };
    const Case cases[] = {{"someone else's partial file", false}, {"a link to another file", true}};
    const std::string body = "the new file";
    for (const ClientKind& kind : ClientKinds())
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << kind.Label << ", " << c.Label);
            // Each case gets a fresh folder, because the leftovers of one case would upset the
            // planted files and the exact listing of the next.
            test::CTempDir folder;
            const std::filesystem::path file = folder.Path() / "download.bin";
            const std::filesystem::path part = folder.Path() / "download.bin.part";
            const std::filesystem::path other = folder.Write("other.txt", "not to be changed");
            if (c.Link)
                std::filesystem::create_symlink(other, part);
            else
                folder.Write("download.bin.part", "someone else's bytes");
            CScriptedPeer peer([&](CPeerConnection& _connection) {
                _connection.ReadUntil("\r\n\r\n");
                _connection.Write(Response("200 OK", "Content-Length: 12\r\n", body));
            });
            boost::intrusive_ptr<CBaseHTTPClient> client(kind.Make());
            client->Get(Url("127.0.0.1", peer.Port()), file.wstring(), false);
            EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, client->GetState());
            EXPECT_EQ(body, ReadWhole(file).value_or("<missing>"));
            // The link must still be a link afterwards. The content check alone would also pass if
            // it had been replaced by a copy.
            EXPECT_EQ(c.Link, std::filesystem::is_symlink(part));
            // Reading through the link yields the text of the other file, hence the two expected
            // values.
            EXPECT_EQ(c.Link ? "not to be changed" : "someone else's bytes", ReadWhole(part).value_or("<missing>"));
            EXPECT_EQ("not to be changed", ReadWhole(other).value_or("<missing>"));
            EXPECT_EQ(std::set<std::string>({"download.bin", "download.bin.part", "other.txt"}), Listing(folder.Path()));
        }
}

TEST_F(HTTPClients, AGzipBodyIsDecodedWithinTheBodyLimit)
{
    // The body unpacks to 8 MiB of zeros against a limit of 1 MiB, while its packed form is only
    // some kilobytes. The transfer can fail on the limit only if decoded bytes are counted, not
    // received ones.
    const std::string zeros(8 << 20, '\0');
    const std::string bomb = test::Compress(zeros, true);
    for (const ClientKind& kind : ClientKinds())
    {
        SCOPED_TRACE(kind.Label);
        CScriptedPeer peer([&](CPeerConnection& _connection) {
            _connection.ReadUntil("\r\n\r\n");
            _connection.Write(
                Response("200 OK", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n",
                         bomb));
            // The peer stays after sending the complete body, so the expected failure cannot come
            // from a connection cut short.
            _connection.WaitClosed();
        });
        const std::filesystem::path file = m_Folder.Path() / "bomb.bin";
        boost::intrusive_ptr<CBaseHTTPClient> client(kind.Make());
        client->SetBodyLimit(1 << 20);
        ASSERT_TRUE(test::Download(*client, Url("127.0.0.1", peer.Port()), file));
        EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
        // The listing must be empty: neither the target nor a partial file may remain, which also
        // leaves the shared folder clear for the next kind.
        EXPECT_EQ(std::set<std::string>(), Listing(m_Folder.Path()));
    }
}

TEST_F(HTTPClients, TheDeadlineCoversAHeaderTrickledLineByLine)
{
    // 500 lines with a pause of 20 ms each take about 10 s, whereas a deadline of 2 s lets roughly
    // 100 of them through.
    constexpr int Lines = 500;
    for (const ClientKind& kind : ClientKinds())
    {
        SCOPED_TRACE(kind.Label);
        std::atomic<int> sent{0};
        CScriptedPeer peer([&](CPeerConnection& _connection) {
            _connection.ReadUntil("\r\n\r\n");
            if (!_connection.Write("HTTP/1.1 200 OK\r\n"))
                return;
            // Each line comes well within every single wait's time-out.
            for (int i = 0; i < Lines && _connection.Write("X-Line: " + std::to_string(i) + "\r\n"); ++i)
            {
                // Only lines that were written are counted, so the number tells how far the peer
                // got before the client left.
                ++sent;
                if (!_connection.Pause(20))
                    break;
            }
        });
        boost::intrusive_ptr<CBaseHTTPClient> client(kind.Make());
        // Long enough that a loaded machine still connects inside it; the trickle lasts 10 s.
        client->SetDeadline(2000);
        const std::filesystem::path file = m_Folder.Path() / "trickle.txt";
        ASSERT_TRUE(test::Download(*client, Url("127.0.0.1", peer.Port()), file));
        EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
        // The peer's handler may still be adding to the counter when the download ends. Waiting
        // for it to finish makes the next check read the final number.
        ASSERT_TRUE(test::WaitUntil([&] { return peer.Finished() == 1; }));
        // Fewer than all lines means the client left in the middle of the header, and did not
        // merely fail after reading it to the end.
        EXPECT_LT(sent.load(), Lines);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(HTTPClients, AConnectionThatCannotBeMadeEndsInConnectingFailed)
{
    // The name is given in upper case because ParseUrl turns hosts into upper case, so the lookup
    // for "no-such-host.example" arrives in that form.
    test::CLoopbackResolver resolver({"NO-SUCH-HOST.EXAMPLE"});
    uint16_t closed_port = 0;
    {
        // The peer exists only to obtain a port number. It is gone at the end of this block, so
        // nothing listens on that port when the clients try it.
        CScriptedPeer gone([](CPeerConnection&) {});
        closed_port = gone.Port();
    }
    struct Case
    {
        const char* Label;
        std::wstring Url;
    };
    // Declared outside the loops because its port has to stay open for every case. A port of zero
    // would mean that it has none, and the test stops there.
    const test::CSilentListener silent;
    ASSERT_NE(0, silent.Port());
    const Case cases[] = {
        {"a refused port", Url("127.0.0.1", closed_port)},
        {"an unknown host", Url("no-such-host.example", 80)},
        // The socket client waits out its time-out of every wait; the other, its deadline.
        {"a connection never answered", Url("127.0.0.1", silent.Port())},
    };
    for (const ClientKind& kind : ClientKinds())
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << kind.Label << ", " << c.Label);
            boost::intrusive_ptr<CBaseHTTPClient> client(kind.Make());
            // A short deadline keeps the unanswered case brief for the client that relies on it.
            client->SetDeadline(300);
            client->Get(c.Url, (m_Folder.Path() / "never.txt").wstring(), false);
            EXPECT_EQ(CBaseHTTPClient::StateConnectingFailed, client->GetState());
            EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "never.txt"));
        }
}

// A zlib header is two bytes long, so a first read of one byte is too little to recognise it. The
// client has to keep that byte and decide when more arrives.
TEST_F(HTTPClients, ADeflateBodyWhoseFirstReadHoldsOneByteIsInflated)
{
    const std::string body = test::Pattern(5000);
    const std::string wrapped = test::Compress(body, false);
    for (const ClientKind& kind : ClientKinds())
    {
        SCOPED_TRACE(kind.Label);
        // The client is declared before the peer because the peer's handler uses it by reference.
        // Locals are destroyed in reverse order, so the peer goes first.
        boost::intrusive_ptr<CBaseHTTPClient> client(kind.Make());
        // The header comes with the body's first byte alone; the rest only once the client has
        // taken that byte.
        CScriptedPeer peer([&](CPeerConnection& _connection) {
            _connection.ReadUntil("\r\n\r\n");
            _connection.Write(Response("200 OK",
                                       "Content-Encoding: deflate\r\nContent-Length: " +
                                           std::to_string(wrapped.size()) + "\r\n",
                                       wrapped.substr(0, 1)));
            // The second condition lets the handler go on when the transfer has already ended;
            // otherwise it would wait for progress that can no longer come.
            test::WaitUntil([&] { return client->GetProgress() > 0.0f || !client->IsBusy(); });
            _connection.Write(wrapped.substr(1));
        });
        const std::filesystem::path file = m_Folder.Path() / "deflate.bin";
        ASSERT_TRUE(test::Download(*client, Url("127.0.0.1", peer.Port()), file));
        EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, client->GetState());
        EXPECT_TRUE(ReadWhole(file) == body) << ReadWhole(file).value_or("<missing>").size() << " bytes";
    }
}

TEST_F(HTTPClients, ADownloadRemovesThePartialFilesOfItsTargetThatNoWriterHolds)
{
    const std::string slow_body = test::Pattern(300000);
    const std::string quick_body = "the quick one";
    for (const ClientKind& kind : ClientKinds())
    {
        SCOPED_TRACE(kind.Label);
        test::CTempDir folder;
        const std::filesystem::path file = folder.Path() / "download.bin";
        // The slow download holds its partial file while the quick one starts.
        std::atomic<bool> quick_done{false};
        CScriptedPeer slow([&](CPeerConnection& _connection) {
            _connection.ReadUntil("\r\n\r\n");
            // Sending 1000 of 300000 bytes is enough to lift the progress above zero, while the
            // rest is held back so that the partial file stays in use.
            _connection.Write(Response("200 OK", "Content-Length: 300000\r\n", slow_body.substr(0, 1000)));
            test::WaitUntil([&] { return quick_done.load(); });
            _connection.Write(slow_body.substr(1000));
        });
        CScriptedPeer quick([&](CPeerConnection& _connection) {
            _connection.ReadUntil("\r\n\r\n");
            _connection.Write(Response("200 OK", "Content-Length: 13\r\n", quick_body));
        });
        boost::intrusive_ptr<CBaseHTTPClient> first(kind.Make());
        first->Get(Url("127.0.0.1", slow.Port()), file.wstring(), true);
        ASSERT_TRUE(test::WaitUntil([&] { return first->GetProgress() > 0.0f; }));

        // What a download killed midway leaves, and names that only look alike.
        folder.Write("download.bin.0123456789abcdef.part", std::string(4096, 'k'));
        // Each name misses the pattern in one way: no digits, 15 digits instead of 16, upper-case
        // digits, another target, or something after ".part". All of them must survive.
        const std::set<std::string> others = {"download.bin.part", "download.bin.0123456789abcde.part",
                                              "download.bin.0123456789ABCDEF.part", "other.bin.0123456789abcdef.part",
                                              "download.bin.0123456789abcdef.part.old"};
        for (const std::string& name : others)
            folder.Write(name, "not a partial file of this target");
        // A directory whose name fits the pattern exactly must stay as well; it is added to the
        // expected names below.
        std::filesystem::create_directory(folder.Path() / "download.bin.fedcba9876543210.part");

        boost::intrusive_ptr<CBaseHTTPClient> second(kind.Make());
        second->Get(Url("127.0.0.1", quick.Port()), file.wstring(), false);
        EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, second->GetState());
        // Read before the slow peer is released, since the slow download replaces this content
        // when it completes.
        EXPECT_EQ(quick_body, ReadWhole(file).value_or("<missing>"));
        quick_done = true;
        ASSERT_TRUE(test::WaitUntil([&] { return !first->IsBusy(); }));
        // The slow download's partial file was left alone: it completes.
        EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, first->GetState());
        // The download that finishes last wins: the slow one started first, but its body is what
        // the target holds in the end.
        EXPECT_TRUE(ReadWhole(file) == slow_body);
        // The planted "download.bin.0123456789abcdef.part" is absent from the expected names, so
        // this comparison is also the check that it was removed.
        std::set<std::string> expected = others;
        expected.insert("download.bin");
        expected.insert("download.bin.fedcba9876543210.part");
        EXPECT_EQ(expected, Listing(folder.Path()));
    }
}

// The cases each client answers in its own way: the socket client reads bodies without a length
// and chunked bodies, the WinHTTP client refuses them; each table is the client's whole answer.
struct PeerCase
{
    const char* Label;
    // The places where a response is split matter: some rows cut inside a field name, between CR
    // and LF, or inside a chunk, so that the client must join the pieces.
    std::vector<std::string> Writes;            // sent in this order, then the peer closes
    // Compared with GetState as a plain number. Rows with 5 also name a file and must reach a
    // progress of 1; rows with 4 leave no file.
    int State;
    // An empty string is not the same as null here: "Content-Length 0" must create an empty file,
    // while a failed transfer must create none.
    std::optional<std::string> File;            // null: no file
};

// Serves as a type parameter of the typed suite below, which needs a Client, a Seams type and
// PeerCases from every kind.
struct SocketKind
{
    using Client = CSocketHTTPClient;
    using Seams = test::CLoopbackResolver;

    // The lengths in the rows are written by hand, so body must be exactly 37 bytes long and big
    // 300000. If either text changes, these numbers have to follow.
    static std::vector<PeerCase> PeerCases(const std::string& body, const std::string& big)
    {
        // In the "chunked" row the sizes are hexadecimal: 5 bytes, then 1c, which is 28, then 4,
        // together the 37 bytes of body. The 28-byte chunk is itself split after 27 bytes, and its
        // last "i" comes in the next write.
        return {
                {"200 with a length", {Response("200 OK", "Content-Length: 37\r\n", body)}, 5, body},
                {"200 with a length, header and body in blocks",
                 {"HTTP/1.1 200 OK\r\nConte", "nt-Length: 37\r\n\r", "\nthe body", body.substr(8)}, 5, body},
                {"a large body", {Response("200 OK", "Content-Length: 300000\r\n", big)}, 5, big},
                {"lower-case field name", {Response("200 OK", "content-length: 37\r\n", body)}, 5, body},
                {"404", {Response("404 Not Found", "Content-Length: 37\r\n", body)}, 4, std::nullopt},
                {"chunked",
                 {Response("200 OK", "Transfer-Encoding: chunked\r\n", "5\r\nthe b\r\n"), "1c;x=y\r\nody of the file\r\nwith two l",
                  "i\r\n", "4\r\nnes\n\r\n0\r\nTrailer: 1\r\n\r\n"},
                 5, body},
                {"gzip", {Response("200 OK", "Content-Encoding: gzip\r\nContent-Length: " +
                                       std::to_string(test::Compress(big, true).size()) + "\r\n",
                                   test::Compress(big, true))},
                 5, big},
                {"deflate, chunked",
                 {Response("200 OK", "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n",
                           "10\r\n" + test::Compress(body, false).substr(0, 16) + "\r\n"),
                  [&] {
                      // The first chunk carried 16 bytes, written as "10" in hexadecimal. This is
                      // the remainder, and its size depends on the compressor, so it is worked out
                      // here and not typed in.
                      const std::string rest = test::Compress(body, false).substr(16);
                      char size[16];
                      // Chunk sizes are hexadecimal without a prefix, which is what %zx writes.
                      snprintf(size, sizeof(size), "%zx", rest.size());
                      // The chunk of size 0 and the empty line after it end the body. Without them
                      // the row would test a connection closed too early.
                      return std::string(size) + "\r\n" + rest + "\r\n0\r\n\r\n";
                  }()},
                 5, body},
                {"no length, then close", {Response("200 OK", "", body.substr(0, 10)), body.substr(10)}, 5, body},
                {"Content-Length 0", {Response("200 OK", "Content-Length: 0\r\n", "")}, 5, std::string()},
                {"Content-Length 10^12", {Response("200 OK", "Content-Length: 1000000000000\r\n", body)}, 4, std::nullopt},
                {"Content-Length -5", {Response("200 OK", "Content-Length: -5\r\n", body)}, 4, std::nullopt},
                {"Content-Length 12ab", {Response("200 OK", "Content-Length: 12ab\r\n", body)}, 4, std::nullopt},
                {"two differing lengths", {Response("200 OK", "Content-Length: 37\r\nContent-Length: 36\r\n", body)}, 4,
                 std::nullopt},
                {"an unknown coding", {Response("200 OK", "Content-Encoding: br\r\nContent-Length: 37\r\n", body)}, 4,
                 std::nullopt},
                {"a broken gzip body", {Response("200 OK", "Content-Encoding: gzip\r\nContent-Length: 37\r\n", body)}, 4,
                 std::nullopt},
                {"a bad chunk size", {Response("200 OK", "Transfer-Encoding: chunked\r\n", "zz\r\nabc\r\n0\r\n\r\n")}, 4,
                 std::nullopt},
                {"close mid-body", {Response("200 OK", "Content-Length: 100\r\n", body)}, 4, std::nullopt},
                {"close mid-chunk", {Response("200 OK", "Transfer-Encoding: chunked\r\n", "100\r\nabc")}, 4, std::nullopt},
                {"close in the header", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"}, 4, std::nullopt},
                {"a short status line", {"HTTP/1.1\r\n\r\n"}, 4, std::nullopt},
                {"a status of one digit", {"HTTP/1.1 2\r\nContent-Length: 2\r\n\r\nok"}, 4, std::nullopt},
                {"a status of four digits", {Response("2000 OK", "Content-Length: 2\r\n", "ok")}, 4, std::nullopt},
                {"a status with a letter", {Response("20x OK", "Content-Length: 2\r\n", "ok")}, 4, std::nullopt},
                {"no version", {"HTTP/ 200 OK\r\nContent-Length: 2\r\n\r\nok"}, 4, std::nullopt},
                {"a status without a reason", {"HTTP/1.0 200\r\nContent-Length: 2\r\n\r\nok"}, 5, std::string("ok")},
                {"an interim response first",
                 {"HTTP/1.1 100 Continue\r\n\r\n", Response("200 OK", "Content-Length: 37\r\n", body)}, 5, body},
                {"two interim responses and the final one in one block",
                 {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX-Step: 1\r\n\r\n" +
                  Response("200 OK", "Content-Length: 37\r\n", body)},
                 5, body},
                {"an interim response, then close", {"HTTP/1.1 100 Continue\r\n\r\n"}, 4, std::nullopt},
                {"a switch of protocols",
                 {"HTTP/1.1 101 Switching Protocols\r\n\r\n" + Response("200 OK", "Content-Length: 37\r\n", body)}, 4,
                 std::nullopt},
        };
    }
};

// Offers the same three members as SocketKind, so the typed tests run unchanged on this client.
// Only the expected answers differ.
struct WinHTTPKind
{
    using Client = CWinHTTPClient;
    using Seams = test::CNoProxyVariables;

    // As in the other table, body must be 37 bytes and big 300000. The chunk size "25" in the
    // "chunked" row is hexadecimal for the same 37.
    static std::vector<PeerCase> PeerCases(const std::string& body, const std::string& big)
    {
        // The "301" row expects a redirect to end the transfer, not to be followed. "Deflate" with
        // a capital letter checks that the name of a coding is matched without regard to case.
        return {
                {"200 with a length", {Response("200 OK", "Content-Length: 37\r\n", body)}, 5, body},
                {"in blocks", {"HTTP/1.1 200 OK\r\nConte", "nt-Length: 37\r\n\r", "\nthe body", body.substr(8)}, 5, body},
                {"a large body", {Response("200 OK", "Content-Length: 300000\r\n", big)}, 5, big},
                {"an informational response first",
                 {"HTTP/1.1 100 Continue\r\n\r\n", Response("200 OK", "content-length: 37\r\n", body)}, 5, body},
                {"Content-Length 0", {Response("200 OK", "Content-Length: 0\r\n", "")}, 5, std::string()},
                {"404", {Response("404 Not Found", "Content-Length: 37\r\n", body)}, 4, std::nullopt},
                {"301", {Response("301 Moved", "Location: /other\r\nContent-Length: 37\r\n", body)}, 4, std::nullopt},
                {"no length, then close", {Response("200 OK", "", body)}, 4, std::nullopt},
                {"chunked", {Response("200 OK", "Transfer-Encoding: chunked\r\n", "25\r\n" + body + "\r\n0\r\n\r\n")}, 4,
                 std::nullopt},
                // The chunks carry the body: the length the coding overrides is no length.
                {"chunked, with a shorter length",
                 {Response("200 OK", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "a\r\n0123456789\r\n0\r\n\r\n")}, 4,
                 std::nullopt},
                {"Content-Length 10^12", {Response("200 OK", "Content-Length: 1000000000000\r\n", body)}, 4, std::nullopt},
                {"Content-Length 12ab", {Response("200 OK", "Content-Length: 12ab\r\n", body)}, 4, std::nullopt},
                {"two differing lengths", {Response("200 OK", "Content-Length: 37\r\nContent-Length: 36\r\n", body)}, 4,
                 std::nullopt},
                {"close mid-body", {Response("200 OK", "Content-Length: 100\r\n", body)}, 4, std::nullopt},
                {"close in the header", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"}, 4, std::nullopt},
                {"gzip", {Response("200 OK", "Content-Encoding: gzip\r\nContent-Length: " +
                                       std::to_string(test::Compress(big, true).size()) + "\r\n",
                                   test::Compress(big, true))},
                 5, big},
                {"deflate", {Response("200 OK", "Content-Encoding: Deflate\r\nContent-Length: " +
                                          std::to_string(test::Compress(body, false).size()) + "\r\n",
                                      test::Compress(body, false))},
                 5, body},
                {"an unknown coding", {Response("200 OK", "Content-Encoding: br\r\nContent-Length: 37\r\n", body)}, 4,
                 std::nullopt},
                {"a broken gzip body", {Response("200 OK", "Content-Encoding: gzip\r\nContent-Length: 37\r\n", body)}, 4,
                 std::nullopt},
                {"a status of one digit", {"HTTP/1.1 2\r\nContent-Length: 2\r\n\r\nok"}, 4, std::nullopt},
        };
    }
};

// googletest calls GetName for each type of the suite and uses the result in the test names in
// place of a bare index.
struct KindNames
{
    template <class Kind>
    static std::string GetName(int)
    {
        // Every type other than SocketKind gets the second name, so a third kind would need a
        // branch of its own here.
        return std::is_same_v<Kind, SocketKind> ? "Socket" : "WinHTTP";
    }
};

// The fixture is built once for each test and kind. Since its base depends on Kind, the tests have
// to reach its members through "this->".
template <class Kind>
class HTTPClient : public testing::Test
{
protected:
    // Returns the client already held and with its concrete type, so a test has no raw pointer to
    // look after.
    boost::intrusive_ptr<typename Kind::Client> MakeClient()
    {
        return boost::intrusive_ptr<typename Kind::Client>(new typename Kind::Client(L"http", false));
    }

    // A member and not a local, so it is in place before the test body makes its first client and
    // outlives the clients made there.
    typename Kind::Seams m_Seams;
    test::CTempDir m_Folder;
};

using Kinds = testing::Types<SocketKind, WinHTTPKind>;
// Every TYPED_TEST that follows is instantiated for both kinds, with KindNames supplying the
// readable part of the name.
TYPED_TEST_SUITE(HTTPClient, Kinds, KindNames);

TYPED_TEST(HTTPClient, ThePeerTableEndsInTheRightStateAndFile)
{
    const std::string body = "the body of the file\r\nwith two lines\n";
    const std::string big = test::Pattern(300000);
    // The loop keeps the returned vector alive until it ends. The peer, which reads c by
    // reference, is local to each pass and so never outlives its row.
    for (const PeerCase& c : TypeParam::PeerCases(body, big))
    {
        SCOPED_TRACE(c.Label);
        CScriptedPeer peer([&](CPeerConnection& _connection) { test::ReplyInTurn(_connection, c.Writes); });
        const std::filesystem::path file = this->m_Folder.Path() / "download.bin";
        // All rows share one target. Without this, a file from an earlier row would make a row
        // that expects none fail. Removing a file that is absent is not an error.
        std::filesystem::remove(file);
        auto client = this->MakeClient();
        ASSERT_TRUE(test::Download(*client, Url("127.0.0.1", peer.Port()), file)) << "the transfer never ended";
        EXPECT_EQ(c.State, client->GetState());
        const std::optional<std::string> got = ReadWhole(file);
        EXPECT_EQ(c.File.has_value(), got.has_value());
        // A mismatch has already been reported by the line above, but EXPECT lets the test run on.
        // This guard keeps an empty optional from being dereferenced.
        if (c.File && got)
        {
            // A failure prints the size and at most the first 80 bytes, so a wrong 300000-byte
            // body does not flood the log.
            EXPECT_TRUE(*c.File == *got) << "got " << got->size() << " bytes: " << got->substr(0, 80);
        }
        if (c.State == 5)
        {
            EXPECT_FLOAT_EQ(1.0f, client->GetProgress());
        }
        EXPECT_FALSE(std::filesystem::exists(this->m_Folder.Path() / "download.bin.part"));
    }
}

TYPED_TEST(HTTPClient, HostileLengthsAndLongBodiesNeverGrowTheMemory)
{
    // Created before the loop so that its starting point precedes every transfer.
    const test::CPeakMemory memory;
    for (const test::HostileLength& c : test::HostileLengths())
    {
        SCOPED_TRACE(c.Label);
        CScriptedPeer peer([&](CPeerConnection& _connection) { test::ReplyWithLongBody(_connection, c.Fields); });
        const std::filesystem::path file = this->m_Folder.Path() / "hostile.bin";
        auto client = this->MakeClient();
        // Each row brings its own limit, which has to be set before the download starts.
        client->SetBodyLimit(c.Limit);
        ASSERT_TRUE(test::Download(*client, Url("127.0.0.1", peer.Port()), file));
        EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    }
    // Read once after the last row, so the bound of 16 MiB holds for all rows taken together and
    // not for each one.
    EXPECT_LT(memory.GrowthBytes(), 16u << 20);
}

// The counterpart to the trickled header: here the header arrives whole and the body drips. At 20
// ms a byte, 100000 bytes would take over half an hour, so only the deadline of 2 s can end the
// transfer in time.
TYPED_TEST(HTTPClient, TheOverallDeadlineEndsATransferThatTricklesOnAndOn)
{
    CScriptedPeer peer([](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        _connection.Write(Response("200 OK", "Content-Length: 100000\r\n", ""));
        // A byte now and then keeps every single wait short of its time-out.
        for (int i = 0; i < 100000 && _connection.Write("x"); ++i)
            if (!_connection.Pause(20))
                break;
    });
    auto client = this->MakeClient();
    // Long enough that a loaded machine still connects inside it; the trickle lasts far longer.
    client->SetDeadline(2000);
    const std::filesystem::path file = this->m_Folder.Path() / "trickle.txt";
    ASSERT_TRUE(test::Download(*client, Url("127.0.0.1", peer.Port()), file));
    EXPECT_EQ(CBaseHTTPClient::StateTransferringFailed, client->GetState());
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace oxel::gui
