// The Lua host: state, id, script loading and running, reloads and error reports.
#include "framework/lua/Lua.h"

#include "framework/core/LogClient.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/Format.h"
#include "framework/misc/StringConversions.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Path.h"

#include <lua.hpp>
#include <lfs.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <new>
#include <vector>

namespace oxel::lua {

namespace {

constexpr uint32_t WatchIntervalMs = 1000;
constexpr size_t MaxReportBytes = 65535;
constexpr char OutOfMemoryText[] = "not enough memory to show the error in full";

// Every host with a non-empty id, by id; not owning. Main thread only.
std::map<std::wstring, CLua*>& Hosts()
{
    static std::map<std::wstring, CLua*> hosts;
    return hosts;
}

// Loads and runs the script file whose path is the light userdata argument. Run protected:
// the load names the chunk after the file, an allocation made before its own protection.
int LoadAndRun(lua_State* _state)
{
    const char* path = static_cast<const char*>(lua_touserdata(_state, 1));
    if (luaL_loadfile(_state, path) != 0)
        lua_error(_state);
    lua_call(_state, 0, 0);
    return 0;
}

}  // namespace

CLua::CLua(const std::wstring& _id, bool _watch) : CLua(_id, _watch, luaL_newstate())
{
}

CLua::CLua(const std::wstring& _id, bool _watch, lua_State* _state)
    : tether::CHost(_state), m_LuaState(nullptr), m_Id(_id), m_Alive(std::make_shared<char>())
{
    if (_watch)
        m_Watcher = std::make_shared<misc::CFileWatcher>(true, WatchIntervalMs);
    m_LuaState = GetLuaState();
    luaL_openlibs(m_LuaState);
    luaopen_lfs(m_LuaState);            // sets the global "lfs"
    lua_settop(m_LuaState, 0);
    if (m_Id.empty())
        return;
    const auto entry = Hosts().insert({m_Id, this});
    if (!entry.second)
    {
        const std::string id = misc::ToNarrow(m_Id, misc::CodePageSystem);
        entry.first->second->ReportError("Lua host \"%s\" already exists; the new one is not registered",
                                         id.c_str());
    }
}

CLua::~CLua()
{
    m_Alive.reset();
    if (!m_Id.empty())
    {
        const auto entry = Hosts().find(m_Id);
        if (entry != Hosts().end() && entry->second == this)
            Hosts().erase(entry);
    }
    // The finalisers of the objects Lua still holds consult the classes of the binding host.
    lua_close(m_LuaState);
    m_LuaState = nullptr;
    m_Watcher.reset();
    m_Id.clear();
}

void CLua::LoadScript(const std::wstring& _path)
{
    const int top = lua_gettop(m_LuaState);
    const std::string path = platform::ToOsPath(_path);
    if (lua_cpcall(m_LuaState, &LoadAndRun, const_cast<char*>(path.c_str())) != 0)
        ReportLastError();
    lua_settop(m_LuaState, top);
    if (m_Watcher)
        m_Watcher->WatchFile(_path, false);
}

bool CLua::Run(const std::string& _code)
{
    const int top = lua_gettop(m_LuaState);
    if (luaL_loadstring(m_LuaState, _code.c_str()) != 0 || lua_pcall(m_LuaState, 0, LUA_MULTRET, 0) != 0)
    {
        ReportLastError();
        lua_settop(m_LuaState, top);
        return false;
    }
    lua_settop(m_LuaState, top);
    return true;
}

bool CLua::Run(const std::wstring& _code)
{
    return Run(misc::ToNarrow(_code, misc::CodePageSystem));
}

void CLua::CheckFileChanges()
{
    if (!m_Watcher || !m_Watcher->IsFilesChanged())
        return;
    const std::vector<std::wstring> changed = m_Watcher->GetChangedFiles();
    for (const std::wstring& path : changed)
        LoadScript(path);
    m_Watcher->ResetChanges();
}

void CLua::ReportError(const char* _format, ...)
{
    va_list arguments;
    va_start(arguments, _format);
    std::string text;
    try
    {
        text = misc::FormatNarrowV(_format, arguments);
    }
    catch (const std::bad_alloc&)
    {
        va_end(arguments);
        ReportText(OutOfMemoryText, sizeof(OutOfMemoryText) - 1);
        return;
    }
    va_end(arguments);
    ReportText(text.data(), text.size());
}

void CLua::ReportText(const char* _text, size_t _length)
{
    const size_t length = std::min(_length, MaxReportBytes);
    std::fwrite(_text, 1, length, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // The log record and the box end at a zero character, so zero bytes go there escaped. With
    // the memory gone, the report stays the one on standard error above.
    try
    {
        const std::string shown = tether::EscapeZeroBytes(_text, length);
        GetLog().LogString(core::CLogClient::Error, shown);
        MessageBoxW(nullptr, misc::ToWide(shown, misc::CodePageSystem).c_str(), L"Lua Error!", MB_OK);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs(OutOfMemoryText, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

void CLua::ReportLastError()
{
    if (lua_gettop(m_LuaState) == 0)
        return;
    const int type = lua_type(m_LuaState, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
    {
        lua_pop(m_LuaState, 1);         // an error object that is no text is not shown
        return;
    }
    // Reported from the stack, which keeps the text: no copy, so no allocation.
    size_t length = 0;
    const char* message = lua_tolstring(m_LuaState, -1, &length);
    const int top = lua_gettop(m_LuaState);
    try
    {
        ReportText(message, length);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf(stderr, "%.*s\n%s\n", static_cast<int>(std::min(length, MaxReportBytes)), message,
                     OutOfMemoryText);
        std::fflush(stderr);
    }
    lua_settop(m_LuaState, top - 1);
}

void CLua::CallLuaFunction(const std::string& _name)
{
    tether::CallLuaFunction(*this, _name, 0);
}

void CLua::CallLuaFunction(const std::string& _name, int _number)
{
    tether::CallLuaFunction(*this, _name, 1, _number);
}

void CLua::CallLuaFunction(const std::string& _name, const std::string& _mood)
{
    tether::CallLuaFunction(*this, _name, 1, _mood);
}

void CLua::CallLuaFunction(const std::string& _name, int _number, const misc::Vector<float>& _position)
{
    tether::CallLuaFunction(*this, _name, 2, _number, _position);
}

void CLua::CallLuaFunction(const std::string& _name, float _number, const misc::Vector<float>& _position)
{
    tether::CallLuaFunction(*this, _name, 2, _number, _position);
}

void CLua::CallLuaFunction(const std::string& _name, const std::string& _text, int _number, bool _flag)
{
    tether::CallLuaFunction(*this, _name, 3, _text, _number, _flag);
}

CLuaLink::CLuaLink(CLua* _host) : m_Host(_host)
{
    if (_host != nullptr)
        m_Alive = _host->GetLiveness();
}

std::weak_ptr<const void> TetherLiveness(const CLua* _host)
{
    return _host->GetLiveness();
}

CLua* GetLua(const std::wstring& _id)
{
    const auto found = Hosts().find(_id);
    return found == Hosts().end() ? nullptr : found->second;
}

}  // namespace oxel::lua
