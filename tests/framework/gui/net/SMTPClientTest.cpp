// The mail client against a scripted mail server on 127.0.0.1.
#include "framework/gui/net/SMTPClient.h"

#include "framework/misc/Base64.h"
#include "platform/win32/Text.h"
#include "tests/support/HTTPDownload.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MailPeer.h"
#include "tests/support/NetSeams.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace oxel::gui {
namespace {

using test::CPeerConnection;
using test::AcceptingServer;
using test::CScriptedPeer;
using test::Mail;

// The text between a part's empty line and its next boundary, with the line breaks taken out.
std::string SectionBase64(const std::string& _data, size_t _part)
{
    // _part counts from zero, so the loop runs _part + 1 times, and at + 1 moves each search past
    // the delimiter found before. The CR LF in the searched text leaves out the closing delimiter,
    // which has two more dashes there. The boundary in the mail's header does not match either: it
    // has ten dashes, a delimiter line twelve.
    size_t at = 0;
    for (size_t i = 0; i <= _part; ++i)
        at = _data.find("------------DA160DF1380FFA3\r\n", at + 1);
    // The first empty line after the delimiter ends the part's own headers; the 4 steps over its
    // two line ends.
    const size_t start = _data.find("\r\n\r\n", at) + 4;
    // Searched without a line end, so that the last part can be ended by the closing delimiter as
    // well as by a further part's.
    const size_t end = _data.find("------------DA160DF1380FFA3", start);
    // Line breaks inside the section and before the next delimiter stay in the result. The test of
    // empty parts compares them directly.
    return _data.substr(start, end - start);
}

// Turns a section back into bytes with the framework's own decoder. A failure comes back as a
// marker text instead of an exception, so the caller's comparison fails and prints it.
std::string Decode(const std::string& _base64)
{
    // The decoder takes wide text. Base64 is ASCII, so widening character by character keeps its
    // value.
    std::wstring text(_base64.begin(), _base64.end());
    // Four base64 characters carry at most three bytes, so a buffer as long as the input is large
    // enough.
    std::string out(_base64.size(), '\0');
    unsigned int capacity = static_cast<unsigned int>(out.size());
    misc::CBase64 decoder;
    if (!decoder.Decode(text.c_str(), static_cast<int>(text.size()), reinterpret_cast<unsigned char*>(out.data()),
                        &capacity))
        return "<undecodable>";
    // capacity goes in as the buffer's size and comes back as the number of bytes written; without
    // the cut the result would end in zero bytes.
    out.resize(capacity);
    return out;
}

// Shared ground for the tests that run a whole mail. Each starts a scripted server, points
// OXEL_SMTP_PORT at its port, calls Send, waits until the client is idle and then compares state,
// log or received mail. Mail, server, port and client are declared in that order, so the client
// goes first and the mail that the server fills goes last.
class SMTPClient : public testing::Test
{
protected:
    // False means the wait timed out with the client still busy. Callers assert on it, because
    // state and received data are final only once the client is idle.
    bool WaitIdle(CSMTPClient& _client) { return test::WaitUntil([&] { return !_client.IsBusy(); }); }
    // The same wait with a longer limit, for attachments of many MiB.
    bool WaitIdleLarge(CSMTPClient& _client)
    {
        return test::WaitUntil([&] { return !_client.IsBusy(); }, test::LargeMailTimeoutMs);
    }

    // Lets a test send to a host name such as mail.example.com and still reach the scripted server
    // on this machine.
    test::CLoopbackResolver m_Resolver;
    test::CTempDir m_Folder;
};

// Covers one complete mail: the commands, the header block, both parts and the end mark. The later
// tests each vary one aspect of this run.
TEST_F(SMTPClient, AMailGoesOutWithItsDialogueAndDecodableParts)
{
    Mail mail;
    // The reply to EHLO comes in two pieces that break inside a line: 1000 and 0000 join to SIZE
    // 10000000.
    CScriptedPeer server(AcceptingServer(mail, {"250-mail.example.com\r\n250-SIZE 1000", "0000\r\n250 HELP\r\n"}));
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
    // Every line starts with a dot, yet no dot has to be doubled on the way, since base64 has
    // none. The 40 lines make 950 bytes, or 1268 base64 characters, enough to need wrapping.
    std::wstring body;
    for (int i = 0; i < 40; ++i)
        body += L".line " + std::to_wstring(i) + L" of the report\r\n";
    // UTF-16 text with its mark: "Héllo\r\nwörld", sent as its 8-bit text.
    const std::string utf16("\xFF\xFE" "H\0\xE9\0l\0l\0o\0\r\0\n\0w\0\xF6\0r\0l\0d\0", 26);
    // The file lies in a subfolder, so the check for the bare name report.xml below also shows
    // that the path is not sent.
    const auto attachment = m_Folder.Write("logs/report.xml", utf16);
    boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
    client->Send(L"mail.example.com", L"player@example.com", L"Brim <brim@example.com>", L"Crash report", body,
                 attachment.wstring());
    ASSERT_TRUE(WaitIdle(*client));
    EXPECT_EQ(CSMTPClient::StateTransferringSuccessful, client->GetState());
    EXPECT_FLOAT_EQ(1.0f, client->GetProgress());
    // The whole list is compared, so an extra, missing or reordered command fails. The envelope
    // sender is empty; the sender's text appears only in the FROM header.
    EXPECT_EQ(std::vector<std::string>({"EHLO mail.example.com\r\n", "MAIL FROM: <>\r\n", "RCPT TO: <player@example.com>\r\n",
                                        "DATA\r\n", "QUIT\r\n"}),
              mail.Commands);

    const std::string& data = mail.Data;
    // The clock's value can't be foreseen, so only the form is checked: English names, two-digit
    // day and time fields, zone +0000. The anchor demands that DATE is the very first header.
    EXPECT_TRUE(std::regex_search(data, std::regex("^DATE: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} "
                                                   "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                                                   "[0-9]{2}:[0-9]{2}:[0-9]{2} \\+0000\r\n")))
        << data.substr(0, 60);
    // One long text instead of a check for each header, which also fixes their order and that
    // nothing stands between them.
    EXPECT_NE(std::string::npos,
              data.find("\r\nFROM: Brim <brim@example.com>\r\nTo: player@example.com\r\nSubject: Crash report\r\n"
                        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"----------DA160DF1380FFA3\"\r\n\r\n"
                        "------------DA160DF1380FFA3\r\nContent-Type: text/plain; charset=utf-8\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\n"));
    EXPECT_NE(std::string::npos,
              data.find("------------DA160DF1380FFA3\r\nContent-Type: application/xml; name=\"report.xml\"\r\n"
                        "Content-transfer-encoding: base64\r\n"
                        "Content-Disposition: attachment; filename=\"report.xml\"\r\n\r\n"));
    const std::string end = "------------DA160DF1380FFA3--\r\n\r\n.\r\n";
    // find returns the first match, so equality proves both that the end mark closes the data and
    // that it occurs just once.
    EXPECT_EQ(data.size() - end.size(), data.find(end));
    std::istringstream lines(data);
    // Runs over all received lines, so headers and delimiters are held to the limit too.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 77u) << line;            // 76 and the CR
    // The body is plain ASCII, so narrowing it character by character gives the bytes expected.
    EXPECT_EQ(std::string(body.begin(), body.end()), Decode(SectionBase64(data, 0)));
    // The attachment arrives as UTF-8 and without its mark: the unit 0x00E9 became C3 A9. Its CR
    // LF is kept.
    EXPECT_EQ("H\xC3\xA9llo\r\nw\xC3\xB6rld", Decode(SectionBase64(data, 1)));
}

// The conversion from UTF-16 works on a file read in blocks, so a character cut by a block's end
// has to be carried over to the next block.
TEST_F(SMTPClient, AUtf16AttachmentBecomesItsTextAcrossBlocks)
{
    // A surrogate pair's halves fall on both sides of the first 64 KiB block.
    std::u16string units = u"x";
    std::string expected = "x";
    // Stops once the units fill 200000 bytes, a little more than three blocks of 64 KiB, so
    // several block ends are crossed.
    for (int i = 0; units.size() * 2 < 200000; ++i)
    {
        // Three passes add 4 + 2 + 4 = 10 bytes of UTF-16. After the mark and the x, the pairs
        // start at file offsets 4, 14, 24 and so on. One starts at 65534: its first half fills the
        // block's last two bytes and its second half starts at 65536. Changing the leading x or
        // the pattern would move it away from the edge.
        units += i % 3 == 0 ? u"\U0001F600" : i % 3 == 1 ? u"\u00e9" : u"ab";
        expected += i % 3 == 0 ? "\xF0\x9F\x98\x80" : i % 3 == 1 ? "\xC3\xA9" : "ab";
    }
    std::string bytes("\xFF\xFE", 2);
    // Low byte first, as the mark FF FE announces.
    for (char16_t unit : units)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    const auto attachment = m_Folder.Write("text.xml", bytes);
    Mail mail;
    CScriptedPeer server(AcceptingServer(mail, {"250 ok\r\n"}));
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
    boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
    client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", attachment.wstring());
    ASSERT_TRUE(WaitIdle(*client));
    EXPECT_EQ(CSMTPClient::StateTransferringSuccessful, client->GetState());
    // Compared as a bool, so that a mismatch does not print two texts of about 160000 bytes each.
    EXPECT_TRUE(expected == Decode(SectionBase64(mail.Data, 1)));
}

// In a reply of several lines, a hyphen after the code means more lines follow and a blank marks
// the last. The client has to find that last line however the bytes arrive.
TEST_F(SMTPClient, RepliesAreReadToTheirLastLine)
{
    // Starts with 22 bytes; 32 filler lines of 7 bytes bring it to 246, where the loop stops.
    std::string exact = "250-mail.example.com\r\n";
    while (exact.size() < 256 - 10)
        exact += "250-X\r\n";
    // Fills the remaining 10 bytes with the closing line: the code and blank take 4, the Ys 256 -
    // 246 - 2 - 4 = 4, the CR LF 2.
    exact += std::string(256 - exact.size() - 2 - 4, 'Y').insert(0, "250 ") + "\r\n";
    ASSERT_EQ(256u, exact.size());
    struct Case { const char* Label; std::vector<std::string> Reply; };
    // In the third case the first packet ends right after the code, so whether that line is the
    // last can't be told until the next packet comes.
    const Case cases[] = {
        {"a reply of exactly 256 bytes", {exact}},
        {"a reply in two packets", {"250-mail.example.com\r\n250-PIPEL", "INING\r\n250 8BITMIME\r\n"}},
        {"the last line split before its blank", {"250-a\r\n250", " b\r\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        // Mail and server are new for each case, so one case's data can't satisfy another's
        // checks.
        Mail mail;
        CScriptedPeer server(AcceptingServer(mail, c.Reply));
        test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
        boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
        client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", L"");
        ASSERT_TRUE(WaitIdle(*client));
        EXPECT_EQ(CSMTPClient::StateTransferringSuccessful, client->GetState());
        // Without an attachment the text part is followed by the closing boundary.
        EXPECT_NE(std::string::npos, mail.Data.find("\r\n\r\nYg==\r\n------------DA160DF1380FFA3--\r\n"));
    }
}

// A path that gives no content must neither hold up nor fail the mail: it still goes out, with the
// part present but empty.
TEST_F(SMTPClient, AnAttachmentThatIsNoRegularFileGoesAsAnEmptyPart)
{
    struct Case
    {
        const char* Label;
        // Creates the case's object in the folder it is given and returns the path to attach. It
        // runs inside the loop, as each case has its own folder.
        std::function<std::filesystem::path(const std::filesystem::path&)> Make;
    };
    const Case cases[] = {
        {"a missing file", [](const std::filesystem::path& _folder) { return _folder / "none.xml"; }},
        {"a pipe that no one writes",
         [](const std::filesystem::path& _folder) {
             const auto path = _folder / "pipe.xml";
             // Opening a pipe to read blocks until someone opens it to write, so a client that
             // simply opened this path would hang.
             EXPECT_EQ(0, mkfifo(path.c_str(), 0600));
             return path;
         }},
        {"a folder",
         [](const std::filesystem::path& _folder) {
             const auto path = _folder / "folder.xml";
             std::filesystem::create_directory(path);
             return path;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        test::CTempDir folder;
        const std::filesystem::path attachment = c.Make(folder.Path());
        Mail mail;
        CScriptedPeer server(AcceptingServer(mail, {"250 ok\r\n"}));
        test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
        boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
        client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"", attachment.wstring());
        // Kept in a variable rather than asserted here, because a stuck worker has to be let go
        // before a failed assertion leaves the test and destroys the client.
        const bool idle = WaitIdle(*client);
        if (!idle && std::filesystem::is_fifo(attachment))
        {
            // A worker stuck opening the pipe goes on once a writer comes and goes.
            const int writer = open(attachment.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // With O_NONBLOCK the open fails at once if no one is reading the pipe, so the
            // clean-up can't hang either; then there is nothing to close.
            if (writer >= 0)
                close(writer);
        }
        ASSERT_TRUE(idle);
        EXPECT_EQ(CSMTPClient::StateTransferringSuccessful, client->GetState());
        EXPECT_EQ("\r\n", SectionBase64(mail.Data, 0));          // an empty body: an empty line
        EXPECT_EQ("\r\n\r\n", SectionBase64(mail.Data, 1));      // no content, its line end, the empty line
    }
}

// Abort and the destructor may wait for the worker only for a limited time. Here the worker can't
// react, so both have to return with it still running.
TEST_F(SMTPClient, AbortAndTheDestructorReturnWhileTheWorkerIsHeldElsewhere)
{
    const auto attachment = m_Folder.Write("a.xml", "x");
    Mail mail;
    CScriptedPeer server(AcceptingServer(mail, {"250 ok\r\n"}, false));
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
    boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
    client->SetTimeout(100);
    // The worker is held where no wake-up reaches it (as by a slow disk) until the test lets go.
    std::atomic<bool> held{false};
    // released is the test's signal to the hook, hook_returned the hook's answer. A call that
    // waited for the worker would come back only after the hook had given up its own wait, and so
    // would find hook_returned set.
    std::atomic<bool> released{false};
    std::atomic<bool> hook_returned{false};
    // Runs on the worker and refers to the test's local flags, so the test must not end before the
    // hook has returned. The last wait sees to that.
    client->SetBlockHook([&] {
        held = true;
        test::WaitUntil([&] { return released.load(); });
        hook_returned = true;
    });
    client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", attachment.wstring());
    // Abort must meet a worker that is already inside the hook; without this wait it could stop
    // the mail earlier and prove nothing.
    ASSERT_TRUE(test::WaitUntil([&] { return held.load(); }));
    client->Abort();
    EXPECT_FALSE(hook_returned.load()) << "Abort waited for the held worker";
    // Still busy after Abort, unlike the other tests of Abort, where the worker can be stopped and
    // the client is idle on return.
    EXPECT_TRUE(client->IsBusy());
    // Drops the test's reference, so the destructor runs while the worker is still in the hook.
    client.reset();
    EXPECT_FALSE(hook_returned.load()) << "the destructor waited for the held worker";
    released = true;
    // The worker, let go, ends the mail on its own and closes the connection.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Finished() == 1; }));
    EXPECT_TRUE(hook_returned.load());
}

// In all three cases the dialogue fails before a usable greeting, which counts as a failure to
// connect, not to transfer.
TEST_F(SMTPClient, ServersThatRefuseOrSayNothingEndTheMail)
{
    // Only silence needs the short time-out; a server that answers gets time enough to be read
    // on a loaded machine.
    struct Case { const char* Label; std::string Greeting; int State; int TimeoutMs; };
    // An empty greeting stands for a server that stays silent, and the text <close> for one that
    // hangs up; neither is sent as it stands.
    const Case cases[] = {
        {"a 421 greeting", "421 too busy\r\n", CSMTPClient::StateConnectingFailed, 30000},
        {"silence", "", CSMTPClient::StateConnectingFailed, 50},
        {"a close", "<close>", CSMTPClient::StateConnectingFailed, 30000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        test::CLogRecorder log;
        // Returning from the handler ends the connection. The other cases wait for the client to
        // close, so that it is the client that ends the mail.
        CScriptedPeer server([&](CPeerConnection& _connection) {
            if (c.Greeting == "<close>")
                return;
            if (!c.Greeting.empty())
                _connection.Write(c.Greeting);
            _connection.WaitClosed();
        });
        test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
        boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
        client->SetTimeout(c.TimeoutMs);
        client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", L"");
        ASSERT_TRUE(WaitIdle(*client));
        EXPECT_EQ(c.State, client->GetState());
        if (c.Greeting == "421 too busy\r\n")
        {
            // The server's own words have to reach the log, since the state alone does not tell a
            // refusal from silence.
            EXPECT_TRUE(log.WaitFor(L"421 too busy\r\n"));
        }
        if (c.Greeting.empty())
        {
            EXPECT_TRUE(log.WaitFor(L"The operation did not complete in time."));
        }
    }
}

// These texts end up in command lines and headers, where a line break would start a new line: a
// recipient holding CR LF and RCPT TO would add a second recipient.
TEST_F(SMTPClient, UnsafeTextsAreRefusedBeforeAnyConnection)
{
    Mail mail;
    CScriptedPeer server(AcceptingServer(mail, {"250 ok\r\n"}));
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
    struct Case { const char* Label; std::wstring Server, To, From, Subject, Attachment; };
    // Each row spoils one field and keeps the others valid, so a refusal can only come from that
    // field. The text with a NUL is given its length, as it would otherwise end at the NUL.
    const Case cases[] = {
        {"CR LF in to", L"127.0.0.1", L"a@b\r\nRCPT TO: <c@d>", L"f", L"s", L""},
        {"'>' in to", L"127.0.0.1", L"a@b>", L"f", L"s", L""},
        {"a blank in to", L"127.0.0.1", L"a @b", L"f", L"s", L""},
        {"LF in from", L"127.0.0.1", L"a@b", L"f\nBcc: x@y", L"s", L""},
        {"CR in subject", L"127.0.0.1", L"a@b", L"f", L"s\rX", L""},
        {"NUL in subject", L"127.0.0.1", L"a@b", L"f", std::wstring(L"s\0X", 3), L""},
        {"LF in the attachment's name", L"127.0.0.1", L"a@b", L"f", L"s", L"dir\\a\nb.xml"},
        {"CR LF in server", L"mail.example.com\r\nMAIL FROM: <x>", L"a@b", L"f", L"s", L""},
        {"server not a host name", L"mail_example com", L"a@b", L"f", L"s", L""},
        {"server an empty text", L"", L"a@b", L"f", L"s", L""},
        {"server a bad address", L"300.1.2.3", L"a@b", L"f", L"s", L""},
        {"an empty to", L"127.0.0.1", L"", L"f", L"s", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        test::CLogRecorder log;
        boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
        client->Send(c.Server, c.To, c.From, c.Subject, L"body", c.Attachment);
        // Checked right after Send without a wait: the refusal happens inside the call, before the
        // client becomes busy.
        EXPECT_FALSE(client->IsBusy());
        EXPECT_EQ(CSMTPClient::StateTransferringFailed, client->GetState());
        EXPECT_TRUE(log.WaitFor(L"SMTP client 'mail': the mail's addresses or headers are unsafe, mail refused"));
    }
    // One server serves all the cases, so a single connection from any of them shows up here.
    EXPECT_EQ(0, server.Connections());
}

// Abort has to take effect between blocks. The hook counts the blocks, and holding the third makes
// sure the stop arrives in the middle of the mail, not after its end.
TEST_F(SMTPClient, AbortDuringALargeAttachmentReturnsAfterAtMostOneMoreBlock)
{
    const auto attachment = m_Folder.Write("big.xml", std::string(40 << 20, 'x'));
    Mail mail;
    CScriptedPeer server(AcceptingServer(mail, {"250 ok\r\n"}, false));
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
    boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
    std::atomic<int> built{0};
    // Stays -1 unless the third block got past its wait, so the check for 3 below also proves that
    // the hold took place.
    std::atomic<int> built_at_stop{-1};
    // The third block waits until the stop has been asked for.
    client->SetBlockHook([&] {
        if (++built == 3)
        {
            // Ends as soon as Abort has set the request. Without this hold a fast machine could
            // send the whole mail before Abort is called.
            test::WaitUntil([&] { return client->IsStopRequested(); });
            built_at_stop = built.load();
        }
    });
    client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", attachment.wstring());
    ASSERT_TRUE(test::WaitUntil([&] { return built.load() >= 3; }));
    client->Abort();
    EXPECT_FALSE(client->IsBusy());
    EXPECT_EQ(CSMTPClient::StateCancelled, client->GetState());
    ASSERT_EQ(3, built_at_stop.load());
    // The worker may finish one block it had begun before it sees the request; a second would mean
    // that the request is not looked at between blocks.
    EXPECT_LE(built.load() - built_at_stop.load(), 1);
}

// The attachment has to be read, encoded and sent piece by piece: 16 MiB held whole, or its 21 MiB
// of base64, would break the limit of 8 MiB.
TEST_F(SMTPClient, AMailWithALargeAttachmentHoldsOnlyAFewBlocks)
{
    const auto attachment = m_Folder.Write("big.xml", std::string(16 << 20, 'x'));
    Mail mail;
    CScriptedPeer server(AcceptingServer(mail, {"250 ok\r\n"}, false));
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
    // Created after the file is written, so the 16 MiB text built for it comes before the
    // measurement. The server runs in this process, so what it holds counts as well.
    const test::CPeakMemory memory;
    boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
    client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", attachment.wstring());
    ASSERT_TRUE(WaitIdleLarge(*client));
    EXPECT_EQ(CSMTPClient::StateTransferringSuccessful, client->GetState());
    EXPECT_LT(memory.GrowthBytes(), 8u << 20);
}

// A shortened attachment does not fail the mail; the log is the one place where the loss shows.
TEST_F(SMTPClient, AnAttachmentCutShortIsLoggedOnce)
{
    struct Case
    {
        const char* Label;
        std::string Content;
        std::wstring Record;                    // empty: none
    };
    // The literal with 0x1A is split because the escape would otherwise take in the e and f that
    // follow. The second content is 5 bytes over the limit, and its record names the limit itself,
    // 32 * 1048576 = 33554432.
    const Case cases[] = {
        {"a byte 0x1A", std::string("abc\r\nd\x1A" "efg", 9),
         L"SMTP client 'mail': attachment 'cut.xml' cut at a byte 0x1A; 5 bytes of it sent"},
        {"past 32 MiB", std::string(CSMTPClient::AttachmentLimitBytes + 5, 'y'),
         L"SMTP client 'mail': attachment 'cut.xml' cut at 32 MiB; 33554432 bytes of it sent"},
        {"whole", "abc\r\n", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const auto attachment = m_Folder.Write("cut.xml", c.Content);
        Mail mail;
        CScriptedPeer server(AcceptingServer(mail, {"250 ok\r\n"}, false));
        test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
        test::CLogRecorder log;
        boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
        client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", attachment.wstring());
        ASSERT_TRUE(WaitIdleLarge(*client));
        EXPECT_EQ(CSMTPClient::StateTransferringSuccessful, client->GetState());
        // Brings the recorder up to date before counting; the case that expects no record would
        // otherwise pass on one that is merely late.
        ASSERT_TRUE(log.Sync());
        size_t cut_records = 0;
        // Counts cut records of whatever wording, while the check of the full text below counts
        // exact ones. Together they also catch a second record that is worded differently.
        for (const auto& record : log.Records())
            cut_records += record.Text.find(L"' cut ") != std::wstring::npos ? 1 : 0;
        EXPECT_EQ(c.Record.empty() ? 0u : 1u, cut_records);
        if (!c.Record.empty())
        {
            EXPECT_EQ(1u, log.Count(c.Record));
        }
    }
}

// A time-out that starts anew with every byte would let a slow server hold the client for long:
// 506 bytes at 20 ms each take about 10 s. The deadline of 300 ms covers the dialogue as a whole.
TEST_F(SMTPClient, TheDeadlineEndsAGreetingTrickledByteByByte)
{
    const std::string greeting = "220 " + std::string(500, 'x') + "\r\n";
    std::atomic<size_t> sent{0};
    CScriptedPeer server([&](CPeerConnection& _connection) {
        // Each byte comes well within every single wait's time-out.
        for (char c : greeting)
        {
            // The write fails once the client has closed the connection, which ends the handler
            // and leaves sent below the full length.
            if (!_connection.Write(std::string(1, c)))
                return;
            ++sent;
            if (!_connection.Pause(20))
                return;
        }
    });
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
    test::CLogRecorder log;
    boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
    client->SetDeadline(300);
    client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", L"");
    ASSERT_TRUE(WaitIdle(*client));
    EXPECT_EQ(CSMTPClient::StateConnectingFailed, client->GetState());
    EXPECT_TRUE(log.WaitFor(L"SMTP dialogue past its deadline"));
    // The handler must have finished before sent is read, or the count could still grow.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Finished() == 1; }));
    EXPECT_LT(sent.load(), greeting.size());
}

// A line holding a single dot ends the mail's data, so a dot at the start of a line gets a second
// one. The start of the text counts as the start of a line, and so does the place after an LF
// without a CR. Only one dot is added: two become three.
TEST(SMTPClientText, DotsThatStartALineAreDoubled)
{
    struct Case { const char* Text; const char* Stuffed; };
    const Case cases[] = {
        {".", ".."},
        {"a.b\r\n.\r\n", "a.b\r\n..\r\n"},
        {"..x\r\nx.\r\n.y", "...x\r\nx.\r\n..y"},
        {"no dots\r\n", "no dots\r\n"},
        {"\n.\n", "\n..\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Stuffed, CSMTPClient::StuffDots(c.Text)) << c.Text;
}

// The server accepts and says nothing, so each client is caught while connecting or waiting for
// the greeting.
TEST_F(SMTPClient, AbortEndsAWaitingMailAtOnceAndAnIdleClientAtOnce)
{
    CScriptedPeer server([](CPeerConnection& _connection) { _connection.WaitClosed(); });
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(server.Port()).c_str());
    for (int i = 0; i < 50; ++i)
    {
        boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
        // Nothing has been sent yet. This Abort must return at once and must not cancel the Send
        // that follows; the first pass proves it by waiting for the connection.
        client->Abort();
        client->Send(L"127.0.0.1", L"to@example.com", L"from", L"s", L"b", L"");
        if (i == 0)
        {
            ASSERT_TRUE(test::WaitUntil([&] { return server.Connections() == 1; }));
            client->Abort();
            EXPECT_FALSE(client->IsBusy());
            EXPECT_EQ(CSMTPClient::StateCancelled, client->GetState());
            // A second Abort on a client that is already cancelled must return as well.
            client->Abort();
        }
        // The others go while busy: the destructor stops and joins them.
    }
}

}  // namespace
}  // namespace oxel::gui

namespace oxel::gui {
namespace {

// A mail server that keeps the raw message it receives: Debian's aiosmtpd on 127.0.0.1 at a
// port of its choosing, which it prints.
const char MailStoreScript[] = R"(import asyncio, email, email.policy, sys
from aiosmtpd.smtp import SMTP
class Store:
    async def handle_DATA(self, server, session, envelope):
        data = envelope.original_content or envelope.content
        message = email.message_from_bytes(data, policy=email.policy.default)
        with open(sys.argv[1] + '/subject.txt', 'w', encoding='utf-8', newline='') as f:
            f.write(str(message['subject']))
        with open(sys.argv[1] + '/body.txt', 'w', encoding='utf-8', newline='') as f:
            f.write(next(message.iter_parts()).get_content())
        with open(sys.argv[1] + '/mail.part', 'wb') as f:
            f.write(data)
        import os
        os.rename(sys.argv[1] + '/mail.part', sys.argv[1] + '/mail.eml')
        return '250 OK'
async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Store()), '127.0.0.1', 0)
    print('port', server.sockets[0].getsockname()[1], 'ready', flush=True)
    await server.serve_forever()
asyncio.run(main())
)";

// A real mail server and Python's mail parser check what the scripted server can't: that other
// software understands the mail. The script renames its file to mail.eml last, so once that name
// exists the subject and body files are complete.
TEST(SMTPClientProcess, ARealServerStoresTheMailAndItsPartsDecodeIntact)
{
    test::CLoopbackResolver resolver;
    test::CTempDir folder;
    const auto script = folder.Write("store.py", MailStoreScript);
    const std::filesystem::path output = folder.Path() / "server.log";
    // Debian's own interpreter: another one earlier on the path may lack its modules.
    test::CChildProcess server("/usr/bin/python3", {"-u", script.string(), folder.Path().string()}, output);
    // The script prints ready after the number, so waiting for it ensures that the port has been
    // read whole.
    const std::string banner = test::WaitForText(output, " ready", test::ChildTimeoutMs);
    const size_t at = banner.find("port ");
    ASSERT_NE(std::string::npos, at) << banner;
    // atoi stops at the blank after the digits, so only the number reaches the variable; the 5
    // steps over the word port and its blank.
    test::CScopedVariable port("OXEL_SMTP_PORT", std::to_string(std::atoi(banner.c_str() + at + 5)).c_str());

    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "<entry id=\"" + std::to_string(i) + "\"/>\n";
    const auto attachment = folder.Write("scores.xml", text);
    // The lone dot would end the mail early if it went out as plain text, and the accented letters
    // need the declared utf-8.
    const std::wstring body = L"Scores attached, \u00e9t\u00e9 \u2713.\r\n.\r\nThe line above is a lone dot.\r\n";
    // Long enough for several encoded words, with characters of two, three and four bytes.
    std::wstring subject = L"Scores";
    // Each pass adds 15 bytes of UTF-8, which makes 186 with the first word, far more than the 75
    // characters one encoded word may have.
    for (int i = 0; i < 12; ++i)
        subject += L" \u00fcber \u20ac \U0001F600";
    boost::intrusive_ptr<CSMTPClient> client(new CSMTPClient(L"mail"));
    client->Send(L"127.0.0.1", L"player@example.com", L"brim@example.com", subject, body, attachment.wstring());
    ASSERT_TRUE(test::WaitUntil([&] { return !client->IsBusy(); }, test::ChildTimeoutMs));
    EXPECT_EQ(CSMTPClient::StateTransferringSuccessful, client->GetState()) << server.Output();

    // Waits for the closing delimiter in the stored file before anything is decoded.
    const std::string mail = test::WaitForText(folder.Path() / "mail.eml", "DA160DF1380FFA3--", test::ChildTimeoutMs);
    // The parts are decoded here from the raw mail, while the body and subject files hold what
    // Python's parser made of it. A mistake shared by the client and the framework's decoder would
    // show in those.
    EXPECT_EQ(platform::ToUtf8(body), Decode(SectionBase64(mail, 0)));
    EXPECT_EQ(text, Decode(SectionBase64(mail, 1)));
    EXPECT_EQ(platform::ToUtf8(subject), test::ReadWhole(folder.Path() / "subject.txt").value_or("<missing>"));
    EXPECT_EQ(platform::ToUtf8(body), test::ReadWhole(folder.Path() / "body.txt").value_or("<missing>"));
    server.Stop();
}

}  // namespace
}  // namespace oxel::gui
