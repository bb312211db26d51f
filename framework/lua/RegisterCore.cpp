// The core unit of the framework's script API.
#include "framework/lua/RegisterCore.h"

#include "binding/Tether.h"
#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/gui/BaseWindow.h"
#include "framework/lua/RawCall.h"
#include "framework/sound/AudioManager.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace oxel::core {

namespace {

using tether::impl::CustomClass;

using WindowPointer = boost::intrusive_ptr<gui::CBaseWindow>;

// The application's accessors in the forms scripts see: a const and a non-const form of each
// getter, the windows through the non-const object.
WindowPointer GetMainWindow(CApplication& _application)
{
    return _application.GetMainWindow();
}

WindowPointer GetTopWindow(CApplication& _application)
{
    return _application.GetTopWindow();
}

const CSubSystemLogClient& GetApplicationLog(const CApplication&)
{
    return CApplication::GetLogStatic();
}

const graphics::CRenderer* GetRendererConst(const CApplication& _application)
{
    return _application.GetRenderer();
}

graphics::CRenderer* GetRenderer(CApplication& _application)
{
    return _application.GetRenderer();
}

const CResourceManager* GetResourceManagerConst(const CApplication& _application)
{
    return _application.GetResourceManager();
}

CResourceManager* GetResourceManager(CApplication& _application)
{
    return _application.GetResourceManager();
}

// A rate past the largest int would turn negative, which switches the pacer off.
void LimitFps(CApplication& _application, uint32_t _fps)
{
    _application.LimitFPS(static_cast<int>(std::min<uint32_t>(_fps, std::numeric_limits<int>::max())));
}


// A timer that a wrapper or compiled code holds, or that has such a timer below it, stays:
// destroying it would pull a timer from under its holder.
bool MayDestroy(tether::CHost& _host, const CTimer& _timer, const char* _call)
{
    if (!_timer.IsHeldInSubtree())
        return true;
    _host.ReportError("%s: error - the timer or one below it is held by its owner; it stays.\n", _call);
    return false;
}

int RemoveTimer(tether::CHost& _host, lua_State*, CTimeManager& _manager, const CTimer* _timer)
{
    if (_timer && MayDestroy(_host, *_timer, "CTimeManager.RemoveTimer"))
        _manager.RemoveTimer(const_cast<CTimer*>(_timer));
    return 0;
}

int DestroyTimer(tether::CHost& _host, lua_State*, CTimer& _timer)
{
    if (MayDestroy(_host, _timer, "CTimer.Destroy"))
        _timer.Destroy();
    return 0;
}

// A script's wrapper owns its timer: one that already has an owner, or that compiled code
// uses, is refused.
void* CreateWrapper(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<CTimer*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    return slots.Apply([&](CTimer* _timer) -> void* {
        if (_timer && _timer->IsHeld())
        {
            _host.ReportError("CTimerWrapper: error - the timer is held already; a second holder is refused.\n");
            return nullptr;
        }
        return new CTimerWrapper(_timer);
    });
}

// A copy: the name is the pool's, shared by every timer and group of that name (the empty one by
// every unnamed one), and a record made writable with __const must not reach it.
std::wstring GetTimerId(const CTimer& _timer)
{
    return _timer.GetId().GetString();
}

CTimer* GetHeldTimer(CTimerWrapper& _wrapper)
{
    return _wrapper.Get();
}

const CTimer* GetHeldTimerConst(const CTimerWrapper& _wrapper)
{
    return _wrapper.Get();
}

// The log channel's records with the level as scripts give it.
template <class Text>
bool LogString(CSubSystemLogClient& _log, int _level, Text _text)
{
    return _log.LogString(static_cast<uint32_t>(_level), _text);
}

CTimer* GetTimer(CTimeManager& _manager, const std::wstring& _id)
{
    return _manager.GetTimer(_id);
}

// Settings groups as scripts hand them over: in a shared pointer, or by reference.
using GroupPointer = boost::shared_ptr<CSettingsGroup>;

void AddChild(CSettingsGroup& _group, GroupPointer _child, const std::wstring& _name)
{
    _group.AddChild(_child, _name);
}

void RemoveChild(CSettingsGroup& _group, const CSettingsGroup& _child)
{
    _group.RemoveChild(const_cast<CSettingsGroup*>(&_child));
}

// The read-only form of a lookup: a group read from a script's record is read-only.
template <typename... Args>
constexpr auto ReadOnlyLookup(const CSettingsGroup* (CSettingsGroup::*_lookup)(Args...) const)
{
    return _lookup;
}

// Names are copies, as the timers' are: the texts are the pool's.
std::wstring GetGroupId(const CSettingsGroup& _group)
{
    return _group.GetName();
}

std::wstring GetAttributeName(const CSettingsGroup& _group, uint32_t _index)
{
    return _group.GetAttribute(_index);
}

// A group a lookup found, or for a miss the script's own empty group in place of the shared one.
int PushFound(const tether::impl::Results& _out, const CSettingsGroup& _found)
{
    if (&_found == &CSettingsGroup::GetEmptyGroup())
        return lua::PushOwnInstead<CSettingsGroup>(_out);
    return tether::impl::PushResult<const CSettingsGroup&>(_out, _found);
}

int GetChild(const tether::impl::Results& _out, CSettingsGroup& _group, const std::wstring& _name, bool _recursive)
{
    return PushFound(_out, std::as_const(_group).GetChild(_name, _recursive));
}

int GetNamedChild(const tether::impl::Results& _out, CSettingsGroup& _group, const std::wstring& _name,
                  bool _recursive)
{
    return PushFound(_out, std::as_const(_group).GetNamedChild(_name, _recursive));
}

int GetChildByAttribute(const tether::impl::Results& _out, CSettingsGroup& _group, const std::wstring& _name,
                        const std::wstring& _attribute, const std::wstring& _text, bool _recursive)
{
    return PushFound(_out, std::as_const(_group).GetChildByAttribute(_name, _attribute, _text, _recursive));
}

int GetFirstChild(const tether::impl::Results& _out, CSettingsGroup& _group)
{
    return PushFound(_out, std::as_const(_group).GetFirstChild());
}

int GetNextSibling(const tether::impl::Results& _out, CSettingsGroup& _group)
{
    return PushFound(_out, std::as_const(_group).GetNextSibling());
}

CSettingsGroup* GetPointee(const GroupPointer& _pointer)
{
    return _pointer.get();
}

// A group's one owner: the script's record hands its group over, a group that a shared pointer
// owns already gives a share of that owner, and any other group (the application's settings, a
// group nobody owns any more, one made for this call from another value) is refused, as a second
// owner would delete it twice.
void* CreateGroupPointer(lua_State* _state, tether::CHost& _host, int _first)
{
    tether::impl::SlotsFor<CSettingsGroup*> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    tether::impl::CustomLuaVariable* record = tether::impl::GetRecord(_state, _first);
    return slots.Apply([&](CSettingsGroup* _group) -> void* {
        if (!_group)
            return new GroupPointer();
        if (GroupPointer owner = _group->weak_from_this().lock())
            return new GroupPointer(std::move(owner));
        // The record must hold this very group: a group the binding made for this one call (from
        // a text) is deleted when the call ends.
        if (!record || !record->IsOwned() || record->GetObject() != static_cast<void*>(_group))
        {
            _host.ReportError("SettingsGroupPtrT: error - the record does not own the group; it is not taken "
                              "over.\n");
            return nullptr;
        }
        record->SetOwnedAndShown(false);            // the shared pointer deletes it from now on
        return new GroupPointer(_group);
    });
}

// A value's text is the pool's: CopyTo replaces the value, and the pool may then free the text,
// while the group lives on. The record watches the values, not the group. Every value of the
// same text shares it, and it keys the pool: the record stays read-only, __const(v, false) is
// refused. An empty text (a missing value's above all) is the one that every group shares: the
// script gets its own.
int PushValue(const tether::impl::Results& _out, CSettingsGroup& _group, const std::wstring& _name)
{
    const std::wstring& text = _group.GetValue(_name);
    if (text.empty())
        return lua::PushOwnInstead<std::wstring>(_out);
    const int pushed = tether::impl::PushWatched(_out, &typeid(std::wstring), const_cast<std::wstring*>(&text), true,
                                                 _group.WatchValues());
    if (pushed == 1)
        tether::impl::GetRecord(_out.State, -1)->SetConstForGood();
    return pushed;
}

// The resource manager's lookups for read-only use, and its operations over references.
const graphics::CAnimatedTexture* GetTexture(const CResourceManager& _manager, const std::wstring& _id)
{
    return const_cast<CResourceManager&>(_manager).GetTexture(_id);
}

const graphics::CFont* GetFont(const CResourceManager& _manager, const std::wstring& _id)
{
    return const_cast<CResourceManager&>(_manager).GetFont(_id);
}

std::wstring GetSurfacePath(const CResourceManager& _manager, const graphics::CSurface& _surface)
{
    return const_cast<CResourceManager&>(_manager).GetSurfacePath(&_surface);
}

void LoadOnDemandSurfaces(CResourceManager& _manager, const wchar_t* _group)
{
    _manager.LoadOnDemandSurfaces(_group ? _group : L"");
}

void UnloadOnDemandSurfaces(CResourceManager& _manager, const wchar_t* _group)
{
    _manager.UnloadOnDemandSurfaces(_group ? _group : L"");
}

graphics::CSurface* CreateSurfaceCopy(CResourceManager& _manager, const graphics::CSurface& _source)
{
    return _manager.CreateSurfaceCopy(const_cast<graphics::CSurface*>(&_source));
}

graphics::CSurface* CreateScaledSurfaceCopy(CResourceManager& _manager, const graphics::CSurface& _source,
                                            int _width, int _height)
{
    return _manager.CreateSurfaceCopy(const_cast<graphics::CSurface*>(&_source), _width, _height);
}

bool CreateTextureCopy(CResourceManager& _manager, graphics::CAnimatedTexture& _source,
                       graphics::CAnimatedTexture& _target)
{
    return _manager.CreateTextureCopy(&_target, &_source);
}

tether::impl::Declarator* DeclareCore()
{
    auto* time_manager = new CustomClass<CTimeManager>("CTimeManager");
    time_manager->Method("Pause", &CTimeManager::Pause)
        ->Method("GetTime", &CTimeManager::GetTimeMs)     // scripts' numbers are doubles
        ->Method("AttachTimer", &CTimeManager::AttachTimer)
        ->GlobalMethod("GetTimer", &GetTimer);
    lua::AddRaw<CTimeManager, &RemoveTimer, const CTimer*>(time_manager, "RemoveTimer", false);
    auto* wrapper = new CustomClass<CTimerWrapper>("CTimerWrapper");
    wrapper->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(CTimerWrapper), tether::impl::ArgPack<CTimer*>::Sig, &CreateWrapper, nullptr, false));
    wrapper->Constructor<const CTimerWrapper&>()
        ->GlobalMethod("Get", &GetHeldTimer)
        ->GlobalMethod("Get", &GetHeldTimerConst);
    auto* timer = new CustomClass<CTimer>("CTimer");
    timer->GlobalMethod("GetId", &GetTimerId)
        ->Method("AttachTimer", &CTimer::AttachTimer)
        ->Method("GetChildTimer", &CTimer::GetChildTimer)
        ->Method("SetK", &CTimer::SetK)
        ->Method("GetK", &CTimer::GetK)
        ->Method("GetTime", &CTimer::GetTime)
        ->Method("SetTime", &CTimer::SetTime)
        ->Method("GetFrameDelta", &CTimer::GetFrameDelta)
        ->Method("Pause", &CTimer::Pause)
        ->Method("IsPaused", &CTimer::IsPaused);
    lua::AddRaw<CTimer, &DestroyTimer>(timer, "Destroy", false);

    auto* settings = new CustomClass<CSettings>("CSettings");
    settings->Base<CSettingsGroup>()->Constructor<>()->Method("LoadXml", &CSettings::LoadXml);
    // Taking a group over from the script, which then no longer deletes it.
    auto* group_pointer = new CustomClass<GroupPointer>("SettingsGroupPtrT");
    group_pointer->AddConstructor(new tether::impl::ConstructorDescriptor(
        &typeid(GroupPointer), tether::impl::ArgPack<CSettingsGroup*>::Sig, &CreateGroupPointer, nullptr, false));
    group_pointer->GlobalMethod("get", &GetPointee);
    auto* group = new CustomClass<CSettingsGroup>("CSettingsGroup");
    group->Constructor<const std::wstring&>()
        ->GlobalMethod("GetId", &GetGroupId)
        ->GlobalMethod("AddChild", &AddChild)
        ->GlobalMethod("RemoveChild", &RemoveChild)
        ->Method("EnumChildren", &CSettingsGroup::EnumChildren)
        ->Method("GetFirstChildRef", ReadOnlyLookup(&CSettingsGroup::GetFirstChildRef))
        ->Method("GetChildRef", ReadOnlyLookup(&CSettingsGroup::GetChildRef))
        ->Method("GetChildByAttributeRef", ReadOnlyLookup(&CSettingsGroup::GetChildByAttributeRef))
        ->Method("GetNamedChildRef", ReadOnlyLookup(&CSettingsGroup::GetNamedChildRef))
        ->Method("GetNextSiblingRef", ReadOnlyLookup(&CSettingsGroup::GetNextSiblingRef))
        ->Method("AddValue",
                 static_cast<void (CSettingsGroup::*)(const std::wstring&, const std::wstring&)>(&CSettingsGroup::AddValue))
        ->Method("AddValue", static_cast<void (CSettingsGroup::*)(const wchar_t*, const wchar_t*)>(&CSettingsGroup::AddValue))
        ->Method("IsValue", &CSettingsGroup::IsValue)
        ->Method("EnumAttributes", &CSettingsGroup::EnumAttributes)
        ->GlobalMethod("GetAttribute", &GetAttributeName)
        ->Method("CopyTo", &CSettingsGroup::CopyTo);
    lua::AddRaw<CSettingsGroup, &PushValue, const std::wstring&>(group, "GetValue", true,
                                                                 tether::impl::ResultKind::Checked);
    // The plain lookups, whose misses give the script an empty group of its own.
    constexpr auto checked = tether::impl::ResultKind::Checked;
    lua::AddRaw<CSettingsGroup, &GetFirstChild>(group, "GetFirstChild", true, checked);
    lua::AddRaw<CSettingsGroup, &GetChild, const std::wstring&, bool>(group, "GetChild", true, checked);
    lua::AddRaw<CSettingsGroup, &GetChildByAttribute, const std::wstring&, const std::wstring&, const std::wstring&,
                bool>(group, "GetChildByAttribute", true, checked);
    lua::AddRaw<CSettingsGroup, &GetNamedChild, const std::wstring&, bool>(group, "GetNamedChild", true, checked);
    lua::AddRaw<CSettingsGroup, &GetNextSibling>(group, "GetNextSibling", true, checked);

    using graphics::CAnimatedTexture;
    using graphics::CFont;
    using graphics::CSurface;
    auto* resources = new CustomClass<CResourceManager>("CResourceManager");
    resources->Method("LoadResources", &CResourceManager::LoadResources)
        ->GlobalMethod("GetTexture", &GetTexture)
        ->Method("RemoveTexture", static_cast<void (CResourceManager::*)(const std::wstring&)>(&CResourceManager::RemoveTexture))
        ->Method("RemoveTexture",
                 static_cast<void (CResourceManager::*)(const CAnimatedTexture*)>(&CResourceManager::RemoveTexture))
        ->GlobalMethod("GetFont", &GetFont)
        ->Method("RemoveFont", static_cast<void (CResourceManager::*)(const std::wstring&)>(&CResourceManager::RemoveFont))
        ->Method("RemoveFont", static_cast<void (CResourceManager::*)(const CFont*)>(&CResourceManager::RemoveFont))
        ->Method("LoadSurface", &CResourceManager::LoadSurface)
        ->Method("GetSurface", &CResourceManager::GetSurface)
        ->GlobalMethod("GetSurfacePath", &GetSurfacePath)
        ->Method("RemoveSurface", static_cast<void (CResourceManager::*)(const std::wstring&)>(&CResourceManager::RemoveSurface))
        ->Method("RemoveSurface",
                 static_cast<void (CResourceManager::*)(const CSurface*)>(&CResourceManager::RemoveSurface))
        ->GlobalMethod("LoadOnDemandSurfaces", &LoadOnDemandSurfaces)
        ->GlobalMethod("UnloadOnDemandSurfaces", &UnloadOnDemandSurfaces)
        ->Method("UnloadAllOnDemandSurfaces", &CResourceManager::UnloadAllOnDemandSurfaces)
        ->GlobalMethod("CreateSurfaceCopy", &CreateSurfaceCopy)
        ->GlobalMethod("CreateSurfaceCopy", &CreateScaledSurfaceCopy)
        ->GlobalMethod("CreateTextureCopy", &CreateTextureCopy)
        ->Method("InvalidateSurfaces", &CResourceManager::InvalidateSurfaces)
        ->Method("RestoreLostSurfaces", &CResourceManager::RestoreLostSurfaces)
        ->Method("CollectUnusedResources", &CResourceManager::CollectUnusedResources);

    auto* application = new CustomClass<CApplication>("CApplication");
    application->Constant("DebugNone", static_cast<int>(CApplication::DebugNone))
        ->Constant("DebugCheats", static_cast<int>(CApplication::DebugCheats))
        ->Constant("DebugLight", static_cast<int>(CApplication::DebugLight))
        ->Constant("DebugHeavy", static_cast<int>(CApplication::DebugHeavy))
        ->Method("Load", &CApplication::Load)
        ->Method("SetMainWindow", &CApplication::SetMainWindow)
        ->GlobalMethod("GetMainWindow", &GetMainWindow)
        ->GlobalMethod("GetTopWindow", &GetTopWindow)
        ->Method("ChangeScreenMode", &CApplication::ChangeScreenMode)
        ->Method("GetAppDataFolder", &CApplication::GetAppDataFolder)
        ->Method("Shutdown", &CApplication::Shutdown)
        ->GlobalMethod("GetLog", &GetApplicationLog)
        ->Method("GetLog", &CApplication::GetLog)
        ->Method("GetSettings", static_cast<const CSettings& (CApplication::*)() const>(&CApplication::GetSettings))
        ->Method("GetSettings", static_cast<CSettings& (CApplication::*)()>(&CApplication::GetSettings))
        ->Method("GetTimeManager",
                 static_cast<const CTimeManager& (CApplication::*)() const>(&CApplication::GetTimeManager))
        ->Method("GetTimeManager", static_cast<CTimeManager& (CApplication::*)()>(&CApplication::GetTimeManager))
        ->GlobalMethod("GetRenderer", &GetRendererConst)
        ->GlobalMethod("GetRenderer", &GetRenderer)
        ->GlobalMethod("GetResourceManager", &GetResourceManagerConst)
        ->GlobalMethod("GetResourceManager", &GetResourceManager)
        ->Method("GetAudioManager", static_cast<const sound::CAudioManager* (CApplication::*)() const>(
                                        &CApplication::GetAudioManager))
        ->Method("GetAudioManager", static_cast<sound::CAudioManager* (CApplication::*)()>(
                                        &CApplication::GetAudioManager))
        ->Method("GetDebugLevel", &CApplication::GetDebugLevel)
        ->Method("SetDebugLevel", &CApplication::SetDebugLevel)
        ->GlobalMethod("LimitFPS", &LimitFps);
    auto* log = new CustomClass<CSubSystemLogClient>("CSubSystemLogClient");
    log->GlobalMethod("LogString", &LogString<const std::wstring&>)
        ->GlobalMethod("LogString", &LogString<const std::string&>)
        ->GlobalMethod("LogString", &LogString<const char*>)
        ->GlobalMethod("LogString", &LogString<const wchar_t*>);
    auto* levels = new CustomClass<CLogClient>("CLogClient");
    levels->Constant("Trace", static_cast<int>(CLogClient::Trace))
        ->Constant("Info", static_cast<int>(CLogClient::Info))
        ->Constant("Warning", static_cast<int>(CLogClient::Warning))
        ->Constant("Error", static_cast<int>(CLogClient::Error))
        ->Constant("Critical", static_cast<int>(CLogClient::Critical))
        ->Constant("Fatal", static_cast<int>(CLogClient::Fatal));
    return tether::Declare("core")
        ->AddClass(time_manager)
        ->AddClass(wrapper)
        ->AddClass(timer)
        ->AddClass(group)
        ->AddClass(settings)
        ->AddClass(group_pointer)
        ->AddClass(resources)
        ->AddClass(application)
        ->AddFunction(tether::Function("GetLog", &lua::GetLog))
        ->AddClass(log)
        ->AddClass(levels)
        ->AddConstant(tether::Constant("g_Application", g_Application));
}

}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    _host.Insert(tether::Declare("oxel")->Merge(DeclareCore()));
}

}  // namespace oxel::core
