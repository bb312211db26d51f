// The test rule on assertion reports: a report the test does not declare fails it.
#include "framework/misc/Assert.h"
#include "tests/support/AssertReports.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

namespace oxel::test {

namespace {

// Checks how assertion reports are tied to the running test. Fails trips one fixed assertion for
// any value but 3, so a test decides when a report is made, while CExpectAssertReports declares
// for its scope which expression may report and how often. A report that no live declaration
// matches becomes a test failure, which gtest's EXPECT_NONFATAL_FAILURE captures and compares. The
// last test runs itself again in a child process, because its reports come after the tests have
// ended.
bool Fails(int _value)
{
    return OXEL_ASSERT(_value == 3);
}

}  // namespace

TEST(AssertReports, AnUndeclaredReportFailsTheTestWithItsExpressionFileAndLine)
{
    EXPECT_NONFATAL_FAILURE(Fails(2), "Assertion failed: _value == 3, file ");
    // The expected text holds the position of the assertion inside Fails, so moving Fails up or
    // down in this file breaks this check.
    EXPECT_NONFATAL_FAILURE(Fails(2), "AssertReportsTest.cpp, line 18");
    // Another expression's declaration does not take it.
    EXPECT_NONFATAL_FAILURE(
        {
            CExpectAssertReports other("_value == 4", CExpectAssertReports::AnyCount);
            Fails(2);
        },
        "_value == 3");
}

TEST(AssertReports, ADeclaredReportPassesOnWhicheverThreadItIsMade)
{
    // The three reports are Fails(2), Fails(1) on the thread and Fails(5) at the end. Fails(3)
    // passes its assertion, and Fails(0) goes to the inner declaration.
    CExpectAssertReports expect{"_value == 3", 3};
    EXPECT_FALSE(Fails(2));
    EXPECT_TRUE(Fails(3));
    // Joined at once, so the report is in before Count is read.
    std::thread([] { Fails(1); }).join();
    EXPECT_EQ(2u, expect.Count());
    {
        CExpectAssertReports inner{"_value == 3"};
        Fails(0);
        EXPECT_EQ(1u, inner.Count());
    }
    EXPECT_EQ(2u, expect.Count()) << "the innermost declaration takes the report";
    Fails(5);
}

TEST(AssertReports, AnUndeclaredReportOnAnotherThreadFailsTheTestItRunsIn)
{
    // The plain EXPECT_NONFATAL_FAILURE captures failures of the calling thread only, hence the
    // form for all threads.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([] { Fails(1); }).join(), "_value == 3");
}

TEST(AssertReports, ADeclarationFailsWhenTheNumberOfReportsDiffers)
{
    // The inner braces end the declaration's life within the captured statement, as the count is
    // judged when it goes out of scope.
    EXPECT_NONFATAL_FAILURE({ CExpectAssertReports expect("_value == 3"); },
                            "expected at least 1 assertion report(s) of \"_value == 3\", saw 0");
    // Without a number one report or more will do; a number given is exact, so two reports against
    // 1 fail as well.
    EXPECT_NONFATAL_FAILURE(
        {
            CExpectAssertReports expect("_value == 3", 1);
            Fails(1);
            Fails(2);
        },
        "expected 1 assertion report(s) of \"_value == 3\", saw 2");
}

TEST(AssertReports, AProgramsReportsReadFromItsOutputCountAsTheTests)
{
    const std::string output = "starting\n"
                               "Assertion failed: a, b, file game/Field.cpp, line 12\n"
                               "Assertion failed: m_Clip != nullptr, file game/Clip.cpp, line 7\n"
                               "done: Assertion failed: not at the start of a line\n";
    CExpectAssertReports clip{"m_Clip != nullptr"};
    // The macro wants exactly one failure, so this also shows that the m_Clip line went to its
    // declaration and that the text in the middle of the last line was not taken as a report.
    EXPECT_NONFATAL_FAILURE(NoteAssertReportsIn(output), "Assertion failed: a, b, file game/Field.cpp, line 12");
    EXPECT_EQ(1u, clip.Count());
}

// In a run of its own: reports made after the test ended, within the run and at the program's exit.
TEST(AssertReportsRun, AReportAfterTheTestEndedFailsTheRunNamingThatTest)
{
    // The child runs this same test and takes this branch; the parent skips it and judges the
    // child's output.
    if (IsChildRun())
    {
        struct CAtExit
        {
            ~CAtExit() { Fails(8); }
        };
        // A static object is destroyed at the program's exit, after the listener's report.
        static CAtExit at_exit;
        struct CAfterTheTests : testing::EmptyTestEventListener
        {
            void OnTestProgramEnd(const testing::UnitTest&) override { Fails(7); }
        };
        // gtest takes ownership of an appended listener and deletes it.
        testing::UnitTest::GetInstance()->listeners().Append(new CAfterTheTests);
        return;
    }
    CTempDir folder;
    CChildRun child(folder.Path() / "child.txt");
    // The child's only test passes, yet the late reports must still turn its exit code to 1.
    EXPECT_EQ(1, child.WaitForExit("the run"));
    const std::string output = child.Output();
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << output;
    for (const char* value : {"_value == 3, file ", "after AssertReportsRun.AReportAfterTheTestEndedFailsTheRunNamingThatTest ended"})
        EXPECT_NE(std::string::npos, output.find(value)) << output;
    // Both the report within the run and the one at exit.
    const size_t first = output.find("after AssertReportsRun.");
    ASSERT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, output.find("after AssertReportsRun.", first + 1)) << output;
}

}  // namespace oxel::test
