// The HTTP client widget: addresses, change reports to the parent, busy clients and their end.
#include "framework/gui/net/BaseHTTPClient.h"

#include "framework/gui/net/SocketHTTPClient.h"
#include "tests/support/HTTPPeer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/NetSeams.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <atomic>

namespace oxel::gui {
namespace {

using test::CPeerConnection;
using test::CScriptedPeer;

// The expected hosts are in upper case, the port falls back to 80 when it is absent or empty, and
// the path is at least "/". The scheme has no column in the table, so two extra checks after the
// loop cover it.
TEST(BaseHTTPClient, ParseUrlReadsHostPortAndPath)
{
    struct Case { const wchar_t* Url; const wchar_t* Host; uint32_t Port; const wchar_t* Path; bool Valid; };
    // The two port rows sit on either side of the limit: 65535 is accepted and 65536 clears Valid.
    // An address with a bad port must still yield its host and path, since both are compared for
    // every row.
    const Case cases[] = {
        {L"http://www.example.com/a b\\c", L"WWW.EXAMPLE.COM", 80, L"/a%20b/c", true},
        {L"http://www.example.com", L"WWW.EXAMPLE.COM", 80, L"/", true},
        {L"host:8080", L"HOST", 8080, L"/", true},
        {L"host:", L"HOST", 80, L"/", true},
        {L"my-host.example/x", L"MY-HOST.EXAMPLE", 80, L"/x", true},   // no "://": host from the start
        {L"http://h/p\r\nInjected: 1", L"H", 80, L"/p%0D%0AInjected:%201", true},
        {L"http://h/caf\u00e9\x7f\t", L"H", 80, L"/caf%C3%A9%7F%09", true},
        {L"http://h:65535/", L"H", 65535, L"/", true},
        {L"http://h:65536/", L"H", 65536, L"/", false},
        {L"http://h:99999999999999999999/", L"H", 100000, L"/", false},
        {L"http://h/%41", L"H", 80, L"/%41", true},                        // already encoded: kept
    };
    for (const Case& c : cases)
    {
        // The distance from the start of the array is the zero-based row number. It is right only
        // because the loop takes each case by reference.
        SCOPED_TRACE(testing::Message() << "url #" << (&c - cases));
        const CBaseHTTPClient::Url url = CBaseHTTPClient::ParseUrl(c.Url);
        EXPECT_EQ(std::wstring(c.Host), url.Host);
        EXPECT_EQ(c.Valid, url.Valid);
        // For a refused address the port is left open, so the 65536 and 100000 in the invalid rows
        // are never compared.
        if (c.Valid)
        {
            EXPECT_EQ(c.Port, url.Port);
        }
        EXPECT_EQ(std::wstring(c.Path), url.Path);
    }
    EXPECT_EQ(L"https", CBaseHTTPClient::ParseUrl(L"HTTPS://h/").Scheme);
    EXPECT_EQ(L"", CBaseHTTPClient::ParseUrl(L"h/").Scheme);
}

class HTTPClientReports : public testing::Test
{
protected:
    test::CLoopbackResolver m_Resolver;
    test::CTempDir m_Folder;
};

TEST_F(HTTPClientReports, PauseHoldsTheReportUntilResumedThenReportsTheLatestStateOnce)
{
    // The peer holds back its answer until this flag is set, so the transfer cannot succeed before
    // the client has been paused.
    std::atomic<bool> answer{false};
    CScriptedPeer peer([&](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        test::WaitUntil([&] { return answer.load(); });
        _connection.Write(test::Response("200 OK", "Content-Length: 2\r\n", "ok"));
    });
    boost::intrusive_ptr<test::CActionParent> parent(new test::CActionParent);
    boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
    parent->AddWidget(client);
    client->Get(L"http://127.0.0.1:" + std::to_wstring(peer.Port()) + L"/", (m_Folder.Path() / "a.txt").wstring(), true);
    client->Pause(true);
    client->DoUpdate();
    // Released only after Pause and one update, so the change to the final state falls inside the
    // pause.
    answer = true;
    ASSERT_TRUE(test::WaitUntil([&] { return !client->IsBusy(); }));
    client->DoUpdate();
    // One report may have gone out before the pause, depending on timing. The later checks
    // therefore count from this number and not from zero.
    const size_t before = parent->Reports.size();
    EXPECT_LE(before, 1u);        // at most the one frame before the pause
    client->Pause(false);
    // The first update after the pause has to deliver the held report and the second must add
    // nothing. That is why the total grows by exactly one.
    client->DoUpdate();
    client->DoUpdate();
    ASSERT_EQ(before + 1, parent->Reports.size());
    EXPECT_EQ(L"changed", parent->Reports.back().Action);
    EXPECT_EQ(CBaseHTTPClient::StateTransferringSuccessful, parent->Reports.back().State);
    EXPECT_FLOAT_EQ(1.0f, parent->Reports.back().Progress);
}

// The update without a parent must not use up the pending report. The two updates after AddWidget
// then deliver it once, not twice.
TEST_F(HTTPClientReports, AWidgetWithoutParentKeepsItsReportForLater)
{
    boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"http", false));
    // An https address makes this client fail with StateConnectingFailed, so the test gets a
    // finished state to report without needing a peer.
    client->Get(L"https://127.0.0.1/", (m_Folder.Path() / "a.txt").wstring(), false);
    client->DoUpdate();
    boost::intrusive_ptr<test::CActionParent> parent(new test::CActionParent);
    parent->AddWidget(client);
    client->DoUpdate();
    client->DoUpdate();
    ASSERT_EQ(1u, parent->Reports.size());
    EXPECT_EQ(CBaseHTTPClient::StateConnectingFailed, parent->Reports[0].State);
}

TEST_F(HTTPClientReports, ABusyClientRefusesANewRequestAndAbortWhenIdleReturnsAtOnce)
{
    // This peer sends no answer, which keeps the first transfer running until Abort ends it.
    CScriptedPeer peer([](CPeerConnection& _connection) { _connection.WaitClosed(); });
    test::CLogRecorder log;
    boost::intrusive_ptr<CSocketHTTPClient> client(new CSocketHTTPClient(L"busy", false));
    client->Abort();              // idle: nothing to wait for
    EXPECT_FALSE(client->IsBusy());
    client->Get(L"http://127.0.0.1:" + std::to_wstring(peer.Port()) + L"/", (m_Folder.Path() / "a.txt").wstring(), true);
    // Waiting for the connection makes sure the first transfer is under way before the second Get
    // is tried.
    ASSERT_TRUE(test::WaitUntil([&] { return peer.Connections() == 1; }));
    client->Get(L"https://127.0.0.1/", (m_Folder.Path() / "b.txt").wstring(), false);
    EXPECT_TRUE(log.WaitFor(L"HTTP client 'busy': a transfer is running, request refused"));
    EXPECT_TRUE(client->IsBusy());
    // IsBusy is checked right after this call with no wait, so Abort may return only once the
    // transfer has ended.
    client->Abort();
    EXPECT_FALSE(client->IsBusy());
    EXPECT_EQ(CBaseHTTPClient::StateCancelled, client->GetState());
}

TEST_F(HTTPClientReports, DestroyingBusyClientsStopsAndJoinsTheirWorkers)
{
    CScriptedPeer peer([](CPeerConnection& _connection) {
        _connection.ReadUntil("\r\n\r\n");
        // The header promises 1000 bytes and only 3 follow, so no transfer can complete and leave
        // a file behind.
        _connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
        _connection.WaitClosed();
    });
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(peer.Port()) + L"/";
    // Each pass drops its only holder at the closing brace, with the transfer unfinished. Even
    // passes do so straight after Get, odd ones only once the state has reached StateTransferring,
    // so both early and late moments of a transfer are hit.
    for (int i = 0; i < 200; ++i)
    {
        boost::intrusive_ptr<CBaseHTTPClient> client(CreateHTTPClient(L"gone", false));
        client->Get(url, (m_Folder.Path() / "gone.txt").wstring(), true);
        if (i % 2)
            test::WaitUntil([&] { return client->GetState() >= CBaseHTTPClient::StateTransferring; });
    }
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "gone.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "gone.txt.part"));
}

TEST(BaseHTTPClient, TheFactoryMakesAClientHeldByNobody)
{
    CBaseHTTPClient* made = CreateHTTPClient(L"made", false);
    ASSERT_NE(nullptr, made);
    // The factory returns a raw pointer with a count of zero. Until a holder takes it, nothing
    // would release the client.
    EXPECT_EQ(0, made->GetRefCount());
    EXPECT_EQ(L"made", made->GetId());
    boost::intrusive_ptr<CBaseHTTPClient> holder(made);   // the first holder owns it
}

}  // namespace
}  // namespace oxel::gui
