// Rows of script lifetime cases: a script, the text it leaves in "result" and the reports it
// must make, nothing else. The sanitizer build checks that no row touches freed memory; the
// runner collects the script's garbage after each row so that a finaliser's fault shows there.
#pragma once

#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace oxel::test {

struct LifetimeRow
{
    const char* Name;
    const char* Script;
    const char* Expected;          // the text of "result"
    const char* Reports = "";      // the first lines of the expected reports, one per line
};

// The first line of each report: a report may carry a traceback after it.
inline std::string FirstLines(const std::vector<std::string>& _reports)
{
    std::string text;
    for (const std::string& report : _reports)
        text += report.substr(0, report.find('\n')) + "\n";
    return text;
}

// Runs every row on one host. _prelude runs before each row; _afterRow runs once the row's
// garbage is collected, to drop what compiled code of the test holds.
inline void ExpectLifetimeRows(CReportingLua& _lua, const LifetimeRow* _rows, size_t _count,
                               const char* _prelude = "", const std::function<void()>& _afterRow = {})
{
    for (size_t i = 0; i < _count; ++i)
    {
        const LifetimeRow& row = _rows[i];
        SCOPED_TRACE(row.Name);
        EXPECT_TRUE(_lua.Run(_prelude));
        EXPECT_EQ(row.Expected, EvaluateResult(_lua, row.Script));
        EXPECT_TRUE(_lua.Run("kept = {} result = nil collectgarbage() collectgarbage()"));
        if (_afterRow)
            _afterRow();
        std::string expected = row.Reports;
        if (!expected.empty() && expected.back() != '\n')
            expected += '\n';
        EXPECT_EQ(expected, FirstLines(_lua.Reports));
        _lua.Reports.clear();
    }
}

template <size_t N>
void ExpectLifetimeRows(CReportingLua& _lua, const LifetimeRow (&_rows)[N], const char* _prelude = "",
                        const std::function<void()>& _afterRow = {})
{
    ExpectLifetimeRows(_lua, _rows, N, _prelude, _afterRow);
}

}  // namespace oxel::test
