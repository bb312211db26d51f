// Assertion reports in tests.
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

namespace oxel::test {

namespace {

// Sorts each assertion report by who must answer for it: the innermost live expectation with the
// same expression, the running test, or the run as a whole when no test is running. One SReports
// object behind one mutex holds all of that state. Expectations enter it when constructed, leave
// it when destroyed, and judge their own count on the way out. WatchAssertReports has to come
// first, since reports made earlier are dropped, and EndAssertReports comes last. Output of
// started programs is parsed back into reports and takes the same path.
constexpr char ReportPrefix[] = "Assertion failed: ";
constexpr char Advice[] = "a report this test does not declare (tests/support/AssertReports.h)";

struct SReports
{
    // Guards the fields below and also m_Count of each registered expectation.
    std::mutex Mutex;
    std::vector<CExpectAssertReports*> Expectations;   // the innermost last
    bool Watching = false;
    bool InTest = false;
    bool RunEnded = false;
    std::string LastTest;                       // the running test, or the one that ran last
    std::vector<std::string> Outside;           // reports made while no test ran
};

// Never destroyed: a thread may still report while the program exits.
SReports& Reports()
{
    static SReports* const reports = new SReports;
    return *reports;
}

std::string Describe(const char* _expression, const char* _file, int _line)
{
    std::ostringstream text;
    text << ReportPrefix << _expression << ", file " << _file << ", line " << _line;
    return text.str();
}

class CAssertReportListener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo& _test) override
    {
        SReports& reports = Reports();
        std::lock_guard<std::mutex> lock(reports.Mutex);
        reports.InTest = true;
        reports.LastTest = std::string(_test.test_suite_name()) + "." + _test.name();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        SReports& reports = Reports();
        std::lock_guard<std::mutex> lock(reports.Mutex);
        // LastTest stays set, so that a report made from here on can name the test it followed.
        reports.InTest = false;
    }
};

}  // namespace

CExpectAssertReports::CExpectAssertReports(std::string _expression, const char* _file, int _line)
    : m_Expression(std::move(_expression)), m_File(_file), m_Line(_line)
{
    SReports& reports = Reports();
    std::lock_guard<std::mutex> lock(reports.Mutex);
    // The list holds a bare pointer, so the object must stay at its address until its destructor
    // takes it out.
    reports.Expectations.push_back(this);
}

// Registers first and sets the bounds afterwards, which works because only the destructor reads
// them. A count of 0 makes both bounds 0, so one matching report is already a failure.
CExpectAssertReports::CExpectAssertReports(std::string _expression, uint32_t _count, const char* _file, int _line)
    : CExpectAssertReports(std::move(_expression), _file, _line)
{
    if (_count == AnyCount)
        m_Min = 0;
    else
        m_Min = m_Max = _count;
}

CExpectAssertReports::~CExpectAssertReports()
{
    uint32_t count = 0;
    {
        SReports& reports = Reports();
        std::lock_guard<std::mutex> lock(reports.Mutex);
        // Searched for, not popped, since expectations need not end in the reverse order of their
        // creation.
        reports.Expectations.erase(std::find(reports.Expectations.begin(), reports.Expectations.end(), this));
        count = m_Count;
    }
    // Judged outside the lock: the mutex is not recursive, and a report made while the failure is
    // recorded would need it.
    if (count < m_Min || count > m_Max)
    {
        ADD_FAILURE_AT(m_File, m_Line) << "expected " << (m_Min == m_Max ? "" : "at least ") << m_Min
                                       << " assertion report(s) of \"" << m_Expression << "\", saw " << count;
    }
}

uint32_t CExpectAssertReports::Count() const
{
    std::lock_guard<std::mutex> lock(Reports().Mutex);
    return m_Count;
}

void WatchAssertReports()
{
    {
        SReports& reports = Reports();
        std::lock_guard<std::mutex> lock(reports.Mutex);
        reports.Watching = true;
    }
    testing::UnitTest::GetInstance()->listeners().Append(new CAssertReportListener);
}

int EndAssertReports(int _result)
{
    SReports& reports = Reports();
    std::lock_guard<std::mutex> lock(reports.Mutex);
    // Set under the same lock that guards Outside: a report from another thread is either in the
    // list read below or sees the flag and ends the process itself.
    reports.RunEnded = true;
    for (const std::string& report : reports.Outside)
        std::fprintf(stderr, "%s\n", report.c_str());
    return reports.Outside.empty() ? _result : 1;
}

void NoteAssertReport(const char* _expression, const char* _file, int _line)
{
    SReports& reports = Reports();
    std::string outside;
    {
        std::lock_guard<std::mutex> lock(reports.Mutex);
        if (!reports.Watching)
            return;
        // Newest first, so of two nested expectations of one expression the inner one counts the
        // report and the outer one sees nothing.
        for (auto expectation = reports.Expectations.rbegin(); expectation != reports.Expectations.rend(); ++expectation)
        {
            if ((*expectation)->m_Expression == _expression)
            {
                ++(*expectation)->m_Count;
                return;
            }
        }
        if (!reports.InTest)
        {
            outside = Describe(_expression, _file, _line) + ": made " +
                      (reports.LastTest.empty() ? "before the first test" : "after " + reports.LastTest + " ended");
            if (reports.RunEnded)
            {
                // Past the run's result: only the exit code can still tell.
                std::fprintf(stderr, "%s\n", outside.c_str());
                // _Exit need not flush open streams.
                std::fflush(stderr);
                std::_Exit(1);
            }
            reports.Outside.push_back(outside);
        }
    }
    // An empty text here means that a test was running, as the other path always fills it.
    if (outside.empty())
        ADD_FAILURE_AT(_file, _line) << Describe(_expression, _file, _line) << "\n" << Advice;
    else
        ADD_FAILURE_AT(_file, _line) << outside;
}

void NoteAssertReportsIn(const std::string& _output)
{
    // A test program holds its own tests to the rule.
    if (_output.find("[==========] Running ") != std::string::npos)
        return;
    std::istringstream lines(_output);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(ReportPrefix, 0) != 0)
            continue;
        // "Assertion failed: <expression>, file <file>, line <line>"
        const size_t file_at = line.rfind(", file ");
        const size_t line_at = line.rfind(", line ");
        if (file_at == std::string::npos || line_at == std::string::npos || line_at < file_at)
            continue;
        const std::string expression = line.substr(sizeof(ReportPrefix) - 1, file_at - (sizeof(ReportPrefix) - 1));
        const std::string file = line.substr(file_at + 7, line_at - file_at - 7);
        NoteAssertReport(expression.c_str(), file.c_str(), std::atoi(line.c_str() + line_at + 7));
    }
}

}  // namespace oxel::test
