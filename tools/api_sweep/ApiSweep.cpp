// The sweep over the whole script API: it makes objects the way scripts do and calls every
// registered constructor, function, method and property with the values a script can pass, while
// it holds every record earlier calls returned; and it checks that no call crashes, none runs past
// its time limit, and none that is refused leaves its object changed.
//
//   oxel_api_sweep [--seed S] [--calls N] [--chunk N] [--jobs J]
//                                 the sweep (defaults: seed 1, 10000 calls, 2000 a run, 1 run at a time)
//   oxel_api_sweep ... --leaks                           with the sanitizers' leak check on
//   oxel_api_sweep ... --keep-going                      past failed runs, each one's steps kept apart
//   oxel_api_sweep ... --first C                         from call C on (a part of a longer sweep)
//   oxel_api_sweep ... --shape-max N                     the most objects a chain or web takes (200000)
//   oxel_api_sweep ... --limit S                         the seconds a call may take (1; 10 under the sanitizers)
//   oxel_api_sweep ... --hang S                          the seconds after which a call that has not
//                                                        returned is a hang (six times the limit plus 20)
//   oxel_api_sweep ... --only PREFIX                     only the calls and shapes whose path begins so
//   oxel_api_sweep --replay FILE                         runs a printed step script alone
//   oxel_api_sweep --lists                               what the sweep leaves out, with reasons
//
// The first run begins with a pass that makes every entry once, each as soon as an object of its
// class is kept; then the calls and the shapes (chains and webs of made objects, calls between
// related ones, widgets loaded from trees of elements the script builds, calls between objects of
// different shapes, frames passing) are drawn. The world is the whole program's: every widget type
// and property file of the game's start. With OXEL_SWEEP_PROBES=1 in the environment, the
// registrations include "sweep_probe": calls at fault on purpose, one of each kind of fault the
// sweep finds, for the sweep's own test.
//
// Every run of --chunk calls goes to a process of its own (this program again, spawned with
// --worker), on a world of its own: the field runner's world in the staged game folder, then a
// temporary folder of its own for whatever the calls write. Each step is written to the run's log
// before it runs, so when a run ends in a fault, a sanitizer report, a crash or a hang, the script
// of its steps is printed (and kept in api_sweep_failure.lua) and replays alone. The calls are
// drawn from the seed: the same seed, count and chunk make the same calls.
//
// Exit code: 0 when every run passed, 1 after a fault, 2 for a wrong call or a world that could
// not be made.
#include "binding/Tether.h"
#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/lua/Lua.h"
#include "game/GameOptions.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/RecordTable.h"
#include "game/shell/App.h"
#include "platform/win32/Path.h"
#include "tools/api_sweep/Probes.h"
#include "tools/api_sweep/Sweep.h"
#include "tools/field_sim/Simulation.h"
#include "tools/field_sim/Transcript.h"

#include <lua.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace oxel::sweep;

#if defined(__SANITIZE_ADDRESS__)
constexpr double DefaultCallLimitS = 10.0;
#else
constexpr double DefaultCallLimitS = 1.0;
#endif
constexpr unsigned long DefaultShapeMax = 200000;
// A call still running after this long is a hang: the watchdog ends the run. Well past the
// limit, since a machine under load stretches every call.
double DefaultHangS(double _limit_s)
{
    return 6 * _limit_s + 20.0;
}
// What Lua may hold; a refused allocation reaches the script as an error.
constexpr size_t LuaMemoryCap = size_t(512) << 20;
#if !defined(__SANITIZE_ADDRESS__)
// What the whole run may map (the sanitizers map far more than they use, so they go without).
constexpr rlim_t AddressSpaceCap = rlim_t(6) << 30;
#endif

int g_LogFd = -1;
std::atomic<bool> g_InCall{false};
std::atomic<int64_t> g_CallStartNs{0};
std::atomic<double> g_CallLimitS{DefaultCallLimitS};
// Set by --hang; 0: DefaultHangS of the call's limit.
std::atomic<double> g_HangS{0.0};
brim::field_sim::CSimulation* g_World = nullptr;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct CappedAllocator
{
    size_t Used = 0;
};

void* CappedAlloc(void* _ud, void* _ptr, size_t _old, size_t _new)
{
    auto* cap = static_cast<CappedAllocator*>(_ud);
    if (_new == 0)
    {
        std::free(_ptr);
        cap->Used -= _old;
        return nullptr;
    }
    if (_new > _old && cap->Used + (_new - _old) > LuaMemoryCap)
        return nullptr;
    void* block = std::realloc(_ptr, _new);
    if (block)
        cap->Used = cap->Used - _old + _new;
    return block;
}

constexpr const char* HandlerReport = "CallLuaFunction:";

// The host "main" of the sweep: its reports are counted (a refusal makes one), not shown.
class CSweepLua : public oxel::lua::CLua
{
public:
    CSweepLua(lua_State* _state, bool _verbose) : CLua(L"main", false, _state), m_Verbose(_verbose) {}

    void ReportError(const char* _format, ...) override
    {
        char text[512];
        va_list arguments;
        va_start(arguments, _format);
        std::vsnprintf(text, sizeof(text), _format, arguments);
        va_end(arguments);
        // A script handler that is missing, or whose answer is of the wrong kind, is reported when
        // the call reaches it: the call itself went through, so the report is not its refusal.
        if (std::strncmp(text, HandlerReport, std::strlen(HandlerReport)) != 0)
            ++Reports;
        if (m_Verbose)
            std::fprintf(stderr, "report: %s\n", text);
    }
    void ReportText(const char*, size_t) override {}

    static int64_t Reports;

private:
    bool m_Verbose;
};
int64_t CSweepLua::Reports = 0;

[[noreturn]] void Fail(const std::string& _text)
{
    std::fprintf(stderr, "sweep: FAULT: %s\n", _text.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

int LuaLog(lua_State* _state)
{
    size_t length = 0;
    const char* text = luaL_checklstring(_state, 1, &length);
    if (g_LogFd >= 0)
    {
        std::string line(text, length);
        line += '\n';
        for (size_t done = 0; done < line.size();)
        {
            const ssize_t wrote = write(g_LogFd, line.data() + done, line.size() - done);
            if (wrote <= 0)
                break;
            done += static_cast<size_t>(wrote);
        }
    }
    return 0;
}

int LuaClock(lua_State* _state)
{
    lua_pushnumber(_state, static_cast<double>(NowNs()) / 1e9);
    return 1;
}

int LuaReports(lua_State* _state)
{
    lua_pushnumber(_state, static_cast<double>(CSweepLua::Reports));
    return 1;
}

int LuaFail(lua_State* _state)
{
    const char* text = lua_tostring(_state, 1);
    Fail(text ? text : "(no text)");
}

int LuaInCall(lua_State* _state)
{
    const bool in = lua_toboolean(_state, 1) != 0;
    if (in)
    {
        g_CallLimitS = luaL_optnumber(_state, 2, DefaultCallLimitS);
        g_CallStartNs = NowNs();
    }
    g_InCall = in;
    return 0;
}

int LuaFrame(lua_State*)
{
    if (g_World)
        g_World->Frame();
    return 0;
}

std::vector<std::string> g_Notes;

int LuaNote(lua_State* _state)
{
    const char* text = lua_tostring(_state, 1);
    if (text)
        g_Notes.push_back(text);
    return 0;
}

void PushListed(lua_State* _state, const char* _name, const Listed* _rows, size_t _count)
{
    lua_newtable(_state);
    for (size_t i = 0; i < _count; ++i)
    {
        lua_pushstring(_state, _rows[i].Reason);
        lua_setfield(_state, -2, _rows[i].Path);
    }
    lua_setglobal(_state, _name);
}

void PushSlow(lua_State* _state)
{
    lua_newtable(_state);
    for (size_t i = 0; i < SlowByDesignCount; ++i)
    {
        lua_pushnumber(_state, SlowByDesign[i].ExtraS);
        lua_setfield(_state, -2, SlowByDesign[i].Path);
    }
    lua_setglobal(_state, "SLOW");
}

void PushAdoptions(lua_State* _state, bool _probes)
{
    lua_newtable(_state);
    int index = 0;
    const auto push = [&](const Adoption& _row) {
        lua_newtable(_state);
        lua_pushstring(_state, _row.Path);
        lua_setfield(_state, -2, "path");
        lua_pushstring(_state, _row.Make);
        lua_setfield(_state, -2, "make");
        lua_pushstring(_state, _row.Adopt);
        lua_setfield(_state, -2, "adopt");
        lua_rawseti(_state, -2, ++index);
    };
    for (size_t i = 0; i < AdoptionsCount; ++i)
        push(Adoptions[i]);
    if (_probes)
        push(ProbeAdoption);
    lua_setglobal(_state, "ADOPT");
}

void PushHandOuts(lua_State* _state)
{
    lua_newtable(_state);
    for (size_t i = 0; i < HandOutsCount; ++i)
    {
        lua_newtable(_state);
        lua_pushstring(_state, HandOuts[i].Path);
        lua_setfield(_state, -2, "path");
        lua_pushstring(_state, HandOuts[i].Make);
        lua_setfield(_state, -2, "make");
        lua_rawseti(_state, -2, static_cast<int>(i + 1));
    }
    lua_setglobal(_state, "HANDOUT");
}

void PushParams(tether::CHost& _host, lua_State* _state, const tether::impl::Signature& _sig)
{
    using tether::impl::ParamKind;
    lua_createtable(_state, _sig.Arity, 0);
    for (int i = 0; i < _sig.Arity; ++i)
    {
        const tether::impl::ParamInfo& param = _sig.Params[i];
        lua_newtable(_state);
        switch (param.Kind)
        {
        case ParamKind::ParamBool:
            lua_pushstring(_state, "bool");
            break;
        case ParamKind::ParamChar:
        case ParamKind::ParamWChar:
        case ParamKind::ParamString:
        case ParamKind::ParamWString:
            lua_pushstring(_state, "text");
            break;
        case ParamKind::ParamClass:
        {
            lua_pushstring(_state, "class");
            const tether::impl::GenericClass* klass = _host.FindClassByType(param.Type);
            lua_pushstring(_state, klass ? klass->GetFullName().c_str() : "?");
            lua_setfield(_state, -3, "class");
            break;
        }
        default:
            lua_pushstring(_state, "number");
            break;
        }
        lua_setfield(_state, -2, "kind");
        lua_rawseti(_state, -2, i + 1);
    }
}

// The global API: every registered class with its bases, constructors, methods and properties,
// every registered function, and the paths of the objects the units and the game hand out.
void PushApi(tether::CHost& _host, lua_State* _state)
{
    lua_newtable(_state);
    lua_newtable(_state);   // classes
    lua_newtable(_state);   // class_names
    int index = 0;
    for (const auto& [name, klass] : _host.GetClasses())
    {
        lua_pushstring(_state, name.c_str());
        lua_rawseti(_state, -2, ++index);
        lua_newtable(_state);
        lua_newtable(_state);
        int base_index = 0;
        for (tether::impl::ClassConvertAdapter* base : klass->GetBases())
            if (const tether::impl::GenericClass* target = _host.FindClassByType(base->GetBaseType()))
            {
                lua_pushstring(_state, target->GetFullName().c_str());
                lua_rawseti(_state, -2, ++base_index);
            }
        lua_setfield(_state, -2, "bases");
        lua_newtable(_state);
        int ctor_index = 0;
        for (const tether::impl::ConstructorDescriptor* ctor : klass->GetConstructors())
        {
            PushParams(_host, _state, ctor->Sig);
            lua_rawseti(_state, -2, ++ctor_index);
        }
        lua_setfield(_state, -2, "ctors");
        lua_newtable(_state);
        int method_index = 0;
        for (const auto& [method_name, overloads] : klass->GetMethods())
            for (const tether::impl::GenericMethod* method : overloads)
            {
                lua_newtable(_state);
                lua_pushstring(_state, method_name.c_str());
                lua_setfield(_state, -2, "name");
                lua_pushboolean(_state, method->IsConst());
                lua_setfield(_state, -2, "const");
                PushParams(_host, _state, method->GetSignature());
                lua_setfield(_state, -2, "params");
                lua_rawseti(_state, -2, ++method_index);
            }
        lua_setfield(_state, -2, "methods");
        lua_newtable(_state);
        int prop_index = 0;
        for (const auto& [prop_name, property] : klass->GetProperties())
        {
            lua_pushstring(_state, prop_name.c_str());
            lua_rawseti(_state, -2, ++prop_index);
        }
        lua_setfield(_state, -2, "props");
        lua_setfield(_state, -3, name.c_str());   // into classes
    }
    lua_setfield(_state, -3, "class_names");
    lua_setfield(_state, -2, "classes");
    lua_newtable(_state);
    index = 0;
    for (const auto& [path, entry] : _host.GetFunctions())
        for (const tether::impl::GenericFunction* function : entry.Overloads)
        {
            lua_newtable(_state);
            lua_pushstring(_state, path.c_str());
            lua_setfield(_state, -2, "path");
            PushParams(_host, _state, function->GetSignature());
            lua_setfield(_state, -2, "params");
            lua_rawseti(_state, -2, ++index);
        }
    lua_setfield(_state, -2, "functions");
    lua_setglobal(_state, "API");
}

// The object constants of the units and "game.field": records found by walking the tables.
const char* const FindObjectsScript = R"LUA(
local roots, seen, found = {}, {}, {}
for _, name in ipairs(API.class_names) do roots[string.match(name, "^[^.]+")] = true end
roots.game = true
local function walk(t, path)
  if seen[t] then return end
  seen[t] = true
  local keys = {}
  for k in pairs(t) do if type(k) == "string" and string.sub(k, 1, 2) ~= "__" then keys[#keys + 1] = k end end
  table.sort(keys)
  for _, k in ipairs(keys) do
    local v = rawget(t, k)
    local p = path .. "." .. k
    if type(v) == "table" then walk(v, p)
    elseif KIND_OF(v) and not SKIP[p] then found[#found + 1] = p end
  end
end
local names = {}
for name in pairs(roots) do names[#names + 1] = name end
table.sort(names)
for _, name in ipairs(names) do
  if type(rawget(_G, name)) == "table" then walk(rawget(_G, name), name) end
end
API.objects = found
)LUA";

// The field runner's world is the game's field; the sweep's is the whole program's. The widget
// types the application's start registers (the game's and the scene engine's own register
// themselves), and every property file of the game's start the field runner left out: the GUI
// templates and windows, the fonts (with their resources, as the game loads them, since a font is
// what hands out the calls of CFont). A file whose top group the settings hold already is not
// loaded twice.
void MakeWholeWorld()
{
    oxel::gui::RegisterStandardWidgets();
    oxel::core::CApplication* application = oxel::core::g_Application;
    if (!application)
        return;
    oxel::core::CSettings& settings = application->GetSettings();
    for (const wchar_t* file : brim::StartPropertyFiles())
    {
        oxel::core::CSettings scratch;
        if (!scratch.LoadXml(file))
            continue;
        bool held = !scratch.GetChildren().empty();
        for (const auto& top : scratch.GetChildren())
            held = held && settings.GetChildRef(top->GetName()) != nullptr;
        if (held || !settings.LoadXml(file))
            continue;
        if (application->GetResourceManager())
            for (const auto& top : scratch.GetChildren())
                if (top->GetName() == L"Fonts")
                    application->GetResourceManager()->LoadResources(settings.GetChild(L"Fonts"));
    }
}

// The widget types the factory knows, sorted: what a widget element may be named.
void PushWidgetTypes(lua_State* _state)
{
    std::vector<std::wstring> types = oxel::gui::WidgetFactory::Instance().RegisteredIds();
    std::sort(types.begin(), types.end());
    lua_newtable(_state);
    int index = 0;
    for (const std::wstring& type : types)
    {
        const std::string name(type.begin(), type.end());
        lua_pushstring(_state, name.c_str());
        lua_rawseti(_state, -2, ++index);
    }
    lua_setglobal(_state, "WIDGET_TYPES");
}

// The folder a worker writes into: memory when there is such a folder, since the calls save
// files often and each save is flushed to its disk.
fs::path ScratchRoot()
{
    std::error_code error;
    if (fs::is_directory("/dev/shm", error))
        return "/dev/shm";
    return fs::temp_directory_path(error);
}

bool RunChunk(lua_State* _state, const char* _text, const char* _name)
{
    if (luaL_loadbuffer(_state, _text, std::strlen(_text), _name) != 0 || lua_pcall(_state, 0, 0, 0) != 0)
    {
        const char* error = lua_tostring(_state, -1);
        std::fprintf(stderr, "sweep: %s: %s\n", _name, error ? error : "?");
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

struct WorkerArgs
{
    unsigned long Seed = 1;
    long From = 0;
    long Calls = 0;
    std::string Log;
    std::string Coverage;
    std::string Replay;
    std::string Only;
    unsigned long ShapeMax = DefaultShapeMax;
    bool FirstPass = false;
    bool Verbose = false;
    bool DumpApi = false;
};

// Every call the sweep makes, one line each.
const char* const DumpApiScript = R"LUA(
local function sig(params)
  local t = {}
  for i, p in ipairs(params) do t[i] = p.kind == "class" and p.class or p.kind end
  return "(" .. table.concat(t, ", ") .. ")"
end
for _, name in ipairs(API.class_names) do
  local c = API.classes[name]
  print("class " .. name .. (#c.bases > 0 and (" : " .. table.concat(c.bases, " ")) or ""))
  for _, ctor in ipairs(c.ctors) do print("  ctor " .. name .. sig(ctor)) end
  for _, m in ipairs(c.methods) do print("  " .. name .. "." .. m.name .. sig(m.params) .. (m.const and " const" or "")) end
  for _, p in ipairs(c.props) do print("  property " .. name .. "." .. p) end
end
for _, f in ipairs(API.functions) do print("function " .. f.path .. sig(f.params)) end
for _, o in ipairs(API.objects) do print("object " .. o) end
)LUA";

// One world, then the calls (or the replayed script) on it.
int RunWorker(const WorkerArgs& _args)
{
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit cap = {AddressSpaceCap, AddressSpaceCap};
    setrlimit(RLIMIT_AS, &cap);
#endif
    std::string folder_template = (ScratchRoot() / "oxel_api_sweep.XXXXXX").string();
    const char* folder = mkdtemp(folder_template.data());
    if (!folder)
    {
        std::perror("sweep: mkdtemp");
        return 2;
    }
    const fs::path own_folder(folder);
    int result = 0;
    {
        std::FILE* quiet = std::fopen("/dev/null", "w");
        brim::field_sim::CTranscript transcript(quiet);
        brim::field_sim::CSimulation simulation(transcript);
        static CappedAllocator allocator;
        lua_State* state = lua_newstate(&CappedAlloc, &allocator);
        simulation.UseHost(std::make_unique<CSweepLua>(state, _args.Verbose));
        std::string error;
        if (!simulation.Start() || !simulation.MakeAutoplayField(error))
        {
            std::fprintf(stderr, "sweep: the world was not made %s\n", error.c_str());
            return 2;
        }
        g_World = &simulation;
        MakeWholeWorld();
        const char* probes_flag = std::getenv("OXEL_SWEEP_PROBES");
        const bool probes = probes_flag && std::strcmp(probes_flag, "1") == 0;
        if (probes)
            RegisterProbes(*simulation.GetHost(), g_CallLimitS);
        // From here on, whatever the calls write goes into the sweep's own folder.
        brim::CProfileManager::Instance().SetSavesFolder(own_folder.wstring());
        brim::CRecordTable::Instance().SetSavesFolder(own_folder.wstring());
        brim::CGameOptions::Instance().SetSavesFolder(own_folder.wstring());
        fs::current_path(own_folder);

        oxel::lua::CLua& lua = *simulation.GetHost();
        lua_State* L = lua.GetLuaState();
        lua_register(L, "sweep_log", &LuaLog);
        lua_register(L, "sweep_clock", &LuaClock);
        lua_register(L, "sweep_reports", &LuaReports);
        lua_register(L, "sweep_fail", &LuaFail);
        lua_register(L, "sweep_in_call", &LuaInCall);
        lua_register(L, "sweep_note", &LuaNote);
        lua_register(L, "sweep_frame", &LuaFrame);
        PushListed(L, "SKIP", NeverCalled, NeverCalledCount);
        PushSlow(L);
        PushListed(L, "NOT_PLAIN", NotPlainReads, NotPlainReadsCount);
        PushListed(L, "NOT_REFUSAL", FalseIsAnAnswer, FalseIsAnAnswerCount);
        PushAdoptions(L, probes);
        PushHandOuts(L);
        PushWidgetTypes(L);
        lua_pushnumber(L, g_CallLimitS);
        lua_setglobal(L, "LIMIT_S");
        lua_pushnumber(L, static_cast<double>(_args.ShapeMax));
        lua_setglobal(L, "SHAPE_MAX");
        lua_pushstring(L, _args.Only.c_str());
        lua_setglobal(L, "ONLY");
        lua_pushstring(L, _args.Coverage.c_str());
        lua_setglobal(L, "COVERAGE");
        PushApi(lua, L);
        if (!RunChunk(L, HarnessScript, "=harness") || !RunChunk(L, FindObjectsScript, "=objects"))
            return 2;

        std::thread watchdog([] {
            while (true)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const double hang_s = g_HangS > 0 ? g_HangS.load() : DefaultHangS(g_CallLimitS);
                if (g_InCall && static_cast<double>(NowNs() - g_CallStartNs) / 1e9 > hang_s)
                {
                    std::fprintf(stderr, "sweep: FAULT: a call has run for over %g s\n", hang_s);
                    std::fflush(stderr);
                    std::_Exit(4);
                }
            }
        });
        watchdog.detach();

        if (_args.DumpApi)
            result = RunChunk(L, DumpApiScript, "=api") ? 0 : 1;
        else if (!_args.Replay.empty())
        {
            // Line by line, as the sweep ran them: each step a chunk of its own.
            std::ifstream in(_args.Replay);
            std::string line;
            while (result == 0 && std::getline(in, line))
                if (line.compare(0, 2, "--") != 0 && !RunChunk(L, line.c_str(), "=replay"))
                    result = 1;
        }
        else
        {
            g_LogFd = open(_args.Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
            if (!RunChunk(L, GeneratorScript, "=generator"))
                return 2;
            const std::string call = "Sweep(" + std::to_string(_args.Seed) + ", " + std::to_string(_args.From) + ", " +
                                     std::to_string(_args.Calls) + ", " + (_args.FirstPass ? "true" : "false") + ")";
            if (!RunChunk(L, call.c_str(), "=sweep"))
                Fail("the sweep itself raised an error");
            close(g_LogFd);
            g_LogFd = -1;
        }
        g_World = nullptr;
        std::fclose(quiet);
    }
    std::error_code ignored;
    fs::remove_all(own_folder, ignored);
    return result;
}

std::string SelfPath()
{
    return fs::read_symlink("/proc/self/exe").string();
}

// Starts a worker; its id, or -1. Without _leaks, the leak check is off in the worker: it is asked
// for, since a leak shows only at the worker's end, where the run has no step left to name.
pid_t Spawn(const std::vector<std::string>& _arguments, bool _leaks)
{
    std::vector<char*> argv;
    for (const std::string& argument : _arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    std::string sanitizer_options;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        if (text.compare(0, 13, "ASAN_OPTIONS=") == 0)
            sanitizer_options = text.substr(13);
        else
            environment.push_back(text);
    }
    if (!_leaks)
        sanitizer_options += (sanitizer_options.empty() ? "" : ":") + std::string("detect_leaks=0");
    if (!sanitizer_options.empty())
        environment.push_back("ASAN_OPTIONS=" + sanitizer_options);
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// Waits for any worker; its id, and its exit code (128 + the signal that ended it) in _code.
pid_t WaitAny(int& _code)
{
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, 0)) < 0)
        if (errno != EINTR)
            return -1;
    _code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return pid;
}

void PrintLists()
{
    const struct
    {
        const char* Title;
        const Listed* Rows;
        size_t Count;
    } tables[] = {
        {"Never called", NeverCalled, NeverCalledCount},
        {"Not made by the sweep", NotMade, NotMadeCount},
        {"Getters left out of the refusal check", NotPlainReads, NotPlainReadsCount},
        {"False is an answer, not a refusal", FalseIsAnAnswer, FalseIsAnAnswerCount},
    };
    for (const auto& table : tables)
    {
        std::printf("%s:\n", table.Title);
        for (size_t i = 0; i < table.Count; ++i)
            std::printf("  %-60s %s\n", table.Rows[i].Path, table.Rows[i].Reason);
    }
    std::printf("Slow by design (seconds past the limit of %g s):\n", DefaultCallLimitS);
    for (size_t i = 0; i < SlowByDesignCount; ++i)
        std::printf("  %-60s %4.1f %s\n", SlowByDesign[i].Path, SlowByDesign[i].ExtraS, SlowByDesign[i].Reason);
    std::printf("Handed out at the start of the first pass:\n");
    for (size_t i = 0; i < HandOutsCount; ++i)
        std::printf("  %-60s %s\n", HandOuts[i].Path, HandOuts[i].Reason);
    std::printf("Adoptions the shapes build with:\n");
    for (size_t i = 0; i < AdoptionsCount; ++i)
        std::printf("  %-60s %s\n", Adoptions[i].Path, Adoptions[i].Adopt);
}

bool ReadNumber(const char* _text, unsigned long& _value)
{
    char* end = nullptr;
    _value = std::strtoul(_text, &end, 10);
    return *_text != '\0' && *end == '\0';
}

bool ReadSeconds(const char* _text, double& _value)
{
    char* end = nullptr;
    _value = std::strtod(_text, &end);
    return *_text != '\0' && *end == '\0' && _value > 0;
}

// What a worker is told besides its calls: the same for a run again from the command line.
std::vector<std::string> RunFlags(const WorkerArgs& _args, double _limit_s, bool _first_pass)
{
    std::vector<std::string> flags = {"--shape-max", std::to_string(_args.ShapeMax)};
    if (_limit_s != DefaultCallLimitS)
    {
        std::ostringstream text;
        text << _limit_s;
        flags.insert(flags.end(), {"--limit", text.str()});
    }
    if (g_HangS > 0)
    {
        std::ostringstream text;
        text << g_HangS.load();
        flags.insert(flags.end(), {"--hang", text.str()});
    }
    if (!_args.Only.empty())
        flags.insert(flags.end(), {"--only", _args.Only});
    if (_first_pass)
        flags.push_back("--first-pass");
    return flags;
}

int Usage(const char* _program)
{
    std::fprintf(stderr,
                 "usage: %s [--seed S] [--calls N] [--chunk N] [--jobs J] [--leaks] [--keep-going] [--first C]\n"
                 "          [--shape-max N] [--limit S] [--hang S] [--only PREFIX]\n"
                 "       %s --replay FILE [--limit S] [--hang S]\n"
                 "       %s --lists\n",
                 _program, _program, _program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned long seed = 1;
    unsigned long calls = 10000;
    unsigned long chunk = 2000;
    unsigned long from = 0;
    unsigned long first = 0;
    unsigned long jobs = 1;
    bool leaks = false;
    bool keep_going = false;
    unsigned long failed_runs = 0;
    bool worker = false;
    double limit_s = DefaultCallLimitS;
    double hang_s = 0.0;
    WorkerArgs args;
    for (int i = 1; i < argc; ++i)
    {
        const std::string flag = argv[i];
        const bool has_value = i + 1 < argc;
        if (flag == "--lists")
        {
            PrintLists();
            return 0;
        }
        else if (flag == "--worker")
            worker = true;
        else if (flag == "--api")
        {
            worker = true;
            args.DumpApi = true;
        }
        else if (flag == "--keep-going")
            keep_going = true;
        else if (flag == "--leaks")
            leaks = true;
        else if (flag == "--verbose")
            args.Verbose = true;
        else if (flag == "--first-pass")
            args.FirstPass = true;
        else if (flag == "--shape-max" && has_value && ReadNumber(argv[i + 1], args.ShapeMax))
            ++i;
        else if (flag == "--limit" && has_value && ReadSeconds(argv[i + 1], limit_s))
            ++i;
        else if (flag == "--hang" && has_value && ReadSeconds(argv[i + 1], hang_s))
            ++i;
        else if (flag == "--only" && has_value)
            args.Only = argv[++i];
        else if (flag == "--seed" && has_value && ReadNumber(argv[i + 1], seed))
            ++i;
        else if (flag == "--calls" && has_value && ReadNumber(argv[i + 1], calls))
            ++i;
        else if (flag == "--chunk" && has_value && ReadNumber(argv[i + 1], chunk) && chunk > 0)
            ++i;
        else if (flag == "--jobs" && has_value && ReadNumber(argv[i + 1], jobs) && jobs > 0)
            ++i;
        else if (flag == "--first" && has_value && ReadNumber(argv[i + 1], first))
            ++i;
        else if (flag == "--from" && has_value && ReadNumber(argv[i + 1], from))
            ++i;
        else if (flag == "--log" && has_value)
            args.Log = argv[++i];
        else if (flag == "--coverage" && has_value)
            args.Coverage = argv[++i];
        else if (flag == "--replay" && has_value)
            args.Replay = argv[++i];
        else
            return Usage(argv[0]);
    }
    g_CallLimitS = limit_s;
    g_HangS = hang_s;
    if (worker || !args.Replay.empty())
    {
        args.Seed = seed;
        args.From = static_cast<long>(from);
        args.Calls = static_cast<long>(calls);
        // The worker moves into a folder of its own: the files it is named are from here.
        for (std::string* file : {&args.Replay, &args.Log, &args.Coverage})
            if (!file->empty())
                *file = fs::absolute(*file).string();
        return RunWorker(args);
    }

    // The supervisor: each run of calls in a worker of its own, --jobs of them at a time.
    std::string folder_template = (ScratchRoot() / "oxel_api_sweep_log.XXXXXX").string();
    const char* folder = mkdtemp(folder_template.data());
    if (!folder)
        return 2;
    const std::string self = SelfPath();
    int result = 0;
    const auto started = std::chrono::steady_clock::now();
    struct Run
    {
        unsigned long Start;
        unsigned long Count;
        fs::path Log;
    };
    std::map<pid_t, Run> running;
    std::vector<fs::path> coverages;
    unsigned long next = first;
    const unsigned long last = first + calls;
    unsigned long passed = 0;
    while ((next < last && result == 0) || !running.empty())
    {
        if (next < last && result == 0 && running.size() < jobs)
        {
            const unsigned long count = std::min(chunk, last - next);
            const fs::path log = fs::path(folder) / ("steps-" + std::to_string(next) + ".lua");
            const fs::path coverage = fs::path(folder) / ("coverage-" + std::to_string(next) + ".txt");
            std::vector<std::string> arguments = {self, "--worker", "--seed", std::to_string(seed), "--from",
                                                  std::to_string(next), "--calls", std::to_string(count), "--log",
                                                  log.string(), "--coverage", coverage.string()};
            for (const std::string& extra : RunFlags(args, limit_s, next == first))
                arguments.push_back(extra);
            if (args.Verbose)
                arguments.push_back("--verbose");
            const pid_t pid = Spawn(arguments, leaks);
            if (pid < 0)
            {
                std::perror("sweep: posix_spawn");
                result = 2;
                continue;
            }
            running[pid] = {next, count, log};
            coverages.push_back(coverage);
            next += count;
            continue;
        }
        int code = 0;
        const pid_t pid = WaitAny(code);
        const auto found = running.find(pid);
        if (found == running.end())
        {
            if (pid < 0)
                break;
            continue;
        }
        const Run run = found->second;
        running.erase(found);
        if (code == 0)
        {
            passed += run.Count;
            std::fprintf(stderr, "sweep: calls %lu..%lu of seed %lu passed (%lu in all, %.0f s)\n", run.Start,
                         run.Start + run.Count - 1, seed, passed,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            continue;
        }
        if (result != 0)
            continue;                           // the first fault is the one printed
        std::ifstream in(run.Log);
        const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (keep_going)
        {
            // Each failed run's steps kept apart, and the sweep goes on with the next runs.
            const fs::path kept = fs::absolute("api_sweep_failure-" + std::to_string(run.Start) + ".lua");
            std::ofstream(kept) << script;
            ++failed_runs;
            std::fprintf(stderr, "sweep: calls %lu..%lu of seed %lu failed (%s %d); the steps are in %s\n", run.Start,
                         run.Start + run.Count - 1, seed, code > 128 ? "signal" : "exit code",
                         code > 128 ? code - 128 : code, kept.string().c_str());
            continue;
        }
        const fs::path kept = fs::absolute("api_sweep_failure.lua");
        std::ofstream(kept) << script;
        std::printf("-- the steps of calls %lu..%lu, seed %lu, which ended with %s %d\n", run.Start,
                    run.Start + run.Count - 1, seed, code > 128 ? "signal" : "exit code", code > 128 ? code - 128 : code);
        std::printf("-- replay alone: %s --replay %s\n", self.c_str(), kept.string().c_str());
        std::fwrite(script.data(), 1, script.size(), stdout);
        std::printf("-- end of the steps: the run ended in the last one, or in the reads of the kept records after "
                    "it\n");
        std::fflush(stdout);
        std::string again;
        for (const std::string& extra : RunFlags(args, limit_s, run.Start == first))
            again += " " + extra;
        std::fprintf(stderr,
                     "sweep: calls %lu..%lu of seed %lu failed (%s %d); the steps are in %s\n"
                     "sweep: the same run again: %s --worker --seed %lu --from %lu --calls %lu%s --log steps.lua\n",
                     run.Start, run.Start + run.Count - 1, seed, code > 128 ? "signal" : "exit code",
                     code > 128 ? code - 128 : code, kept.string().c_str(), self.c_str(), seed, run.Start, run.Count,
                     again.c_str());
        result = 1;
    }
    // What no run reached: the entries each run left uncalled ("uncalled", path and class, a tab
    // between; a path may hold spaces).
    std::map<std::string, std::set<int>> uncalled;
    int runs = 0;
    for (const fs::path& coverage : coverages)
    {
        std::ifstream in(coverage);
        std::string line;
        while (std::getline(in, line))
        {
            if (line == "end")
            {
                ++runs;
                continue;
            }
            const size_t tab = line.find('\t');
            const size_t second = tab == std::string::npos ? tab : line.find('\t', tab + 1);
            if (second != std::string::npos)
                uncalled[line.substr(tab + 1, second - tab - 1)].insert(runs);
        }
    }
    int never = 0;
    for (const auto& [path, in_runs] : uncalled)
        if (static_cast<int>(in_runs.size()) == runs)
        {
            const std::string klass = path.substr(0, path.rfind('.'));
            bool listed = false;
            for (size_t i = 0; i < NotMadeCount; ++i)
                listed = listed || klass == NotMade[i].Path;
            if (!listed)
            {
                std::fprintf(stderr, "sweep: never reached: %s\n", path.c_str());
                ++never;
            }
        }
    if (runs > 0 && never == 0)
        std::printf("sweep: every registered call was made, but for the classes not made (--lists)\n");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (failed_runs > 0)
    {
        std::printf("sweep: %lu calls of seed %lu: %lu runs of %lu calls failed\n", calls, seed, failed_runs, chunk);
        return 1;
    }
    if (result == 0)
        std::printf("sweep: %lu calls of seed %lu passed\n", calls, seed);
    return result;
}
