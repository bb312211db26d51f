// The framework's script API: calls on a std.string through names with many forms (insert 11,
// append 9, find 3) against one with a single form (c_str), in ns per call, and the time to
// register the whole API into a new host (processor time: the machine may be shared).
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Compile writes this limit into the Lua loop and PrintTable divides by it, so both must use the
// same constant for ns per call to be right.
constexpr int CallsPerRun = 1000;

struct Case
{
    const char* Label;
    const char* Call;   // on the string s; changes nothing, so every run sees the same string
};

// PrintTable takes row 0 as the baseline, so c_str has to stay first. The labels double as
// benchmark names and as the keys under which the times are looked up.
const Case g_Cases[] = {
    {"c_str (1 form)", "s.c_str()"},
    {"find (3 forms)", "s.find('zz', 0)"},
    {"append (9 forms)", "s.append('')"},
    {"insert (11 forms)", "s.insert(0, '')"},
};

// A host with the API and one compiled loop per case.
class CBenchHost
{
public:
    CBenchHost() : m_Lua(L"", false) { oxel::lua::RegisterFrameworkApi(m_Lua); }

    // The chunk runs once here: it makes s and returns a closure that holds it as an upvalue, so
    // building the string is not part of the measured loop. luaL_ref pops that closure and returns
    // the registry key that Run needs. A compile error ends the program, so a caller gets a usable
    // key.
    int Compile(const char* _call)
    {
        const std::string chunk = "local s = std.string('abcdef') return function() for i = 1, " +
                                  std::to_string(CallsPerRun) + " do " + _call + " end end";
        lua_State* state = m_Lua.GetLuaState();
        if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0)
        {
            std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
            std::exit(1);
        }
        return luaL_ref(state, LUA_REGISTRYINDEX);
    }

    bool Run(int _function)
    {
        lua_State* state = m_Lua.GetLuaState();
        lua_rawgeti(state, LUA_REGISTRYINDEX, _function);
        return lua_pcall(state, 0, 0, 0) == 0;
    }

private:
    oxel::lua::CLua m_Lua;
};

void RunCase(benchmark::State& _state, const Case* _case)
{
    // The host and its registration are set up before the timed loop, which then measures the Lua
    // calls alone.
    CBenchHost host;
    const int function = host.Compile(_case->Call);
    for (auto _ : _state)
    {
        if (!host.Run(function))
        {
            _state.SkipWithError("the loop failed");
            break;
        }
    }
}

void Register(benchmark::State& _state)
{
    for (auto _ : _state)
    {
        // The host is made and destroyed inside the loop, so the time covers its construction and
        // teardown as well as the registration.
        oxel::lua::CLua lua(L"", false);
        oxel::lua::RegisterFrameworkApi(lua);
        benchmark::DoNotOptimize(lua.GetLuaState());
    }
}

class CCallReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& _runs) override
    {
        // Keeps ns per iteration, which for a case is a whole run of 1000 calls: 0.5 s over 10000
        // iterations is stored as 50000, printed later as 50 ns per call.
        for (const Run& run : _runs)
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration)
                m_NsPerRun[run.run_name.function_name] =
                    run.cpu_accumulated_time / static_cast<double>(run.iterations) * 1e9;
        ConsoleReporter::ReportRuns(_runs);
    }

    void PrintTable() const
    {
        const auto single = m_NsPerRun.find(g_Cases[0].Label);
        std::printf("\n%-24s %10s %14s\n", "call", "ns/call", "vs c_str");
        for (const Case& c : g_Cases)
        {
            // A benchmark filter can leave cases out. Without c_str there is no baseline, so no
            // case row is printed. The ratio divides two per-run times, so the call count cancels.
            const auto found = m_NsPerRun.find(c.Label);
            if (found == m_NsPerRun.end() || single == m_NsPerRun.end())
                continue;
            std::printf("%-24s %10.1f %14.2f\n", c.Label, found->second / CallsPerRun, found->second / single->second);
        }
        // One iteration is one registration, so the 1000 here turns ns into microseconds and has
        // nothing to do with CallsPerRun.
        const auto registration = m_NsPerRun.find("RegisterFrameworkApi");
        if (registration != m_NsPerRun.end())
            std::printf("%-24s %10.1f us\n", "RegisterFrameworkApi", registration->second / 1000.0);
    }

private:
    std::map<std::string, double> m_NsPerRun;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const Case& c : g_Cases)
        benchmark::RegisterBenchmark(c.Label, RunCase, &c)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RegisterFrameworkApi", Register)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    CCallReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
