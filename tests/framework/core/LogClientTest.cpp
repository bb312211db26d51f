// The logging client: registration, greeting and record bytes as a service receives them, and
// the behaviour without a service or with one that stops reading.
#include "framework/core/LogClient.h"

#include "platform/win32/Mailslot.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeLogService.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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
    ASSERT_TRUE(service.AcceptClient());
    uint32_t length = 0;
    std::vector<uint8_t> record;
    ASSERT_TRUE(service.ReadMessage(&length, &record));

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

// A service that takes the greeting and then stops reading: the next send waits 5 s once, then
// logging is off for the rest of the run.
TEST(LogClient, StopsLoggingAfterOneTimedOutSend)
{
    CFakeLogService service;
    CLogClient client(L"p", true);
    ASSERT_TRUE(service.AcceptClient());
    uint32_t length = 0;
    std::vector<uint8_t> record;
    ASSERT_TRUE(service.ReadMessage(&length, &record));
    ASSERT_TRUE(client.Send(L"core", CLogClient::Info, L"read, not answered"));

    using Clock = std::chrono::steady_clock;
    const Clock::time_point first = Clock::now();
    EXPECT_FALSE(client.Send(L"core", CLogClient::Info, L"times out"));
    const double waited_s = std::chrono::duration<double>(Clock::now() - first).count();
    EXPECT_GE(waited_s, 4.9);

    const Clock::time_point second = Clock::now();
    EXPECT_FALSE(client.Send(L"core", CLogClient::Info, L"dropped"));
    // Refused without a second wait: well under the 5 s a wait would take, even on a busy machine.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - second).count(), 4.0);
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

}  // namespace
}  // namespace oxel::core
