// A script host for tests that keeps its error reports instead of showing them.
#pragma once

#include "framework/lua/Lua.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace oxel::test {

class CReportingLua : public lua::CLua
{
public:
    explicit CReportingLua(const std::wstring& _id = L"") : CLua(_id, false) {}
    // On a state the test made (with an allocator of its own); the host closes it.
    CReportingLua(const std::wstring& _id, lua_State* _state) : CLua(_id, false, _state) {}

    void ReportError(const char* _format, ...) override
    {
        char text[1024];
        va_list arguments;
        va_start(arguments, _format);
        std::vsnprintf(text, sizeof(text), _format, arguments);
        va_end(arguments);
        Reports.push_back(text);
    }

    std::vector<std::string> Reports;
};

// Keeps the texts the scripts print among the reports as well.
class CTextReportingLua : public CReportingLua
{
public:
    using CReportingLua::CReportingLua;

    void ReportText(const char* _text, size_t _length) override { Reports.emplace_back(_text, _length); }
};

}  // namespace oxel::test
