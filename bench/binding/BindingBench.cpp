// Calls from Lua in a loop: a plain C function against bound functions, methods, overloads and
// constructions. Prints nanoseconds per call and each case's ratio to the plain C function.
// The "API floor" rows make only the Lua C API calls that a bound path cannot do without, so
// the gap between a case and its floor is what the library itself costs. With --runs=N the
// program only runs the loops, for an instruction counter:
//   valgrind --tool=callgrind --toggle-collect='*RunLoops*' binding_bench --runs=20 --case='(c)'
// (instructions per call = the total / (N * 1000)). With --figures it prints only the goals'
// figures: interleaved ratios to the plain C function and the allocations per member call.
#include "binding/Tether.h"
#include "bench/support/Interleaved.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int CallsPerRun = 1000;   // calls made by one run of a case's Lua loop

int g_Sink = 0;
uint64_t g_LuaAllocations = 0;      // blocks the Lua states were given, new or grown

void* CountingAllocate(void*, void* _block, size_t _old, size_t _new)
{
    if (_new == 0)
    {
        std::free(_block);
        return nullptr;
    }
    if (!_block || _new > _old)
        ++g_LuaAllocations;
    return std::realloc(_block, _new);
}

int PlainAdd(lua_State* _state)
{
    g_Sink += static_cast<int>(lua_tointeger(_state, 1));
    return 0;
}

// The floors: only the Lua C API calls that the bound paths cannot do without (read the
// closure's data, count and type the arguments, convert one; for a method also check the
// record and the key and make the bound closure), with no resolution at all.
int FloorFunction(lua_State* _state)
{
    if (!lua_touserdata(_state, lua_upvalueindex(2)) || lua_gettop(_state) != 1 || lua_type(_state, 1) != LUA_TNUMBER)
        return 0;
    g_Sink += static_cast<int>(lua_tonumber(_state, 1));
    return 0;
}

struct CCounter;

int FloorMethod(lua_State* _state);

int FloorIndex(lua_State* _state)
{
    void* record = lua_touserdata(_state, 1);
    if (!record || lua_objlen(_state, 1) != sizeof(void*) || lua_type(_state, 2) != LUA_TSTRING ||
        !lua_tolstring(_state, 2, nullptr))
        return 0;
    lua_pushvalue(_state, 1);
    lua_pushlightuserdata(_state, record);
    lua_pushcclosure(_state, FloorMethod, 2);
    return 1;
}

void BoundAdd(int _value)
{
    g_Sink += _value;
}

struct CCounter
{
    void Add(int _value) { m_Total += _value; }
    int m_Total = 0;
};

struct CDerivedCounter : CCounter
{
};

int FloorMethod(lua_State* _state)
{
    CCounter* counter = *static_cast<CCounter**>(lua_touserdata(_state, lua_upvalueindex(1)));
    if (!lua_touserdata(_state, lua_upvalueindex(2)) || lua_gettop(_state) != 1 || lua_type(_state, 1) != LUA_TNUMBER)
        return 0;
    counter->Add(static_cast<int>(lua_tonumber(_state, 1)));
    return 0;
}

// Counts its holders as the framework's shared objects do: a script record of one holds a
// count, taken when the record is made and given back when it is collected.
struct CCounted
{
    void Add(int _value) { m_Total += _value; }
    int m_Total = 0;
    int32_t m_Count = 1;   // the bench's own hold: never deleted by Lua
};

void intrusive_ptr_add_ref(CCounted* _object)
{
    ++_object->m_Count;
}
void intrusive_ptr_release(CCounted* _object)
{
    if (--_object->m_Count == 0)
        delete _object;
}
bool TetherBeingDestroyed(const CCounted* _object)
{
    return _object->m_Count < 0;
}

CCounted g_Counted;
CCounter g_Plain;

CCounted* GetCounted()
{
    return &g_Counted;
}
CCounter* GetPlain()
{
    return &g_Plain;
}

struct CVec
{
    float X = 0;
};

// The floor of (e): a userdata holding a new object, with a cached metatable whose "__gc"
// deletes it; called as the bound constructor is, through the "__call" of a table.
int FloorFinalise(lua_State* _state)
{
    CVec** slot = static_cast<CVec**>(lua_touserdata(_state, 1));
    if (slot && lua_objlen(_state, 1) == sizeof(CVec*))
    {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

int FloorConstruct(lua_State* _state)
{
    if (!lua_touserdata(_state, lua_upvalueindex(1)))
        return 0;
    lua_remove(_state, 1);
    if (lua_gettop(_state) != 0)
        return 0;
    CVec* object = new CVec();
    *static_cast<CVec**>(lua_newuserdata(_state, sizeof(CVec*))) = object;
    lua_rawgeti(_state, LUA_REGISTRYINDEX, static_cast<int>(lua_tointeger(_state, lua_upvalueindex(2))));
    lua_setmetatable(_state, -2);
    return 1;
}

// A part read through a reference (a record borrowed from the holder's) and a copy of it.
struct CHolder
{
    CVec& GetPart() { return m_Part; }
    CVec Copy() const { return m_Part; }
    CVec m_Part;
};

void Overloaded(int _value) { g_Sink += _value; }
void Overloaded(const char* _text) { g_Sink += _text ? 1 : 0; }
void Overloaded(const CVec& _vec) { g_Sink += static_cast<int>(_vec.X); }

struct Case
{
    const char* Label;
    const char* Loop;   // the body of `for i = 1, n do ... end`
};

const Case g_Cases[] = {
    {"(0) empty loop", ""},
    {"(a) plain C function", "plain(i)"},
    {"(b) bound free function", "bound(i)"},
    {"(b0) API floor of (b)", "floor(i)"},
    {"(c) bound member function", "counter.Add(i)"},
    {"(c') inherited member function", "derived.Add(i)"},
    {"(c0) API floor of (c)", "floorobject.Add(i)"},
    {"(d) overloaded, 3 candidates", "overloaded(i)"},
    {"(e) construct and collect", "local v = CVec()"},
    {"(e0) API floor of (e)", "local v = FloorVec()"},
    {"(f) member of a counted object", "counted.Add(i)"},
    {"(g) push of a pointer", "local p = GetPlain()"},
    {"(h) push of a counted pointer", "local p = GetCounted()"},
    {"(i) borrowed part of a record", "local p = holder.GetPart()"},
    {"(j) value result, a copy", "local v = holder.Copy()"},
};

class CBenchLua
{
public:
    CBenchLua() : m_State(lua_newstate(&CountingAllocate, nullptr))
    {
        luaL_openlibs(m_State);
        m_Host = new tether::CHost(m_State);
        lua_register(m_State, "plain", PlainAdd);
        auto* counter = new tether::impl::CustomClass<CCounter>("CCounter");
        counter->Constructor<>()->Method("Add", &CCounter::Add);
        auto* derived = new tether::impl::CustomClass<CDerivedCounter>("CDerivedCounter");
        derived->Constructor<>()->Base<CCounter>();
        auto* vec = new tether::impl::CustomClass<CVec>("CVec");
        vec->Constructor<>();
        auto* counted = new tether::impl::CustomClass<CCounted>("CCounted");
        counted->Method("Add", &CCounted::Add);
        auto* holder = new tether::impl::CustomClass<CHolder>("CHolder");
        holder->Constructor<>()->Method("GetPart", &CHolder::GetPart)->Method("Copy", &CHolder::Copy);
        m_Host->Insert(tether::Declare("")
                           ->AddClass(counter)
                           ->AddClass(derived)
                           ->AddClass(vec)
                           ->AddClass(counted)
                           ->AddClass(holder)
                           ->AddFunction(tether::Function("GetCounted", &GetCounted))
                           ->AddFunction(tether::Function("GetPlain", &GetPlain))
                           ->AddFunction(tether::Function("bound", &BoundAdd))
                           ->AddFunction(tether::Function("overloaded", static_cast<void (*)(int)>(&Overloaded)))
                           ->AddFunction(tether::Function("overloaded", static_cast<void (*)(const char*)>(&Overloaded)))
                           ->AddFunction(tether::Function("overloaded", static_cast<void (*)(const CVec&)>(&Overloaded))));
        luaL_dostring(m_State, "counter = CCounter(); derived = CDerivedCounter(); counted = GetCounted(); holder = CHolder()");

        lua_pushstring(m_State, "floor");
        lua_pushlightuserdata(m_State, this);
        lua_pushcclosure(m_State, FloorFunction, 2);
        lua_setglobal(m_State, "floor");
        *static_cast<CCounter**>(lua_newuserdata(m_State, sizeof(CCounter*))) = &m_FloorCounter;
        lua_newtable(m_State);
        lua_pushcfunction(m_State, FloorIndex);
        lua_setfield(m_State, -2, "__index");
        lua_setmetatable(m_State, -2);
        lua_setglobal(m_State, "floorobject");
        lua_newtable(m_State);
        lua_pushcfunction(m_State, FloorFinalise);
        lua_setfield(m_State, -2, "__gc");
        const int metatable = luaL_ref(m_State, LUA_REGISTRYINDEX);
        lua_newtable(m_State);
        lua_newtable(m_State);
        lua_pushlightuserdata(m_State, this);
        lua_pushinteger(m_State, metatable);
        lua_pushcclosure(m_State, FloorConstruct, 2);
        lua_setfield(m_State, -2, "__call");
        lua_setmetatable(m_State, -2);
        lua_setglobal(m_State, "FloorVec");
    }
    ~CBenchLua()
    {
        lua_close(m_State);
        delete m_Host;
    }

    // A function running the loop once; kept in the registry.
    int Compile(const char* _body)
    {
        const std::string code = "return function(n) for i = 1, n do " + std::string(_body) + " end end";
        if (luaL_dostring(m_State, code.c_str()) != 0)
        {
            std::fprintf(stderr, "%s\n", lua_tostring(m_State, -1));
            return LUA_NOREF;
        }
        return luaL_ref(m_State, LUA_REGISTRYINDEX);
    }

    bool Run(int _function)
    {
        lua_rawgeti(m_State, LUA_REGISTRYINDEX, _function);
        lua_pushinteger(m_State, CallsPerRun);
        if (lua_pcall(m_State, 1, 0, 0) != 0)
        {
            std::fprintf(stderr, "%s\n", lua_tostring(m_State, -1));
            lua_pop(m_State, 1);
            return false;
        }
        return true;
    }

private:
    lua_State* m_State;
    tether::CHost* m_Host;
    CCounter m_FloorCounter;
};

void RunCase(benchmark::State& _state, const Case* _case)
{
    CBenchLua lua;
    const int function = lua.Compile(_case->Loop);
    for (auto _ : _state)
    {
        if (!lua.Run(function))
        {
            _state.SkipWithError("the loop failed");
            break;
        }
    }
    _state.counters["ns/call"] =
        benchmark::Counter(static_cast<double>(_state.iterations()) * CallsPerRun,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Keeps the time per call of every case for the ratio table.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& _runs) override
    {
        for (const Run& run : _runs)
        {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration)
                continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            m_NsPerCall[run.run_name.function_name] = seconds * 1e9 / CallsPerRun;
        }
        ConsoleReporter::ReportRuns(_runs);
    }

    void PrintTable() const
    {
        const auto plain = m_NsPerCall.find(g_Cases[1].Label);
        std::printf("\n%-32s %10s %10s\n", "case", "ns/call", "vs (a)");
        for (const Case& c : g_Cases)
        {
            const auto found = m_NsPerCall.find(c.Label);
            if (found == m_NsPerCall.end())
                continue;
            const double ratio = plain != m_NsPerCall.end() && plain->second > 0 ? found->second / plain->second : 0;
            std::printf("%-32s %10.1f %10.2f\n", c.Label, found->second, ratio);
        }
    }

private:
    std::map<std::string, double> m_NsPerCall;
};

// Runs a case's loop a fixed number of times and nothing else, so that an instruction counter
// (valgrind --tool=callgrind --toggle-collect='*RunLoops*') sees only the calls.
[[gnu::noinline]] bool RunLoops(CBenchLua& _lua, int _function, int _runs)
{
    for (int run = 0; run < _runs; ++run)
    {
        if (!_lua.Run(_function))
            return false;
    }
    return true;
}

int CountMode(int _runs, const char* _label_start)
{
    for (const Case& c : g_Cases)
    {
        if (std::strncmp(c.Label, _label_start, std::strlen(_label_start)) != 0)
            continue;
        CBenchLua lua;
        const int function = lua.Compile(c.Loop);
        if (!RunLoops(lua, function, _runs))
            return 1;
        std::printf("%s: %d calls\n", c.Label, _runs * CallsPerRun);
    }
    return 0;
}

}  // namespace

// The goals' figures: each bound call's loop against the plain C function's, interleaved in one
// state, and the Lua allocations per member call once warm.
static int PrintFigures()
{
    CBenchLua lua;
    const int plain = lua.Compile(g_Cases[1].Loop);
    const int bound = lua.Compile(g_Cases[2].Loop);
    const int member = lua.Compile(g_Cases[4].Loop);
    const auto run = [&](int _function) { return [&lua, _function] { lua.Run(_function); }; };
    using oxel::bench::PrintFigure;
    PrintFigure(oxel::bench::CostRatio("binding: bound free call / plain C", "<=1.5", run(bound), run(plain)));
    PrintFigure(oxel::bench::CostRatio("binding: bound member call / plain C", "<=3", run(member), run(plain)));
    lua.Run(member);
    const uint64_t before = g_LuaAllocations;
    for (int i = 0; i < 100; ++i)
        lua.Run(member);
    oxel::bench::Figure allocations;
    allocations.Name = "binding: allocations per member call";
    allocations.Goal = "<=0";
    allocations.Pairs = 1;
    allocations.HasCpu = false;
    const double per_call = double(g_LuaAllocations - before) / (100.0 * CallsPerRun);
    allocations.Wall = {per_call, per_call, per_call};
    PrintFigure(allocations);
    return 0;
}

int main(int argc, char** argv)
{
    // --figures: only the interleaved figures that bench/run-all.sh gathers.
    if (argc >= 2 && std::strcmp(argv[1], "--figures") == 0)
        return PrintFigures();
    // --runs=N [--case=PREFIX]: no timing, only N runs of each (matching) case's loop.
    if (argc >= 2 && std::strncmp(argv[1], "--runs=", 7) == 0)
    {
        const char* only = argc >= 3 && std::strncmp(argv[2], "--case=", 7) == 0 ? argv[2] + 7 : "";
        return CountMode(std::atoi(argv[1] + 7), only);
    }
    for (const Case& c : g_Cases)
        benchmark::RegisterBenchmark(c.Label, RunCase, &c)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return g_Sink == 42 ? 1 : 0;
}
