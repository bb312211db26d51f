// The runtime's random generator.
#include "framework/misc/RuntimeRandom.h"

#include <gtest/gtest.h>

#include <thread>

using namespace oxel::misc;

TEST(RuntimeRandom, SeedOneGivesTheKnownSequence)
{
    // Seeding first makes the sequence independent of earlier draws on this thread.
    RuntimeSrand(1);
    EXPECT_EQ(41, RuntimeRand());
    EXPECT_EQ(18467, RuntimeRand());
    EXPECT_EQ(6334, RuntimeRand());
}

TEST(RuntimeRandom, EachThreadStartsFromSeedOne)
{
    // Moves this thread's state away from the default. The new thread still draws 41, so the state
    // is kept per thread.
    RuntimeSrand(12345);
    RuntimeRand();
    int first = -1;
    std::thread other([&first] { first = RuntimeRand(); });
    other.join();
    EXPECT_EQ(41, first);
}
