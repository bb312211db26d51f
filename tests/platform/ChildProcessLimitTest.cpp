// The test support's rule for programs a test starts: under the short limit, which ctest gives to
// tests whose source does not include the support that starts programs, starting one fails the
// test at once and says how to get the process limit.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ChildProcessLimit, AProgramStartedUnderTheShortLimitFailsTheTestAndNamesTheFix)
{
    oxel::test::CTempDir folder;
    if (oxel::test::IsChildRun())
    {
        // Both ways a test starts a program: itself, and through a stand-in the code under test finds.
        oxel::test::CChildProcess program("/bin/true", {}, folder.Path() / "true.txt");
        program.WaitForExit("/bin/true");
        oxel::test::CProgramOnPath opener(folder.Path(), "stand-in", "#!/bin/sh\n");
        return;
    }
    const std::string short_limit = std::to_string(oxel::test::ProcessTestLimitMs() / 1000 / 5);
    oxel::test::CChildRun child(folder.Path() / "child.txt", {"OXEL_TEST_LIMIT_S=" + short_limit});
    const int code = child.WaitForExit("the test under the short limit");
    const std::string output = child.Output();
    EXPECT_NE(0, code) << output;
    for (const char* program : {"/bin/true", "stand-in"})
    {
        const std::string told =
            std::string("starts a program (") + program + ") but runs under the short limit of " + short_limit + " s";
        EXPECT_NE(std::string::npos, output.find(told)) << output;
    }
    EXPECT_NE(std::string::npos, output.find("Start programs through tests/support/ChildProcess.h")) << output;
}

}  // namespace
