// The TCP client connection against a scripted peer on 127.0.0.1.
#include "framework/misc/Socket.h"

#include "tests/support/LogRecorder.h"
#include "tests/support/NetSeams.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using oxel::misc::CSocket;
using oxel::test::CPeerConnection;
using oxel::test::CScriptedPeer;
namespace ws = platform::winsock;

namespace {

// A port where nothing listens: a peer's port after the peer is gone.
uint16_t ClosedPort()
{
    // The return value is read before the peer is destroyed, so the caller gets the number of a
    // listener that is already gone. A connect to it is refused, with error 10061 as a test below
    // expects, and does not hang until the time-out.
    CScriptedPeer peer([](CPeerConnection&) {});
    return peer.Port();
}

}  // namespace

TEST(Socket, ASilentLookupFailsAfterTheTimeOutInStepsOfAtMost100Ms)
{
    struct Case { unsigned int Timeout; size_t Steps; uint32_t Step; };
    // The number of steps rounds up: 250 ms takes three steps of 100, not two and a half. A
    // time-out under 100 ms is waited out in a single step of its own length.
    const Case cases[] = {
        {10000, 100, 100},        // the default
        {250, 3, 100},
        {50, 1, 50},              // below 100 ms: steps of the time-out itself
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "time-out " << c.Timeout);
        // The recorder, the sleep counter and the resolver are declared before the socket, so they
        // are in place when it is constructed and are destroyed after it.
        oxel::test::CLogRecorder log;
        oxel::test::CCountedLookupSleeps sleeps;
        oxel::test::CSilentResolver silent;
        CSocket socket;
        socket.SetTimeout(c.Timeout);
        EXPECT_FALSE(socket.Connect(L"silent.invalid", 80));
        EXPECT_FALSE(socket.IsConnected());
        const std::vector<uint32_t> steps = sleeps.Steps();
        EXPECT_EQ(c.Steps, steps.size());
        for (uint32_t step : steps)
            EXPECT_EQ(c.Step, step);
        oxel::test::CLogRecorder::Record record;
        // 10035 is WSAEWOULDBLOCK, the code that marks a lookup which gave no answer in time.
        EXPECT_TRUE(log.WaitFor(L"Resolving host name: failed. Error: 10035", &record));
        EXPECT_EQ(30u, record.Level);
        EXPECT_EQ(L"core", record.Channel);
    }
}

TEST(Socket, AFailedLookupEndsTheWaitAtOnce)
{
    oxel::test::CLogRecorder log;
    // 11001 is WSAHOST_NOT_FOUND. The code in the log is what tells a lookup that answered with a
    // failure from the silent one above, since Connect returns false for both.
    oxel::test::CLoopbackResolver resolver({"unknown.invalid"});
    CSocket socket;
    EXPECT_FALSE(socket.Connect(L"unknown.invalid", 80));
    // The lookup's own error, not the time-out's.
    EXPECT_TRUE(log.WaitFor(L"Resolving host name: failed. Error: 11001"));
}

TEST(Socket, ARefusedConnectionIsLoggedAndClosed)
{
    oxel::test::CLogRecorder log;
    CSocket socket;
    EXPECT_FALSE(socket.Connect(L"127.0.0.1", ClosedPort()));
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_TRUE(log.WaitFor(L"Connection to server: failed. Error: 10061"));
}

TEST(Socket, AFailedStartIsLoggedAndEveryStartIsReleased)
{
    // Later counts are compared with this one, so starts held elsewhere in the test process do not
    // matter.
    const int before = ws::StartCount();
    {
        oxel::test::CLogRecorder log;
        // The failure must be armed before the socket exists, because the constructor makes the
        // first start. WSASYSNOTREADY is the 10091 expected in the log.
        ws::FailStartups(1, WSASYSNOTREADY);
        CSocket socket;
        EXPECT_TRUE(log.WaitFor(L"WSAStartup: failed. Error: 10091"));
        EXPECT_EQ(before, ws::StartCount());
        // 10093 is WSANOTINITIALISED: the socket holds no start, so creation fails before any
        // connection is tried.
        EXPECT_FALSE(socket.Connect(L"127.0.0.1", ClosedPort()));
        EXPECT_TRUE(log.WaitFor(L"Socket creation: failed. Error: 10093"));
        // A mail transaction starts again and closes; the object's own start goes with it.
        EXPECT_TRUE(socket.Startup());
        EXPECT_TRUE(socket.Startup());
        socket.Close();
        // Two starts succeeded and Close gave back one, so one is still held. The destructor at
        // the end of the block has to release it, which the last check confirms.
        EXPECT_EQ(before + 1, ws::StartCount());
    }
    EXPECT_EQ(before, ws::StartCount());
}

TEST(Socket, APartialSendGoesOnAtTheNextByte)
{
    // Far more than the socket buffers take at once, so the send must wait and resume.
    std::string data(8 << 20, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, which is 1 after the mask. A send that resumed at the wrong offset would
    // therefore show up in the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    std::string received;
    CScriptedPeer peer([&](CPeerConnection& _connection) {
        _connection.Pause(50);    // let the sender's buffers fill first
        received = _connection.ReadCount(data.size());
    });
    CSocket socket;
    ASSERT_TRUE(socket.Connect(L"127.0.0.1", peer.Port()));
    EXPECT_EQ(static_cast<int>(data.size()), socket.Send(data.data(), static_cast<int>(data.size())));
    // Waiting for room in the buffers must leave no error behind once the whole block has gone
    // out.
    EXPECT_EQ(0, WSAGetLastError());
    // The peer's handler fills the received string, so it may be read only after the handler has
    // finished.
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return peer.Finished() == 1; }));
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing two strings of 8 MB.
    EXPECT_TRUE(received == data) << "received " << received.size() << " bytes";
}

TEST(Socket, AReceiveReportsDataTheCloseAndTheTimeOutApart)
{
    CScriptedPeer peer([](CPeerConnection& _connection) {
        _connection.Write("hello");
        // The peer keeps the connection open until it gets "more" and closes it by returning, so
        // the time-out below comes before the close.
        _connection.ReadUntil("more");
    });
    CSocket socket;
    ASSERT_TRUE(socket.Connect(L"127.0.0.1", peer.Port()));
    char buffer[64] = {};
    EXPECT_EQ(5u, socket.Receive(buffer, sizeof(buffer)));
    EXPECT_EQ("hello", std::string(buffer, 5));
    socket.SetTimeout(20);
    EXPECT_EQ(0u, socket.Receive(buffer, sizeof(buffer)));
    // Receive returns 0 both for a time-out and for a close, and only the last error separates
    // them: WSAEWOULDBLOCK here, 0 after the close.
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    // The long time-out comes back so that the peer's close, not another time-out, ends the next
    // receive.
    socket.SetTimeout(10000);
    socket.Send("more", 4);
    EXPECT_EQ(0u, socket.Receive(buffer, sizeof(buffer)));
    EXPECT_EQ(0, WSAGetLastError());
}

TEST(Socket, ConnectingAgainClosesTheOpenConnectionFirst)
{
    bool first_closed = false;
    CScriptedPeer peer([&](CPeerConnection& _connection) {
        // The handler runs for each connection. The first run waits until its client closes and
        // records that; a later run that finds the flag set returns at once.
        if (first_closed)
            return;
        first_closed = _connection.WaitClosed();
    });
    CSocket socket;
    ASSERT_TRUE(socket.Connect(L"127.0.0.1", peer.Port()));
    ASSERT_TRUE(socket.Connect(L"127.0.0.1", peer.Port()));
    // The second connection's handler may have finished by now as well, so the count can be more
    // than one.
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return peer.Finished() >= 1; }));
    EXPECT_TRUE(first_closed);
}

TEST(Socket, TheWakeUpEventEndsAWaitAtOnce)
{
    CScriptedPeer peer([](CPeerConnection& _connection) { _connection.Stall(); });
    ws::CWakeEvent wake;
    CSocket socket;
    socket.SetWakeEvent(&wake);
    ASSERT_TRUE(socket.Connect(L"127.0.0.1", peer.Port()));
    // The thread may signal before Receive begins to wait, so the test passes only if an early
    // signal is still noticed.
    std::thread waker([&] { wake.Signal(); });
    char buffer[16];
    EXPECT_EQ(0u, socket.Receive(buffer, sizeof(buffer)));
    EXPECT_EQ(WSAEINTR, WSAGetLastError());
    // The thread must be joined before it goes out of scope: destroying a joinable std::thread
    // ends the program.
    waker.join();
}
