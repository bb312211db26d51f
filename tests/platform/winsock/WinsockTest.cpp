// The socket layer: start counting, lookups the caller may abandon, waits a wake-up ends.
#include "platform/winsock/Winsock.h"

#include "tests/support/NetSeams.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>
#include <vector>

namespace ws = platform::winsock;
using oxel::test::CPeerConnection;
using oxel::test::CScriptedPeer;

// Runs the socket layer against resolvers and a scripted peer set up by the tests themselves. A
// lookup is held through a shared pointer and polled: status 0 while it runs, 1 once an address is
// there, -1 once it failed, and only then is the address or error read. A wait on a socket names
// its outcome in its return value and leaves a matching code in WSAGetLastError. Starts are
// compared with the count on entry, which need not be zero.
TEST(Winsock, StartsAreCountedAndAnInjectedFailureCountsNothing)
{
    const int before = ws::StartCount();
    EXPECT_EQ(0, WSAStartup(0x0101));
    // The one injected failure is used up by the next WSAStartup, which must leave the count at
    // before + 1, so a single WSACleanup brings it back.
    ws::FailStartups(1, WSASYSNOTREADY);
    EXPECT_EQ(WSASYSNOTREADY, WSAStartup(0x0101));
    EXPECT_EQ(before + 1, ws::StartCount());
    EXPECT_EQ(0, WSACleanup());
    EXPECT_EQ(before, ws::StartCount());
}

TEST(Winsock, AtMostFourLookupsRunAndAnAbandonedOneFinishesOnItsOwn)
{
    std::vector<std::shared_ptr<ws::LookupState>> lookups;
    {
        // The lookups stay pending while this resolver lives. Right after its scope closes,
        // without any wait, none may be running and the two still held must have failed.
        oxel::test::CSilentResolver silent;
        for (int i = 0; i < ws::MaxLookups; ++i)
        {
            lookups.push_back(ws::StartLookup("silent.invalid"));
            ASSERT_TRUE(lookups.back());
        }
        // With MaxLookups running, a further request is refused with null at once instead of being
        // queued.
        EXPECT_EQ(nullptr, ws::StartLookup("one.more.invalid"));
        EXPECT_EQ(0, ws::LookupStatus(*lookups.front()));
        // The callers give up on two of them; the helpers must not mind.
        lookups.resize(2);
    }
    EXPECT_EQ(0, ws::RunningLookups());
    for (const auto& lookup : lookups)
    {
        EXPECT_EQ(-1, ws::LookupStatus(*lookup));
        EXPECT_EQ(WSAHOST_NOT_FOUND, ws::LookupError(*lookup));
    }
}

TEST(Winsock, TheInjectedResolverAnswersInsteadOfTheSystem)
{
    oxel::test::CLoopbackResolver resolver({"unknown.invalid"});
    const auto found = ws::StartLookup("www.example.com");
    const auto missing = ws::StartLookup("unknown.invalid");
    ASSERT_TRUE(found && missing);
    // The two lookups may finish in either order, so both must have left status 0 before their
    // results are read.
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return ws::LookupStatus(*found) && ws::LookupStatus(*missing); }));
    EXPECT_EQ(1, ws::LookupStatus(*found));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), ws::LookupAddress(*found));
    EXPECT_EQ(-1, ws::LookupStatus(*missing));
    EXPECT_EQ(WSAHOST_NOT_FOUND, ws::LookupError(*missing));
}

TEST(Winsock, TheWakeUpEventEndsAWaitForData)
{
    CScriptedPeer peer([](CPeerConnection& _connection) { _connection.Stall(); });
    const SOCKET socket = ws::OpenStream();
    ASSERT_NE(INVALID_SOCKET, socket);
    int started = ws::StartConnect(socket, htonl(INADDR_LOOPBACK), peer.Port());
    // A connect that cannot finish at once reports WSAEWOULDBLOCK; the socket then turns writable
    // when it is decided, and ConnectResult tells how it ended.
    if (started == WSAEWOULDBLOCK)
    {
        ASSERT_EQ(ws::WaitReady, ws::WaitSocket(socket, true, oxel::test::WithinTestDeadline(oxel::test::WaitTimeoutMs), nullptr));
        started = ws::ConnectResult(socket);
    }
    ASSERT_EQ(0, started);
    // The peer stalls without sending, so ten milliseconds pass with nothing to read.
    EXPECT_EQ(ws::WaitTimedOut, ws::WaitSocket(socket, false, 10, nullptr));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());

    ws::CWakeEvent wake;
    // The signal may come before or after the wait begins; either order must end it as woken.
    std::thread waker([&] { wake.Signal(); });
    // Were the wake-up not watched, this would end only after a minute, and as a time-out.
    EXPECT_EQ(ws::WaitWoken, ws::WaitSocket(socket, false, 60000, &wake));
    EXPECT_EQ(WSAEINTR, WSAGetLastError());
    waker.join();
    wake.Reset();
    EXPECT_FALSE(wake.IsSignaled());
    ws::CloseSocket(socket);
}

TEST(Winsock, OnlyTheMailPortFollowsTheTestSwitch)
{
    // Value is the variable's text, null for unset. With "2525", port 25 maps to 2525 while 80
    // stays 80.
    struct Case { const char* Value; uint16_t Port, Expected; };
    const Case cases[] = {
        {nullptr, 25, 25},
        {"2525", 25, 2525},
        {"2525", 80, 80},
        {"", 25, 25},
        {"25x", 25, 25},          // not a number: ignored
        {"70000", 25, 25},        // no such port
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "OXEL_SMTP_PORT=" << (c.Value ? c.Value : "<unset>") << " port " << c.Port);
        oxel::test::CScopedVariable port("OXEL_SMTP_PORT", c.Value);
        EXPECT_EQ(c.Expected, ws::MapPort(c.Port));
    }
}
