// Assertion reports in tests: a report that a test does not declare fails it.
#pragma once

#include <cstdint>
#include <string>

namespace oxel::test {

// Declares, for as long as it lives, the reports of one failed expression that the running test
// expects: at least one, or exactly _count. The expression is named as the report spells it:
//   test::CExpectAssertReports expect{"share != nullptr"};
// A matching report on any thread counts; the innermost declaration of the expression takes it.
// When the object ends with another number of reports, the test fails where it was declared.
class CExpectAssertReports
{
public:
    // As the count: any number, for a test that checks Count() itself (a table of cases, say).
    static constexpr uint32_t AnyCount = UINT32_MAX;

    explicit CExpectAssertReports(std::string _expression, const char* _file = __builtin_FILE(),
                                  int _line = __builtin_LINE());
    CExpectAssertReports(std::string _expression, uint32_t _count, const char* _file = __builtin_FILE(),
                         int _line = __builtin_LINE());
    ~CExpectAssertReports();
    CExpectAssertReports(const CExpectAssertReports&) = delete;
    CExpectAssertReports& operator=(const CExpectAssertReports&) = delete;

    // The reports it took so far.
    uint32_t Count() const;

private:
    friend void NoteAssertReport(const char* _expression, const char* _file, int _line);

    std::string m_Expression;
    uint32_t m_Min = 1;
    uint32_t m_Max = UINT32_MAX;
    uint32_t m_Count = 0;                       // under the reports' lock
    const char* m_File;                         // where it was declared
    int m_Line;
};

// Called by the test entry before the tests run: from then on each report goes to the running
// test, which fails unless a declaration takes it.
void WatchAssertReports();
// Called by the test entry after the run: prints the reports made while no test ran, naming the
// test that ran last, and gives the run's result, failed when there were any.
int EndAssertReports(int _result);

// A report, as the framework hands it over (tests/support/AssertHook.cpp).
void NoteAssertReport(const char* _expression, const char* _file, int _line);
// Notes each "Assertion failed: ..." line that a program started by the test wrote, unless the
// program is a test program, which keeps the rule itself.
void NoteAssertReportsIn(const std::string& _output);

}  // namespace oxel::test
