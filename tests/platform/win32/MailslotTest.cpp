// The mailslot stand-in: a datagram socket in the runtime folder that only its reader answers.
#include "platform/win32/Mailslot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// Unescaped, this reads \\.\mailslot\oxel_test_mailslot. The tests share it one after another,
// which works because each reader goes out of scope before the next test creates its own.
const std::string Name = "\\\\.\\mailslot\\oxel_test_mailslot";

TEST(Mailslot, MapsTheMailslotNameIntoTheRuntimeFolder)
{
    // Needs XDG_RUNTIME_DIR to be set in the environment of the test run.
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/oxel_test_mailslot", MailslotPath(Name));
    // An empty path stands for a refused name: one without the mailslot prefix, one that would
    // climb out of the folder, or one with nothing after the prefix.
    EXPECT_EQ("", MailslotPath("oxel_test_mailslot"));
    EXPECT_EQ("", MailslotPath("\\\\.\\mailslot\\..\\x"));
    EXPECT_EQ("", MailslotPath("\\\\.\\mailslot\\"));
}

TEST(Mailslot, OpeningFailsAtOnceWithoutAReader)
{
    CMailslotWriter writer;
    EXPECT_FALSE(writer.Open(Name));
    // Starts at a value other than 0 to prove that a failed Write sets the count itself.
    uint32_t written = 99;
    EXPECT_FALSE(writer.Write("x", 1, &written));
    EXPECT_EQ(0u, written);
}

TEST(Mailslot, DeliversEachWriteAsOneMessageWithTheSendersProcess)
{
    CMailslotReader reader;
    ASSERT_TRUE(reader.Create(Name));
    CMailslotReader second;
    EXPECT_FALSE(second.Create(Name));          // one reader per mailslot

    CMailslotWriter writer;
    ASSERT_TRUE(writer.Open(Name));
    uint32_t written = 0;
    // The length is passed explicitly, so the null byte in the middle is payload: 5 + 1 + 5 = 11
    // bytes.
    ASSERT_TRUE(writer.Write("hello\0world", 11, &written));
    EXPECT_EQ(11u, written);
    ASSERT_TRUE(writer.Write("2", 1, &written));

    char buffer[64];
    uint32_t pid = 0;
    // Two writes are already waiting, yet the first Read returns 11 and not 12, so messages are
    // not run together.
    ASSERT_EQ(11, reader.Read(buffer, sizeof(buffer), 1000, &pid));
    EXPECT_EQ(std::string("hello\0world", 11), std::string(buffer, 11));
    EXPECT_NE(0u, pid);
    ASSERT_EQ(1, reader.Read(buffer, sizeof(buffer), 1000, &pid));
    // With both messages taken, Read gives up and returns -1.
    EXPECT_EQ(-1, reader.Read(buffer, sizeof(buffer), 10, &pid));
}

TEST(Mailslot, ReplacesTheSocketOfAReaderThatIsGone)
{
    {
        // The inner scope ends this reader before the second one claims the same name.
        CMailslotReader reader;
        ASSERT_TRUE(reader.Create(Name));
    }
    CMailslotReader reader;
    EXPECT_TRUE(reader.Create(Name));
    CMailslotWriter writer;
    EXPECT_TRUE(writer.Open(Name));
}

}  // namespace
}  // namespace platform
