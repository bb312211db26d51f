// The binding host: registries, insertion of declarators into the globals, path lookups.
#include "binding/Host.h"

#include "binding/CallLuaFunction.h"
#include "binding/Declarator.h"
#include "binding/Dispatch.h"
#include "binding/GenericClass.h"
#include "binding/Policy.h"
#include "binding/Records.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tether {

namespace {

constexpr const char* HostGlobalName = "___TETHER_HOST_PTR";
constexpr const char* ClassTagName = "__TETHER_LUANAMESPACEDESCRIPTIONTAG";
constexpr size_t ReportBufferSize = 4096;

// Registry keys (their addresses): the host itself, the table that keeps the member names used
// as identities alive, and the function reports are made through. The binding finds its host in
// the registry, never in the global scripts may clear or replace.
const char HostKeyTag = 0;
const char AnchorTag = 0;
const char ReportTag = 0;
// What the tokens records make for their parts point at, to tell them from objects' tokens.
const char RecordTokenTag = 0;

// A report on its way to the host's ReportError.
struct ReportCall
{
    CHost* Host;
    const char* Text;
};

// Run protected, since this host's ReportError raises; the report is the light userdata argument.
int CallReportError(lua_State* _state)
{
    const ReportCall* call = static_cast<const ReportCall*>(lua_touserdata(_state, 1));
    call->Host->ReportError("%s", call->Text);
    return 0;
}

// Walks a dotted name from the table at _table, creating missing tables, and calls _insert
// with the absolute index of the table that receives the last part.
template <class Insert>
void WalkName(lua_State* _state, int _table, const char* _name, size_t _length, Insert& _insert)
{
    const char* dot = static_cast<const char*>(std::memchr(_name, '.', _length));
    if (!dot)
    {
        _insert(_table);
        return;
    }
    const size_t part_length = static_cast<size_t>(dot - _name);
    lua_pushlstring(_state, _name, part_length);
    lua_rawget(_state, _table);
    if (!lua_istable(_state, -1))
    {
        // Only a table can hold the rest of the name; anything else there is replaced.
        lua_pop(_state, 1);
        lua_newtable(_state);
    }
    WalkName(_state, lua_gettop(_state), dot + 1, _length - part_length - 1, _insert);
    lua_pushlstring(_state, _name, part_length);
    lua_insert(_state, -2);
    lua_rawset(_state, _table);
}

// Copies the constants of the class and of its inherited bases into the class table. A name
// defined more than once takes the value an object reads: the class's own, then the first base's
// (depth first), so the bases are written first, the last one first, and the class's own last.
void CopyConstants(CHost& _host, lua_State* _state, int _table, impl::GenericClass* _class)
{
    const auto& bases = _class->GetBases();
    for (auto base = bases.rbegin(); base != bases.rend(); ++base)
    {
        if (!(*base)->IsInheritance())
            continue;
        // A missing base was reported when the ancestors were prepared.
        if (impl::GenericClass* target = _host.FindClassByType((*base)->GetBaseType()))
            CopyConstants(_host, _state, _table, target);
    }
    for (const auto& [name, constant] : _class->GetConstants())
    {
        lua_pushlstring(_state, name.c_str(), name.length());
        constant->Push(_host, _state);
        lua_rawset(_state, _table);
    }
}

// The hosts that live now, with the registry of each one's state: the registry entry a script
// can replace (with the debug library) is taken only when it names one of them, of this state.
std::mutex g_HostsLock;
std::unordered_map<const CHost*, const void*>& LiveHosts()
{
    static auto* hosts = new std::unordered_map<const CHost*, const void*>();   // outlives every host
    return *hosts;
}

// A report formatted on the stack, since the heap may be what ran out; longer messages are cut.
struct ReportBuffer
{
    ReportBuffer(const char* _format, va_list _arguments) { std::vsnprintf(Text, sizeof(Text), _format, _arguments); }
    char Text[ReportBufferSize];
};

[[noreturn]] void RaiseText(lua_State* _state, const char* _text)
{
    lua_pushstring(_state, _text);
    lua_error(_state);
    __builtin_unreachable();            // lua_error never returns
}

}  // namespace

CHost::CHost(lua_State* _state) : m_State(_state)
{
    struct Global
    {
        const char* Name;
        lua_CFunction Function;
    };
    const Global globals[] = {
        {"__get_rtti_type", impl::LuaGetRttiType}, {"__get_type", impl::LuaGetType},
        {"__get_typeex", impl::LuaGetTypeEx},      {"__cast_unsafe", impl::LuaCastUnsafe},
        {"__const", impl::LuaConst},               {"__cast", impl::LuaCast},
    };
    for (const Global& global : globals)
    {
        lua_pushstring(m_State, global.Name);
        lua_pushcfunction(m_State, global.Function);
        lua_rawset(m_State, LUA_GLOBALSINDEX);
    }
    // The binding's globals are read and written raw: a script may guard its globals.
    lua_pushstring(m_State, HostGlobalName);
    lua_pushlightuserdata(m_State, this);
    lua_rawset(m_State, LUA_GLOBALSINDEX);

    lua_pushlightuserdata(m_State, const_cast<char*>(&HostKeyTag));
    lua_pushlightuserdata(m_State, this);
    lua_rawset(m_State, LUA_REGISTRYINDEX);
    {
        const std::lock_guard<std::mutex> lock(g_HostsLock);
        LiveHosts()[this] = lua_topointer(m_State, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(m_State, const_cast<char*>(&AnchorTag));
    lua_newtable(m_State);
    lua_rawset(m_State, LUA_REGISTRYINDEX);
    // Made once: a report then allocates nothing, so Lua running out of memory cannot lose it.
    lua_pushlightuserdata(m_State, const_cast<char*>(&ReportTag));
    lua_pushcfunction(m_State, &CallReportError);
    lua_rawset(m_State, LUA_REGISTRYINDEX);
    impl::MakeRecordTables(m_State);
    impl::MakeCallEntries(m_State);
}

void CHost::AnchorString(lua_State* _state, int _index)
{
    if (_index < 0 && _index > LUA_REGISTRYINDEX)
        _index = lua_gettop(_state) + _index + 1;
    lua_pushlightuserdata(_state, const_cast<char*>(&AnchorTag));
    lua_rawget(_state, LUA_REGISTRYINDEX);
    if (!lua_istable(_state, -1))
    {
        lua_pop(_state, 1);
        return;
    }
    lua_pushvalue(_state, _index);
    lua_pushboolean(_state, 1);
    lua_rawset(_state, -3);
    lua_pop(_state, 1);
}

CHost::~CHost()
{
    {
        const std::lock_guard<std::mutex> lock(g_HostsLock);
        LiveHosts().erase(this);
    }
    ReleaseTemporaries(0);
    // Left only by containers whose records never went (compiled code's, or a finaliser that
    // found no host while the state closed).
    m_Containers.EndAll();
    for (auto& [name, entry] : m_Functions)
    {
        for (impl::GenericFunction* function : entry.Overloads)
            delete function;
    }
}

void CHost::ReportError(const char* _format, ...)
{
    va_list arguments;
    va_start(arguments, _format);
    const ReportBuffer buffer(_format, arguments);
    va_end(arguments);
    RaiseText(ReportState(), buffer.Text);
}

void CHost::Report(const char* _format, ...)
{
    va_list arguments;
    va_start(arguments, _format);
    const ReportBuffer buffer(_format, arguments);
    va_end(arguments);
    ReportCall call{this, buffer.Text};
    lua_State* state = ReportState();
    lua_pushlightuserdata(state, const_cast<char*>(&ReportTag));
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, &call);
    const int status = lua_pcall(state, 1, 0, 0);
    if (status == 0)
        return;
    // The host's report raised: shown here, and the caller goes on.
    lua_pop(state, 1);
    std::fprintf(stderr, "%s\n", buffer.Text);
    std::fflush(stderr);
}

void CHost::RaiseError(const char* _format, ...)
{
    va_list arguments;
    va_start(arguments, _format);
    const ReportBuffer buffer(_format, arguments);
    va_end(arguments);
    RaiseText(ReportState(), buffer.Text);
}

void CHost::ReportText(const char* _text, size_t _length)
{
    // Escaped on the stack: a report must not need the heap, which may be what ran out.
    char shown[ReportBufferSize];
    size_t used = 0;
    for (size_t i = 0; i < _length && used + 2 < sizeof(shown); ++i)
    {
        if (_text[i] == '\0')
        {
            shown[used++] = '\\';
            shown[used++] = '0';
        }
        else
            shown[used++] = _text[i];
    }
    shown[used] = '\0';
    Report("%s", shown);
}

std::string EscapeZeroBytes(const char* _text, size_t _length)
{
    std::string shown;
    shown.reserve(_length);
    for (size_t i = 0; i < _length; ++i)
    {
        if (_text[i] == '\0')
            shown += "\\0";
        else
            shown += _text[i];
    }
    return shown;
}

CHost* CHost::FromState(lua_State* _state)
{
    lua_pushlightuserdata(_state, const_cast<char*>(&HostKeyTag));
    lua_rawget(_state, LUA_REGISTRYINDEX);
    CHost* host = lua_type(_state, -1) == LUA_TLIGHTUSERDATA ? static_cast<CHost*>(lua_touserdata(_state, -1)) : nullptr;
    lua_pop(_state, 1);
    if (!host)
        return nullptr;
    const std::lock_guard<std::mutex> lock(g_HostsLock);
    const auto live = LiveHosts().find(host);
    // Anything else there (a script put it there) is no host.
    if (live == LiveHosts().end() || live->second != lua_topointer(_state, LUA_REGISTRYINDEX))
        return nullptr;
    return host;
}

void CHost::Insert(impl::Declarator* _declarator)
{
    if (!_declarator)
        return;
    // Owned here from now on; the items not yet handed to a registry go with it on a Lua error.
    std::unique_ptr<impl::Declarator> declarator(_declarator);
    ++m_Generation;   // new classes may complete the hierarchies that earlier lookups walked
    lua_State* state = m_State;
    impl::ForgetAllMethodClosures(state);
    const int top = lua_gettop(state);
    for (impl::GenericClass*& item : declarator->GetClasses())
    {
        impl::GenericClass* klass = item;
        auto insert = [&](int _table) {
            klass->PrepareAncestors(*this);
            item = nullptr;
            InsertClass(klass);
            const impl::NameString& name = klass->GetLuaName();
            lua_pushstring(state, name.c_str());
            lua_rawget(state, _table);
            if (!lua_istable(state, -1))
            {
                lua_pop(state, 1);
                lua_newtable(state);
            }
            const int table = lua_gettop(state);
            lua_pushstring(state, ClassTagName);
            lua_pushlstring(state, klass->GetFullName().c_str(), klass->GetFullName().length());
            lua_rawset(state, table);
            if (!lua_getmetatable(state, table))
                lua_newtable(state);
            if (!klass->GetConstructors().empty())
            {
                lua_pushlightuserdata(state, klass);
                lua_pushlightuserdata(state, this);
                lua_pushcclosure(state, impl::GenericClass::ConstructorCallDispatcher, 2);
                lua_setfield(state, -2, "__call");
            }
            lua_setmetatable(state, table);
            CopyConstants(*this, state, table, klass);
            lua_pushstring(state, name.c_str());
            lua_insert(state, -2);
            lua_rawset(state, _table);
        };
        const impl::NameString& full_name = klass->GetFullName();
        WalkName(state, LUA_GLOBALSINDEX, full_name.c_str(), full_name.length(), insert);
    }
    for (impl::GenericFunction*& item : declarator->GetFunctions())
    {
        impl::GenericFunction* function = item;
        auto insert = [&](int _table) {
            item = nullptr;
            InsertFunction(function);
            const impl::NameString& full_name = function->GetFullName();
            lua_pushlstring(state, full_name.c_str(), full_name.length());
            // The overload list's address lives as long as the host; it spares each call a lookup.
            lua_pushlightuserdata(state, &m_Functions[full_name]);
            lua_pushcclosure(state, impl::LuaGlobalFunctionDispatcher, 2);
            lua_pushstring(state, function->GetLuaName().c_str());
            lua_insert(state, -2);
            lua_rawset(state, _table);
        };
        const impl::NameString& full_name = function->GetFullName();
        WalkName(state, LUA_GLOBALSINDEX, full_name.c_str(), full_name.length(), insert);
    }
    for (impl::GenericConstant*& item : declarator->GetConstants())
    {
        std::unique_ptr<impl::GenericConstant> constant(item);   // a value copied once, then gone
        item = nullptr;
        auto insert = [&](int _table) {
            const impl::NameString& name = constant->GetLuaName();
            lua_pushlstring(state, name.c_str(), name.length());
            constant->Push(*this, state);
            lua_rawset(state, _table);
        };
        const impl::NameString& full_name = constant->GetFullName();
        WalkName(state, LUA_GLOBALSINDEX, full_name.c_str(), full_name.length(), insert);
    }
    lua_settop(state, top);
}

void CHost::InsertClass(impl::GenericClass* _class)
{
    m_OwnedClasses.emplace_back(_class);
    _class->SetHost(this);
    m_ClassesByType.Set(_class->GetType(), _class);   // a later class of the same type replaces it here
    m_ClassesByName[_class->GetFullName()] = _class;
}

void CHost::InsertFunction(impl::GenericFunction* _function)
{
    impl::FunctionEntry& entry = m_Functions[_function->GetFullName()];
    entry.Host = this;
    entry.Overloads.push_back(_function);
    impl::FindDirectOverloads(
        entry.Overloads, entry.Direct,
        [](const impl::GenericFunction& _overload) { return _overload.GetSignature().Arity; },
        [](const impl::GenericFunction& _overload) { return !_overload.GetPolicy(); });
}

impl::GenericClass* CHost::FindClassByName(const char* _full_name) const
{
    if (!_full_name)
        return nullptr;
    const auto found = m_ClassesByName.find(impl::NameView{_full_name, std::strlen(_full_name)});
    return found == m_ClassesByName.end() ? nullptr : found->second;
}

void CHost::PushTemporary(impl::ImplicitCreatedHolder* _holder)
{
    m_Temporaries.push_back(_holder);
}

void CHost::ReleaseTemporaries(size_t _mark)
{
    while (m_Temporaries.size() > _mark)
    {
        impl::ImplicitCreatedHolder* holder = m_Temporaries.back();
        m_Temporaries.pop_back();
        delete holder;
    }
}

const std::vector<impl::GenericFunction*>* CHost::FindFunctions(lua_State* _state, int _index) const
{
    size_t length = 0;
    const char* name = lua_tolstring(_state, _index, &length);
    if (!name)
        return nullptr;
    const auto by_name = m_Functions.find(impl::NameView{name, length});
    return by_name == m_Functions.end() ? nullptr : &by_name->second.Overloads;
}

std::shared_ptr<impl::ContainerState> CHost::TrackContainer(const void* _container, lua_State* _state, int _through)
{
    return m_Containers.Track(_container, _through != 0 ? impl::GetRecord(_state, _through) : nullptr, &RecordTokenTag);
}

std::weak_ptr<const void> CHost::MakeRecordToken(const void* _record)
{
    std::shared_ptr<const void>& token = m_RecordTokens[_record];
    if (!token)
        token = std::shared_ptr<const void>(std::make_shared<char>(), &RecordTokenTag);
    return token;
}

bool GetGlobalByPath(lua_State* _state, const std::string& _path)
{
    const int top = lua_gettop(_state);
    lua_pushvalue(_state, LUA_GLOBALSINDEX);
    size_t start = 0;
    for (;;)
    {
        // Each part goes to Lua straight from the path: no text is built for it.
        const size_t dot = _path.find('.', start);
        lua_pushlstring(_state, _path.data() + start, (dot == std::string::npos ? _path.size() : dot) - start);
        lua_gettable(_state, -2);
        lua_remove(_state, -2);
        if (dot == std::string::npos)
        {
            if (lua_isnil(_state, -1))
            {
                lua_settop(_state, top);
                return false;
            }
            return true;
        }
        const int type = lua_type(_state, -1);
        if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        {
            lua_settop(_state, top);
            return false;
        }
        start = dot + 1;
    }
}

}  // namespace tether
