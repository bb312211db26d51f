// Test entry: every test process runs headless, in folders of its own.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

// What the OpenGL driver allocates and keeps is the driver's, not ours (the GL suites run without
// leak checks for the same reason). The driver's own library is unloaded by the end, so only a
// full stack names the dispatch libraries that these suppressions look for.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:*OpenGLUsable*\nleak:libGLdispatch.so\nleak:libEGL.so\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    oxel::test::CTestEnvironment environment;   // removes its folders when the run ends
    return RUN_ALL_TESTS();
}
