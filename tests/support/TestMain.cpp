// Test entry: every test process runs headless, in folders of its own.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// What the OpenGL driver allocates and keeps is the driver's, not ours (the GL suites run without
// leak checks for the same reason). The driver's own library is unloaded by the end, so only a
// full stack names the dispatch libraries that these suppressions look for.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:*OpenGLUsable*\nleak:libGLdispatch.so\nleak:libEGL.so\n";
}

// Full stacks make every allocation far slower, and the driver allocates a great deal: only
// the processes that check leaks pay for them.
extern "C" const char* __asan_default_options()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options && std::strstr(options, "detect_leaks=0"))
        return "";
    return "fast_unwind_on_malloc=0";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    oxel::test::CTestEnvironment environment;   // removes its folders when the run ends
    return RUN_ALL_TESTS();
}
