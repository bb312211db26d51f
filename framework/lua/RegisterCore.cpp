// The core unit of the framework's script API.
#include "framework/lua/RegisterCore.h"

#include "binding/Tether.h"
#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "framework/sound/AudioManager.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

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


void RemoveTimer(CTimeManager& _manager, const CTimer* _timer)
{
    _manager.RemoveTimer(const_cast<CTimer*>(_timer));
}

const std::wstring& GetTimerId(const CTimer& _timer)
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

tether::impl::Declarator* DeclareCore()
{
    auto* group = new CustomClass<CSettingsGroup>("CSettingsGroup");
    group->Method("EnumChildren", &CSettingsGroup::EnumChildren)
        ->Method("GetFirstChild", &CSettingsGroup::GetFirstChild)
        ->Method("GetFirstChildRef", &CSettingsGroup::GetFirstChildRef)
        ->Method("GetChild", &CSettingsGroup::GetChild)
        ->Method("GetChildRef", &CSettingsGroup::GetChildRef)
        ->Method("GetChildByAttribute", &CSettingsGroup::GetChildByAttribute)
        ->Method("GetNamedChild", &CSettingsGroup::GetNamedChild)
        ->Method("GetNamedChildRef", &CSettingsGroup::GetNamedChildRef)
        ->Method("GetNextSibling", &CSettingsGroup::GetNextSibling)
        ->Method("GetNextSiblingRef", &CSettingsGroup::GetNextSiblingRef)
        ->Method("IsValue", &CSettingsGroup::IsValue)
        ->Method("GetValue", &CSettingsGroup::GetValue)
        ->Method("EnumAttributes", &CSettingsGroup::EnumAttributes)
        ->Method("GetAttribute", &CSettingsGroup::GetAttribute);
    auto* settings = new CustomClass<CSettings>("CSettings");
    settings->Base<CSettingsGroup>()->Constructor<>()->Method("LoadXml", &CSettings::LoadXml);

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
    auto* time_manager = new CustomClass<CTimeManager>("CTimeManager");
    time_manager->Method("Pause", &CTimeManager::Pause)
        ->Method("GetTime", &CTimeManager::GetTime)
        ->Method("AttachTimer", &CTimeManager::AttachTimer)
        ->Method("GetTimer", &CTimeManager::GetTimer)
        ->GlobalMethod("RemoveTimer", &RemoveTimer);
    auto* wrapper = new CustomClass<CTimerWrapper>("CTimerWrapper");
    wrapper->Constructor<CTimer*>()
        ->Constructor<const CTimerWrapper&>()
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
        ->Method("IsPaused", &CTimer::IsPaused)
        ->Method("Destroy", &CTimer::Destroy);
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
