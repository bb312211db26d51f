// The named-event and shared-memory stand-ins, shared between two openers of one name.
#include "platform/win32/NamedEvent.h"
#include "platform/win32/SharedMemory.h"
#include "tests/support/ThreadState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace platform {
namespace {

// Shared-memory names are system-wide: keep parallel runs of these tests apart.
std::string UniqueName(const char* _base)
{
    // A random number is added on each call, so a test must keep the result to open the same
    // object twice.
    return std::string(_base) + "_" + std::to_string(std::random_device()());
}

TEST(SharedMemory, TwoOpenersOfANameSeeTheSameBytes)
{
    const std::string block_name = UniqueName("oxel_test_block");
    CSharedMemory created;
    ASSERT_TRUE(created.Create(block_name, 65536));
    CSharedMemory duplicate;
    // Create insists on a new name: a block that already exists is refused, not shared. Sharing is
    // what Open is for.
    EXPECT_FALSE(duplicate.Create(block_name, 65536));
    CSharedMemory opened;
    ASSERT_TRUE(opened.Open(block_name, 65536));
    // Four bytes, so that the terminating null which EXPECT_STREQ needs is copied as well.
    std::memcpy(created.Data(), "abc", 4);
    EXPECT_STREQ("abc", static_cast<const char*>(opened.Data()));

    CSharedMemory too_large;
    // One byte more than the block holds. Mapping past its end is refused when opening.
    EXPECT_FALSE(too_large.Open(block_name, 65537));
    created.Unlink();
    CSharedMemory gone;
    EXPECT_FALSE(gone.Open(block_name, 65536));
    EXPECT_STREQ("abc", static_cast<const char*>(opened.Data()));   // mappings outlive the name
}

TEST(NamedEvent, ManualResetStaysSetUntilReset)
{
    const std::string manual_name = UniqueName("oxel_test_manual");
    CNamedEvent event;
    // The flags ask for manual reset and for an event that is set from the start.
    ASSERT_TRUE(event.Create(manual_name, true, true));
    EXPECT_EQ(WAIT_OBJECT_0, event.Wait(0));
    // The second wait succeeds as well, because a manual-reset event is not used up by waiting.
    EXPECT_EQ(WAIT_OBJECT_0, event.Wait(0));
    event.Reset();
    EXPECT_EQ(WAIT_TIMEOUT, event.Wait(20));
    event.Unlink();
}

TEST(NamedEvent, AutoResetIsConsumedByOneWait)
{
    const std::string auto_name = UniqueName("oxel_test_auto");
    CNamedEvent event;
    // With manual reset off, the first wait takes the signal and the second one, straight after
    // it, times out.
    ASSERT_TRUE(event.Create(auto_name, false, true));
    EXPECT_EQ(WAIT_OBJECT_0, event.Wait(0));
    EXPECT_EQ(WAIT_TIMEOUT, event.Wait(0));
    event.Unlink();
}

TEST(NamedEvent, ASetThroughOneOpenerWakesAWaiterOnAnother)
{
    const std::string wake_name = UniqueName("oxel_test_wake");
    const std::string missing_name = UniqueName("oxel_test_missing");
    CNamedEvent created;
    ASSERT_TRUE(created.Create(wake_name, true, false));
    CNamedEvent opened;
    ASSERT_TRUE(opened.Open(wake_name));
    // Removing the name does not part the two openers: the set through one must still reach the
    // other.
    created.Unlink();

    // Begins as a failure, so that WAIT_OBJECT_0 can only have come from the wait itself.
    DWORD result = WAIT_FAILED;
    // Set only once the waiter sleeps inside its wait, so that the set has to wake it.
    EXPECT_TRUE(oxel::test::WakeOnceAsleep([&] { result = created.Wait(oxel::test::UnwokenWaitMs); },
                                           [&] { opened.Set(); }));
    EXPECT_EQ(WAIT_OBJECT_0, result);

    CNamedEvent missing;
    EXPECT_FALSE(missing.Open(missing_name));
    // Waiting on an event that was never opened returns an error at once and does not block.
    EXPECT_EQ(WAIT_FAILED, missing.Wait(0));
}

}  // namespace
}  // namespace platform
