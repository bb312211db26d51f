// Test entry: every test process runs headless, in folders of its own.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    oxel::test::CTestEnvironment environment;   // removes its folders when the run ends
    return RUN_ALL_TESTS();
}
