// The logging client: registration, greeting and record bytes as a service receives them, and
// the behaviour without a service or with one that stops reading.
#include "framework/core/LogClient.h"

#include "platform/win32/Mailslot.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeLogService.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace oxel::core {
namespace {

using test::CFakeLogService;
using test::Utf16At;

constexpr char ServiceMailslot[] = "\\\\.\\mailslot\\oxel_logging_service_mailslot";

uint32_t Uint32At(const std::vector<uint8_t>& _bytes, size_t _offset)
{
    uint32_t value = 0;
    std::memcpy(&value, _bytes.data() + _offset, 4);
    return value;
}

// The greeting's texts after "oxellog1", and whether it ends in the extra zero character.
std::vector<std::wstring> GreetingParts(const std::vector<uint8_t>& _greeting)
{
    std::vector<std::wstring> parts;
    size_t offset = 0;
    for (int i = 0; i < 3; ++i)
    {
        parts.push_back(Utf16At(_greeting, offset));
        offset += 2 * (parts.back().size() + 1);
    }
    EXPECT_EQ(offset + 2, _greeting.size());
    return parts;
}

// Takes the client's registration and its greeting: the service is then ready for records.
void AcceptWithGreeting(CFakeLogService& _service)
{
    ASSERT_TRUE(_service.AcceptClient());
    uint32_t length = 0;
    std::vector<uint8_t> greeting;
    ASSERT_TRUE(_service.ReadMessage(&length, &greeting));
}

TEST(LogClient, WithoutAServiceNothingIsSentAndNothingFails)
{
    CLogClient client(L"p", true);
    EXPECT_FALSE(client.Connect());
    EXPECT_FALSE(client.Send(L"core", CLogClient::Warning, L"text"));
    CSubSystemLogClient channel(&client, L"core");
    EXPECT_FALSE(channel.LogString(CLogClient::Error, L"text"));
    EXPECT_FALSE(channel.LogFormat(CLogClient::Error, "%d", 5));

    CSubSystemLogClient silent(nullptr, L"core");
    EXPECT_FALSE(silent.LogString(CLogClient::Error, L"text"));
    EXPECT_FALSE(silent.LogString(CLogClient::Error, "text"));
}

TEST(LogClient, RegistersAndGreetsWithTheDefaultsWithoutALogIni)
{
    test::CTempDir folder;
    test::CCurrentDir current(folder.Path());
    CFakeLogService service;
    ASSERT_TRUE(service.IsListening());

    CLogClient client(L"untitled_project", true);
    ASSERT_TRUE(service.AcceptClient());
    EXPECT_NE(0u, service.ClientPid);
    EXPECT_EQ(std::vector<std::string>{"localhost"}, service.Recipients);
    ASSERT_EQ(36u + 5, service.BlockName.size());
    const std::string uuid = service.BlockName.substr(0, 36);
    EXPECT_EQ(uuid + "_file", service.BlockName);
    EXPECT_EQ(uuid + "_readevent", service.ReadEventName);
    EXPECT_EQ(uuid + "_writeevent", service.WriteEventName);
    EXPECT_EQ(0, service.RawRegistration.back());

    uint32_t length = 0;
    std::vector<uint8_t> greeting;
    ASSERT_TRUE(service.ReadMessage(&length, &greeting));
    EXPECT_EQ(greeting.size(), length);
    const std::vector<std::wstring> parts = GreetingParts(greeting);
    EXPECT_EQ(L"oxellog1", parts[0]);
    EXPECT_EQ(L"untitled_project", parts[2]);
}

TEST(LogClient, TakesTheProjectAndTheRecipientsFromLogIni)
{
    test::CTempDir folder;
    folder.Write("log.ini", "; settings of the log\n[general]\nproject=oxel_sample\nrecepient=a,b, c\n");
    test::CCurrentDir current(folder.Path());
    CFakeLogService service;

    CLogClient client(L"untitled_project", true);
    ASSERT_TRUE(service.AcceptClient());
    EXPECT_EQ((std::vector<std::string>{"localhost", "a", "b", " c"}), service.Recipients);
    uint32_t length = 0;
    std::vector<uint8_t> greeting;
    ASSERT_TRUE(service.ReadMessage(&length, &greeting));
    EXPECT_EQ(L"oxel_sample", GreetingParts(greeting)[2]);
}

TEST(LogClient, SendsRecordsWithTimeChannelLevelAndText)
{
    CFakeLogService service;
    CLogClient client(L"p", true);
    ASSERT_TRUE(service.AcceptClient());
    uint32_t length = 0;
    std::vector<uint8_t> record;
    ASSERT_TRUE(service.ReadMessage(&length, &record));          // the greeting

    CSubSystemLogClient channel(&client, L"core");
    ASSERT_TRUE(channel.LogString(CLogClient::Warning, L"BeginScene failed!"));
    ASSERT_TRUE(service.ReadMessage(&length, &record));
    EXPECT_EQ(72u, length);                     // 4 + 16 + 10 + 4 + 38
    ASSERT_EQ(72u, record.size());
    EXPECT_EQ(72u, Uint32At(record, 0));
    const uint16_t year = static_cast<uint16_t>(record[4] | record[5] << 8);
    const uint16_t month = static_cast<uint16_t>(record[6] | record[7] << 8);
    EXPECT_GE(year, 2020);
    EXPECT_TRUE(month >= 1 && month <= 12) << month;
    EXPECT_EQ(L"core", Utf16At(record, 20));
    EXPECT_EQ(20u, Uint32At(record, 30));
    EXPECT_EQ(L"BeginScene failed!", Utf16At(record, 34));

    struct Case { const char* Label; std::function<bool()> Log; std::wstring Text; };
    const Case cases[] = {
        {"narrow text, system code page", [&] { return channel.LogString(CLogClient::Info, "caf\xC3\xA9"); },
         L"caf\u00E9"},
        {"wide format, %s takes wide text", [&] { return channel.LogFormat(CLogClient::Info, L"%s=%d", L"x", 5); },
         L"x=5"},
        {"narrow format", [&] { return channel.LogFormat(CLogClient::Info, "%s:%u", "y", 7u); }, L"y:7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_TRUE(c.Log());
        ASSERT_TRUE(service.ReadMessage(&length, &record));
        EXPECT_EQ(c.Text, Utf16At(record, 34));
    }
}

TEST(LogClient, CutsTheTextOfARecordTooLongForTheBlock)
{
    CFakeLogService service;
    CLogClient client(L"p", true);
    ASSERT_NO_FATAL_FAILURE(AcceptWithGreeting(service));
    uint32_t length = 0;
    std::vector<uint8_t> record;
    ASSERT_TRUE(client.Send(L"misc", CLogClient::Error, std::wstring(40000, L'x')));
    ASSERT_TRUE(service.ReadMessage(&length, &record));
    EXPECT_EQ(CLogClient::MaxPayloadBytes, length);
    ASSERT_EQ(length, record.size());
    EXPECT_EQ(L"misc", Utf16At(record, 20));
    EXPECT_EQ(30u, Uint32At(record, 30));
    const std::wstring text = Utf16At(record, 34);
    EXPECT_EQ((length - 34 - 2) / 2, text.size());
    EXPECT_EQ(0, record[length - 1]);
    EXPECT_EQ(0, record[length - 2]);
}

// A service whose reader is held: a frame's worth of records is logged and every call returns
// while it is held; what the queue cannot take is dropped, and once the service reads again it
// gets the records queued, in their order, and one record with the number dropped.
TEST(LogClient, AServiceThatDoesNotReadNeverHoldsTheCallerUp)
{
    constexpr uint32_t QueueRecords = 16;
    constexpr int FrameRecords = 100;
    CFakeLogService service;
    CLogClient client(L"p", true, QueueRecords);
    ASSERT_NO_FATAL_FAILURE(AcceptWithGreeting(service));       // then the reader is held

    // From two threads, each record numbered by its thread.
    std::vector<bool> queued[2];
    const auto log = [&](int _thread) {
        CSubSystemLogClient channel(&client, _thread == 0 ? L"first" : L"second");
        for (int i = 0; i < FrameRecords; ++i)
            queued[_thread].push_back(channel.LogFormat(CLogClient::Info, "record %d", i));
    };
    std::thread other(log, 1);
    log(0);
    other.join();
    size_t accepted = 0;
    for (const std::vector<bool>& thread : queued)
        accepted += static_cast<size_t>(std::count(thread.begin(), thread.end(), true));
    const size_t dropped = 2 * FrameRecords - accepted;
    EXPECT_GE(accepted, QueueRecords);
    EXPECT_TRUE(client.IsConnected());

    // The reader goes on: every record queued arrives, each thread's in its order, and the drops are
    // reported as the service takes records again (the socket's buffer may let a report through while
    // the threads still log, so the count can come in more than one report).
    uint32_t length = 0;
    std::vector<uint8_t> record;
    int next[2] = {0, 0};
    size_t records = 0;
    size_t reported = 0;
    while (records < accepted || reported < dropped)
    {
        ASSERT_TRUE(service.ReadMessage(&length, &record))
            << "after " << records << " of " << accepted << " records and " << reported << " of " << dropped
            << " drops";
        const std::wstring channel = Utf16At(record, 20);
        const std::wstring text = Utf16At(record, 20 + 2 * (channel.size() + 1) + 4);
        if (channel == L"core")
        {
            unsigned long count = 0;
            ASSERT_EQ(1, std::swscanf(text.c_str(), L"%lu log records were dropped while the logging service did not read",
                                      &count))
                << text;
            EXPECT_EQ(std::to_wstring(count) + L" log records were dropped while the logging service did not read",
                      text);
            reported += count;
            continue;
        }
        const int thread = channel == L"first" ? 0 : 1;
        int number = -1;
        ASSERT_EQ(1, std::swscanf(text.c_str(), L"record %d", &number)) << text;
        while (next[thread] < FrameRecords && !queued[thread][static_cast<size_t>(next[thread])])
            ++next[thread];
        EXPECT_EQ(next[thread], number) << "out of order on its thread";
        ++next[thread];
        ++records;
    }
    EXPECT_EQ(dropped, reported);
    EXPECT_TRUE(client.Flush(test::WaitTimeoutMs));
}

// A service that takes the greeting and then stops reading for good: the sender gives up after
// its 5 s wait, and logging is off for the rest of the run; the callers never wait for it.
TEST(LogClient, StopsLoggingOnceTheServiceHasNotReadFor5s)
{
    CFakeLogService service;
    CLogClient client(L"p", true);
    ASSERT_NO_FATAL_FAILURE(AcceptWithGreeting(service));
    EXPECT_TRUE(client.Send(L"core", CLogClient::Info, L"read, not answered"));
    EXPECT_TRUE(client.Send(L"core", CLogClient::Info, L"queued, then given up"));
    ASSERT_TRUE(test::WaitUntil([&] { return !client.IsConnected(); })) << "the sender never gave up";
    EXPECT_FALSE(client.Send(L"core", CLogClient::Info, L"dropped"));
    EXPECT_TRUE(client.Flush(test::WaitTimeoutMs));             // nothing is left waiting
}

}  // namespace
}  // namespace oxel::core

namespace oxel::core {
namespace {

TEST(LogClient, OurServicePrintsTheRecordsOfAClient)
{
    const std::filesystem::path program = std::filesystem::current_path() / "oxel_log_service";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    test::CTempDir folder;
    const std::filesystem::path output = folder.Path() / "service.txt";
    test::CChildProcess service(program, {"--sizes"}, output);
    ASSERT_TRUE(service.IsRunning());

    // The service binds its socket some time after it starts; the client looks for it only once.
    ASSERT_TRUE(test::WaitUntil([] { return platform::CMailslotWriter().Open(ServiceMailslot); }, test::ChildTimeoutMs))
        << "the service never made its mailslot:\n" << service.Output();
    CLogClient client(L"untitled_project", true);
    ASSERT_TRUE(client.Send(L"core", CLogClient::Trace, L"hello"));
    CSubSystemLogClient channel(&client, L"core");
    ASSERT_TRUE(channel.LogString(CLogClient::Warning, L"BeginScene failed!"));

    const std::string printed = test::WaitForText(output, "BeginScene failed!", test::ChildTimeoutMs);
    EXPECT_NE(std::string::npos, printed.find("project untitled_project")) << printed;
    EXPECT_NE(std::string::npos, printed.find("[core] 20 BeginScene failed! (72 bytes)")) << printed;
}

// Logs from its destructor, as a global that releases settings at exit does.
struct LogsAtExit
{
    ~LogsAtExit() { graphics::GetLog().LogString(CLogClient::Info, L"logged at exit"); }
};

// A global made before a channel's first use ends after it; what it logs at exit still goes
// through the channel. Under the sanitizers the child's end fails on a channel already gone.
TEST(LogClient, AGlobalLogsThroughAChannelFromItsDestructorAtExit)
{
    if (test::RunThisTestInChild("the process whose global logs at exit"))
        return;
    static LogsAtExit global;
    test::CLogRecorder recorder;
    // The channel is made now, after the global.
    EXPECT_TRUE(graphics::GetLog().LogString(CLogClient::Info, L"logged while running"));
    EXPECT_TRUE(recorder.WaitFor(L"logged while running"));
}

}  // namespace
}  // namespace oxel::core
