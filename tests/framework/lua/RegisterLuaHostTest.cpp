// The Lua host unit as scripts see it: hosts found by id, made and run from scripts.
#include "framework/lua/RegisterFramework.h"

#include "framework/core/LogClient.h"
#include "framework/lua/Lua.h"
#include "tests/framework/lua/ApiTable.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <map>
#include <string>

namespace oxel::lua {
namespace {

using namespace test;
using std::string;
using std::wstring;

const ApiRow LuaRows[] = {
    Class("oxel.lua.CLua"),
    Ctor<const wstring&, bool>("oxel.lua.CLua"),
    Method<const char*>("oxel.lua.CLua.LoadScript", NonConst, "void"),
    Method<const wstring&>("oxel.lua.CLua.LoadScript", NonConst, "void"),
    Method<const wstring&>("oxel.lua.CLua.Run", NonConst, "bool"),
    Method<const string&>("oxel.lua.CLua.Run", NonConst, "bool"),
    Method<>("oxel.lua.CLua.CheckFileChanges", NonConst, "void"),
    Method<>("oxel.lua.CLua.GetId", Const, "const wstring&"),
    Function<const wstring&>("oxel.lua.CLua.GetLua", "CLua*"),
    Function<>("oxel.lua.GetLog", "CSubSystemLogClient&"),
};

class RegisterLuaHostTest : public testing::Test
{
protected:
    RegisterLuaHostTest() : m_Lua(L"main", false)
    {
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        RegisterFrameworkApi(m_Lua);
    }

    std::string Evaluate(const std::string& _chunk)
    {
        return test::EvaluateResult(m_Lua, _chunk);
    }

    CLua m_Lua;
};

TEST_F(RegisterLuaHostTest, TheUnitHoldsEveryRowAndNothingElse)
{
    const std::vector<std::string> failures = CheckApi(m_Lua, "oxel.lua", LuaRows);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterLuaHostTest, SampleArgumentsReachTheirOwnForm)
{
    const std::map<std::string, std::string> samples = {{"std.wstring", "std.wstring('ab')"},
                                                        {"std.string", "std.string('ab')"}};
    const std::vector<std::string> failures = CheckPicks(m_Lua, LuaRows, samples);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterLuaHostTest, ScriptsFindHostsByIdAndRunCodeInThem)
{
    EXPECT_EQ("main nil", Evaluate("result = oxel.lua.CLua.GetLua('main').GetId().c_str() .. ' ' .. "
                                   "tostring(oxel.lua.CLua.GetLua('nobody'))"));
    // Plain Lua strings tie between the two forms of Run: scripts pass a string object.
    EXPECT_EQ("true 42 other", Evaluate("local other = oxel.lua.CLua('other', false) "
                                        "local ok = other.Run(std.string('answer = 42')) "
                                        "result = tostring(ok) .. ' ' .. tostring(answer == nil and 42) .. ' ' .. "
                                        "oxel.lua.CLua.GetLua('other').GetId().c_str()"));
    testing::internal::CaptureStderr();
    EXPECT_EQ("false", Evaluate("result = tostring(oxel.lua.CLua.GetLua('main').Run(std.string('x = = 1')))"));
    const std::string reports = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = reports.find("[Lua Error!]"); at != std::string::npos; at = reports.find("[Lua Error!]", at + 1))
        ++count;
    EXPECT_EQ(1u, count) << reports;
}

}  // namespace
}  // namespace oxel::lua
