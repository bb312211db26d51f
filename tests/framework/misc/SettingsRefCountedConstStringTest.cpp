// The reference-counted pool of settings values.
#include "framework/misc/SettingsRefCountedConstString.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

using oxel::core::CSettingsRefCountedConstString;

namespace {

// A text of the given pool size (characters plus one), unique by its letter.
std::wstring TextOfSize(uint32_t _size, wchar_t _letter)
{
    // The pool counts the terminator, so a size of 500 means 499 letters. The size must be at
    // least 1, or the unsigned subtraction wraps.
    return std::wstring(_size - 1, _letter);
}

// The tests build pools of exact sizes, so they start from a pool without garbage: dropping a
// text far larger than the pool makes it mostly garbage, and the release collects all of it.
uint32_t StartingSize()
{
    {
        // Even with an empty pool this exceeds 4096, and the factor of ten makes the dropped text
        // more than 90 percent of the pool, so both conditions for collecting hold.
        const uint32_t large_size = CSettingsRefCountedConstString::GetPoolSize() * 10 + 5000;
        const CSettingsRefCountedConstString large(std::wstring(large_size, L'\x1'));
    }
    const uint32_t size = CSettingsRefCountedConstString::GetPoolSize();
    // Equal sizes show that no garbage is left. Whatever remains is still referenced from
    // elsewhere in the process, so the tests count from this base and not from zero.
    EXPECT_EQ(size, CSettingsRefCountedConstString::GetLiveSize());
    return size;
}

}  // namespace

TEST(SettingsRefCountedConstString, EqualTextsShareOneEntryAndCountReferences)
{
    const uint32_t base = StartingSize();
    {
        // Five characters and the terminator add 6 to the pool.
        CSettingsRefCountedConstString a(L"value");
        const CSettingsRefCountedConstString b(std::wstring(L"value"));
        EXPECT_EQ(&a.GetString(), &b.GetString());
        EXPECT_EQ(base + 6, CSettingsRefCountedConstString::GetPoolSize());
        EXPECT_EQ(base + 6, CSettingsRefCountedConstString::GetLiveSize());
        // The entry for "value" stays live through b, so the live size grows to 6 + 6 = 12.
        a = L"other";
        EXPECT_TRUE(a == std::wstring(L"other"));
        EXPECT_TRUE(a < b);                      // "other" before "value"
        EXPECT_EQ(base + 12, CSettingsRefCountedConstString::GetLiveSize());
        // The handle is the sole owner of "other", so a release before the new reference is taken
        // would leave the entry unreferenced for a moment.
        a = a;                                   // keeps its own entry alive
        EXPECT_EQ(L"other", a.GetString());
    }
    EXPECT_EQ(base + 12, CSettingsRefCountedConstString::GetPoolSize());    // small pools keep garbage
    EXPECT_EQ(base, CSettingsRefCountedConstString::GetLiveSize());
}

TEST(SettingsRefCountedConstString, InterningAnUnreferencedTextRevivesItsEntry)
{
    const uint32_t base = StartingSize();
    const CSettingsRefCountedConstString::Entry* before = nullptr;
    {
        const CSettingsRefCountedConstString a(L"reused");
        // Intern returns the existing entry without taking a reference, which is why the live size
        // falls back to the base once the handle is gone.
        before = CSettingsRefCountedConstString::Intern(L"reused");
    }
    EXPECT_EQ(base, CSettingsRefCountedConstString::GetLiveSize());
    const CSettingsRefCountedConstString again(L"reused");
    // The address is the same as before the release: the entry waited in the pool as garbage and
    // was used again. The pool has therefore grown by 7 in total, not by 14.
    EXPECT_EQ(before, CSettingsRefCountedConstString::Intern(L"reused"));
    EXPECT_EQ(base + 7, CSettingsRefCountedConstString::GetPoolSize());
    EXPECT_EQ(base + 7, CSettingsRefCountedConstString::GetLiveSize());
}

TEST(SettingsRefCountedConstString, AcquireManyTakesOneReferencePerTextGiven)
{
    const uint32_t base = StartingSize();
    const std::wstring batch = L"batch";
    // A null text is allowed and yields a null entry at the same index, so the results stay
    // aligned with the input.
    const std::wstring* texts[] = {&batch, nullptr, &batch};
    CSettingsRefCountedConstString::Entry* entries[] = {nullptr, nullptr, nullptr};
    CSettingsRefCountedConstString::AcquireMany(texts, 3, entries);
    EXPECT_EQ(nullptr, entries[1]);
    ASSERT_EQ(entries[0], entries[2]);
    // The second member of an entry is its reference count. The repeated text took one reference
    // for each place it was given.
    EXPECT_EQ(2u, entries[0]->second);
    EXPECT_EQ(base + 6, CSettingsRefCountedConstString::GetLiveSize());
    {
        // Each handle takes over one of the two references already held. Taking new ones would
        // raise the count to 4, and the live size would never return to the base.
        const CSettingsRefCountedConstString first(entries[0], CSettingsRefCountedConstString::AdoptReference());
        const CSettingsRefCountedConstString second(entries[2], CSettingsRefCountedConstString::AdoptReference());
        EXPECT_EQ(L"batch", second.GetString());
        EXPECT_EQ(2u, entries[0]->second);      // adopted, not taken again
    }
    EXPECT_EQ(base, CSettingsRefCountedConstString::GetLiveSize());
}

TEST(SettingsRefCountedConstString, PoolsOf4096OrLessAreNeverCollected)
{
    const uint32_t base = StartingSize();
    {
        // Fills the pool to exactly 4000. Nearly all of it becomes garbage when the handle goes,
        // yet it stays, because the size is under the limit. The base must be below 4000 for the
        // subtraction to hold.
        const CSettingsRefCountedConstString garbage(TextOfSize(4000 - base, L'g'));
    }
    EXPECT_EQ(4000u, CSettingsRefCountedConstString::GetPoolSize());
    EXPECT_EQ(base, CSettingsRefCountedConstString::GetLiveSize());
}

TEST(SettingsRefCountedConstString, CollectsOnlyAboveTenPercentGarbage)
{
    // Live 4500 of 5000: exactly 10 percent garbage, kept.
    const uint32_t base = StartingSize();
    // The share of garbage will be (5000 - 4500) * 100 / 5000 = 10, and collecting needs more than
    // that.
    std::optional<CSettingsRefCountedConstString> live(TextOfSize(4500 - base, L'l'));
    {
        const CSettingsRefCountedConstString garbage(TextOfSize(500, L'g'));
    }
    EXPECT_EQ(5000u, CSettingsRefCountedConstString::GetPoolSize());
    EXPECT_EQ(4500u, CSettingsRefCountedConstString::GetLiveSize());
}

TEST(SettingsRefCountedConstString, CollectsEveryUnreferencedEntryOnceGarbageExceedsTenPercent)
{
    // Live 4499 of 5000 still truncates to 10 percent; releasing 50 more makes 11 and collects.
    const uint32_t base = StartingSize();
    const CSettingsRefCountedConstString held(TextOfSize(4449 - base, L'h'));
    std::optional<CSettingsRefCountedConstString> last(TextOfSize(50, L'l'));
    {
        // With 4449 + 50 live, this brings the pool to 5000. Its release leaves 501 unreferenced,
        // 10.02 percent, which integer division cuts to 10.
        const CSettingsRefCountedConstString garbage(TextOfSize(501, L'g'));
    }
    EXPECT_EQ(5000u, CSettingsRefCountedConstString::GetPoolSize());
    EXPECT_EQ(4499u, CSettingsRefCountedConstString::GetLiveSize());

    // The garbage is now 501 + 50 = 551 of 5000, or 11 percent. Both entries go, including the one
    // released just now, which leaves 5000 - 551 = 4449.
    last.reset();
    EXPECT_EQ(4449u, CSettingsRefCountedConstString::GetPoolSize());
    EXPECT_EQ(4449u, CSettingsRefCountedConstString::GetLiveSize());
    // The handle that was held throughout must still reach its text after the collection.
    EXPECT_EQ(held.GetString(), TextOfSize(4449 - base, L'h'));
}

TEST(SettingsRefCountedConstString, ThreadsMakingAndDroppingHandlesKeepTheCountsRight)
{
    const uint32_t base = StartingSize();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 3000; ++i)
            {
                // The threads use the same 300 texts, so they contend for the same counts. Those
                // texts and the long one below come to 5391 in the pool's measure, above 4096, so
                // collections can run while other threads intern.
                const CSettingsRefCountedConstString value(L"shared value " + std::to_wstring(i % 300));
                CSettingsRefCountedConstString copy = value;
                // Drops the copy's reference to the shared value and takes one on a text that all
                // threads release again and again, so its entry keeps going out of use and being
                // revived.
                copy = std::wstring(400, L'x');
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The live size alone is exact here. How much garbage remains in the pool depends on how the
    // threads interleaved.
    EXPECT_EQ(base, CSettingsRefCountedConstString::GetLiveSize());
}
