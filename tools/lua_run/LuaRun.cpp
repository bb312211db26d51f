// The script runner: runs Lua files, in order, in one Lua host "main" with the framework's
// script API, as the program runs its scripts. A sandbox for script authors.
//
//   oxel_lua_run <script.lua> [more scripts...]
//
// Script errors are shown as the program shows them (standard error, the "lua" log channel
// and a message box, which only opens where a person can close it; OXEL_NO_MESSAGE_BOX=1 keeps
// it shut). The exit code is 0 when every script ran, 1 after a script error, 2 without a file.
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "platform/win32/Path.h"

#include <cstdio>
#include <string>

namespace {

// Counts the failures of loading and running scripts.
class CRunnerLua : public oxel::lua::CLua
{
public:
    CRunnerLua() : CLua(L"main", false) {}

    void ReportLastError() override
    {
        ++Failures;
        CLua::ReportLastError();
    }

    int Failures = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <script.lua> [more scripts...]\n", argv[0]);
        return 2;
    }
    CRunnerLua lua;
    oxel::lua::RegisterFrameworkApi(lua);
    for (int i = 1; i < argc; ++i)
        lua.LoadScript(platform::FromOsPath(argv[i]));
    std::fflush(stdout);
    return lua.Failures == 0 ? 0 : 1;
}
