// The framework's script API: the standard strings in "std"; the vectors, the settings
// group, the renderer, fonts, the widget base classes, labels, tooltips and framework windows in
// "oxel", each at its place there.
#include "framework/lua/RegisterFramework.h"

#include "binding/Tether.h"
#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/CheckboxWidget.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/LuaWidget.h"
#include "framework/gui/ProgressBarWidget.h"
#include "framework/gui/RadioButtonGroupWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/SliderWidget.h"
#include "framework/gui/ToolTipHelperWidget.h"
#include "framework/gui/ToolbarWidget.h"
#include "framework/gui/TreeWidget.h"
#include "framework/gui/Widget.h"
#include "framework/gui/Window.h"
#include "framework/lua/RegisterSound.h"
#include "framework/sound/AudioManager.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/Vector.h"

#include <boost/intrusive_ptr.hpp>
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace oxel::lua {

namespace {

using tether::impl::CustomClass;

// From chars: a nil makes an empty text rather than a text read through a null pointer (a
// script function that returns nothing is taken as text this way).
void* CreateNarrowFromChars(lua_State* _state, tether::CHost&, int _first)
{
    size_t length = 0;
    const char* text = lua_isnil(_state, _first) ? nullptr : lua_tolstring(_state, _first, &length);
    return text ? new std::string(text) : new std::string();
}

void* CreateWideFromChars(lua_State* _state, tether::CHost&, int _first)
{
    if (lua_isnil(_state, _first))
        return new std::wstring();
    return new std::wstring(tether::impl::ToWString(_state, _first));
}

template <class Text>
const typename Text::value_type* CStr(const Text& _text)
{
    return _text.c_str();
}

template <class Text>
uint32_t Length(const Text& _text)
{
    return static_cast<uint32_t>(_text.length());
}

template <class Text>
bool Empty(const Text& _text)
{
    return _text.empty();
}

template <class Text>
bool Equal(const Text& _left, const Text& _right)
{
    return _left == _right;
}

// The standard string classes: constructed empty, as copies and from chars (the implicit way
// from a Lua string to a string parameter), read as chars.
template <class Text>
CustomClass<Text>* DeclareText(const char* _name, tether::impl::ConstructorDescriptor::CreateFunction _from_chars)
{
    using Chars = const typename Text::value_type*;
    auto* text = new CustomClass<Text>(_name);
    text->template Constructor<>();
    text->template Constructor<const Text&>();
    text->AddConstructor(new tether::impl::ConstructorDescriptor(&typeid(Text), tether::impl::ArgPack<Chars>::Sig,
                                                                 _from_chars, nullptr, false));
    text->Constant("npos", static_cast<double>(static_cast<uint32_t>(-1)));
    text->GlobalMethod("c_str", &CStr<Text>);
    text->GlobalMethod("length", &Length<Text>);
    text->GlobalMethod("size", &Length<Text>);
    text->GlobalMethod("empty", &Empty<Text>);
    text->Operator(tether::impl::OperatorToString, &CStr<Text>);
    text->Operator(tether::impl::OperatorEq, &Equal<Text>);
    return text;
}

void RegisterStd(tether::CHost& _host)
{
    _host.Insert(tether::Declare("std")
                     ->AddClass(DeclareText<std::string>("string", &CreateNarrowFromChars))
                     ->AddClass(DeclareText<std::wstring>("wstring", &CreateWideFromChars)));
}

using core::CApplication;
using core::CSubSystemLogClient;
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

const core::CResourceManager* GetResourceManagerConst(const CApplication& _application)
{
    return _application.GetResourceManager();
}

core::CResourceManager* GetResourceManager(CApplication& _application)
{
    return _application.GetResourceManager();
}

// A rate past the largest int would turn negative, which switches the pacer off.
void LimitFps(CApplication& _application, uint32_t _fps)
{
    _application.LimitFPS(static_cast<int>(std::min<uint32_t>(_fps, std::numeric_limits<int>::max())));
}

using core::CTimer;
using core::CTimeManager;
using core::CTimerWrapper;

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
    using core::CSettingsGroup;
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
    using core::CSettings;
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
                 static_cast<const core::CTimeManager& (CApplication::*)() const>(&CApplication::GetTimeManager))
        ->Method("GetTimeManager", static_cast<core::CTimeManager& (CApplication::*)()>(&CApplication::GetTimeManager))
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
    using core::CLogClient;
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
        ->AddConstant(tether::Constant("g_Application", core::g_Application));
}

tether::impl::Declarator* DeclareMisc()
{
    using IntVector = misc::Vector<int>;
    auto* vector = new CustomClass<IntVector>("IntVector");
    vector->Constructor<int, int>()
        ->Constructor<const IntVector&>()
        ->Property("X", &IntVector::X)
        ->Property("Y", &IntVector::Y);
    // Positions the field hands to its hooks.
    using FloatVector = misc::Vector<float>;
    auto* float_vector = new CustomClass<FloatVector>("FloatVector");
    float_vector->Constructor<float, float>()
        ->Constructor<const FloatVector&>()
        ->Property("X", &FloatVector::X)
        ->Property("Y", &FloatVector::Y);
    return tether::Declare("misc")->AddClass(vector)->AddClass(float_vector);
}

tether::impl::Declarator* DeclareGraphics()
{
    using graphics::CRenderer;
    auto* renderer = new CustomClass<CRenderer>("CRenderer");
    renderer->Constant("BlendNormal", static_cast<int>(graphics::BlendNormal))
        ->Constant("BlendAdditive", static_cast<int>(graphics::BlendAdditive))
        ->Method("SetSourceResolution", &CRenderer::SetSourceResolution)
        ->Method("GetSourceResolution", &CRenderer::GetSourceResolution)
        ->Method("GetWidth", &CRenderer::GetWidth)
        ->Method("GetHeight", &CRenderer::GetHeight)
        ->Method("IsFullscreen", &CRenderer::IsFullscreen);
    using graphics::CFont;
    auto* font = new CustomClass<CFont>("CFont");
    font->Property("PixHeight", &CFont::PixHeight)
        ->Property("SpaceWidth", &CFont::SpaceWidth)
        ->Property("LineSpacing", &CFont::LineSpacing)
        ->Method("GetStringWidth", &CFont::GetStringWidth);
    return tether::Declare("graphics")->AddClass(renderer)->AddClass(font);
}

const char* GetOverloadTableText(const gui::CLuaWidget& _widget)
{
    return _widget.GetOverloadTable().c_str();
}

// The window's own routing for scripts. A character comes as the one-character text the
// "OnChar" handler was given; a mouse button as its number.
bool SuperOnChar(gui::CWindow& _window, const std::string& _char, int _modifiers, int _lparam, bool _broadcast)
{
    const std::wstring text = misc::Utf8ToWide(_char);
    return _window.SuperOnChar(text.empty() ? L'\0' : text[0], _modifiers, _lparam, _broadcast);
}

bool SuperOnMouseDown(gui::CWindow& _window, const misc::Vector<int>& _point, int _button, int _modifiers,
                      bool _broadcast)
{
    return _window.SuperOnMouseDown(_point, static_cast<gui::CBaseWidget::MouseButtons>(_button), _modifiers,
                                    _broadcast);
}

bool SuperOnMouseUp(gui::CWindow& _window, const misc::Vector<int>& _point, int _button, int _modifiers,
                    bool _broadcast)
{
    return _window.SuperOnMouseUp(_point, static_cast<gui::CBaseWidget::MouseButtons>(_button), _modifiers,
                                  _broadcast);
}

// Justifications come as numbers: -1, 0 or 1 on each axis.
void SetJustifications(gui::CLabelWidget& _label, int _horizontal, int _vertical)
{
    _label.SetJustifications(static_cast<gui::CLabelWidget::JustificationH>(_horizontal),
                             static_cast<gui::CLabelWidget::JustificationV>(_vertical));
}

// The cursor kind as a plain number, both ways.
void SetCursorKind(gui::CCursor& _cursor, int _kind)
{
    _cursor.SetCursor(_kind);
}

int GetCursorKind(gui::CCursor& _cursor)
{
    return _cursor.GetCursor();
}

int GetButtonStateInt(gui::CButtonWidget& _button)
{
    return _button.GetButtonStateInt();
}

template <class T>
T* GetPointee(const boost::intrusive_ptr<T>& _pointer)
{
    return _pointer.get();
}

template <class T>
void SwapPointers(boost::intrusive_ptr<T>& _pointer, boost::intrusive_ptr<T>& _other)
{
    _pointer.swap(_other);
}

// A smart-pointer class: adopts the object it is made from and stands for it as an argument.
template <class T>
CustomClass<boost::intrusive_ptr<T>>* DeclarePointer(const char* _name)
{
    auto* pointer = new CustomClass<boost::intrusive_ptr<T>>(_name);
    pointer->template Constructor<T*>(tether::Adopt(1))
        ->GlobalMethod("get", &GetPointee<T>)
        ->GlobalMethod("swap", &SwapPointers<T>)
        ->template UpCast<T>();
    return pointer;
}

tether::impl::Declarator* DeclareGui()
{
    using gui::CBaseWidget;
    using gui::CBaseWindow;
    using gui::CLuaWidget;
    using gui::CWidget;

    auto* base = new CustomClass<CBaseWidget>("CBaseWidget");
    base->Constant("FlagHidden", static_cast<int>(CBaseWidget::FlagHidden))
        ->Constant("FlagDisabled", static_cast<int>(CBaseWidget::FlagDisabled))
        ->Constant("FlagClipDraw", static_cast<int>(CBaseWidget::FlagClipDraw))
        ->Constant("FlagDead", static_cast<int>(CBaseWidget::FlagDead))
        ->Constant("FlagDrawFloatRect", static_cast<int>(CBaseWidget::FlagDrawFloatRect))
        ->Constant("LeftButton", static_cast<int>(CBaseWidget::LeftButton))
        ->Constant("RightButton", static_cast<int>(CBaseWidget::RightButton))
        ->Constant("MiddleButton", static_cast<int>(CBaseWidget::MiddleButton))
        ->Constant("ShiftPressed", static_cast<int>(CBaseWidget::ShiftPressed))
        ->Constant("ControlPressed", static_cast<int>(CBaseWidget::ControlPressed))
        ->Constant("AltPressed", static_cast<int>(CBaseWidget::AltPressed))
        ->Method("UpdateLayout", &CBaseWidget::UpdateLayout)
        ->Method("UpdateLayoutOffsets", &CBaseWidget::UpdateLayoutOffsets)
        ->Method("Update", &CBaseWidget::Update)
        ->Method("Draw", &CBaseWidget::Draw)
        ->Method("SetOffset", &CBaseWidget::SetOffset)
        ->Method("SetSize", &CBaseWidget::SetSize)
        ->Method("RemoveWidget", static_cast<bool (CBaseWidget::*)(CWidget*)>(&CBaseWidget::RemoveWidget))
        ->Method("RemoveAllWidgets", &CBaseWidget::RemoveAllWidgets)
        ->Method("GetId", &CBaseWidget::GetId)
        ->Method("GetFlags", &CBaseWidget::GetFlags)
        ->Method("AddFlags", &CBaseWidget::AddFlags)
        ->Method("RemFlags", &CBaseWidget::RemFlags)
        ->Method("SetFlags", &CBaseWidget::SetFlags)
        ->Method("AdaptPos", &CBaseWidget::AdaptPos)
        ->Method("OnMouseDown", &CBaseWidget::OnMouseDown)
        ->Method("OnMouseUp", &CBaseWidget::OnMouseUp)
        ->Method("Load", &CBaseWidget::Load)
        ->Method("AddWidget", &CBaseWidget::AddWidget)
        ->Method("GetWidget", &CBaseWidget::GetWidget)
        ->Method("AddToolTip", &CBaseWidget::AddToolTip);

    auto* widget = new CustomClass<CWidget>("CWidget");
    widget->Base<CBaseWidget>()
        ->Constructor<const std::wstring&, unsigned int, int>()
        ->Constant("BroadcastOnChar", static_cast<int>(CWidget::BroadcastOnChar))
        ->Constant("BroadcastOnKeyDown", static_cast<int>(CWidget::BroadcastOnKeyDown))
        ->Constant("BroadcastOnKeyUp", static_cast<int>(CWidget::BroadcastOnKeyUp))
        ->Constant("BroadcastOnMouseMove", static_cast<int>(CWidget::BroadcastOnMouseMove))
        ->Constant("BroadcastOnMouseDrag", static_cast<int>(CWidget::BroadcastOnMouseDrag))
        ->Constant("BroadcastOnMouseDown", static_cast<int>(CWidget::BroadcastOnMouseDown))
        ->Constant("BroadcastOnMouseUp", static_cast<int>(CWidget::BroadcastOnMouseUp))
        ->Constant("BroadcastOnDoubleClick", static_cast<int>(CWidget::BroadcastOnDoubleClick))
        ->Constant("BroadcastOnMouseWheel", static_cast<int>(CWidget::BroadcastOnMouseWheel))
        ->Constant("AnchorLeft", static_cast<int>(CWidget::AnchorLeft))
        ->Constant("AnchorRight", static_cast<int>(CWidget::AnchorRight))
        ->Constant("AnchorTop", static_cast<int>(CWidget::AnchorTop))
        ->Constant("AnchorBottom", static_cast<int>(CWidget::AnchorBottom))
        ->Constant("LayerTop", static_cast<int>(CWidget::LayerTop))
        ->Constant("LayerAlwaysOnTop", -1)
        ->Method("SetAnchors", &CWidget::SetAnchors)
        ->Method("GetAnchors", &CWidget::GetAnchors)
        ->Method("GetBroadcastMask", &CWidget::GetBroadcastMask)
        ->Method("GetChildrenBroadcastMask", &CWidget::GetChildrenBroadcastMask)
        ->Method("GetLayer", &CWidget::GetLayer)
        ->Method("IsFocused", &CWidget::IsFocused)
        ->Method("SetLayer", &CWidget::SetLayer)
        ->Method("GetParentWidget", static_cast<CBaseWidget* (CWidget::*)()>(&CWidget::GetParentWidget))
        ->Method("GetParentWidget", static_cast<const CBaseWidget* (CWidget::*)() const>(&CWidget::GetParentWidget));

    auto* window = new CustomClass<CBaseWindow>("CBaseWindow");
    window->Base<CBaseWidget>()
        ->Constructor<const std::wstring&>()
        ->Method("EndModal", &CBaseWindow::EndModal)
        ->Method("RemoveChildWindow", &CBaseWindow::RemoveChildWindow)
        ->Method("GetParentWindow", &CBaseWindow::GetParentWindow);

    auto* lua_widget = new CustomClass<CLuaWidget>("CLuaWidget");
    lua_widget->Base<CWidget>()
        ->Constructor<const std::wstring&, unsigned int, int>()
        ->Method("SetLua", &CLuaWidget::SetLua)
        ->Method("SetOverloadTable", &CLuaWidget::SetOverloadTable)
        ->GlobalMethod("GetOverloadTable", &GetOverloadTableText);

    using gui::CWindow;
    auto* framework_window = new CustomClass<CWindow>("CWindow");
    framework_window->Base<CBaseWindow>()
        ->Constructor<>()
        ->Constructor<const graphics::CImage&, const std::wstring&>()
        ->GlobalMethod("SuperOnChar", &SuperOnChar)
        ->Method("SuperOnKeyDown", &CWindow::SuperOnKeyDown)
        ->Method("SuperOnKeyUp", &CWindow::SuperOnKeyUp)
        ->Method("SuperOnMouseMove", &CWindow::SuperOnMouseMove)
        ->GlobalMethod("SuperOnMouseDown", &SuperOnMouseDown)
        ->GlobalMethod("SuperOnMouseUp", &SuperOnMouseUp)
        ->Method("SuperOnDoubleClick", &CWindow::SuperOnDoubleClick)
        ->Method("SuperOnMouseWheel", &CWindow::SuperOnMouseWheel)
        ->Method("SuperOnChildAction", &CWindow::SuperOnChildAction)
        ->Method("SetCanDrag", &CWindow::SetCanDrag)
        ->Method("IsCanDrag", &CWindow::IsCanDrag)
        ->Method("HideToolTip", &CWindow::HideToolTip);

    using gui::CLabelWidget;
    auto* label = new CustomClass<CLabelWidget>("CLabelWidget");
    label->Base<CWidget>()
        ->Constructor<>()
        ->Constant("JustifyLeft", static_cast<int>(CLabelWidget::JustifyLeft))
        ->Constant("JustifyCenterH", static_cast<int>(CLabelWidget::JustifyCenterH))
        ->Constant("JustifyRight", static_cast<int>(CLabelWidget::JustifyRight))
        ->Constant("JustifyTop", static_cast<int>(CLabelWidget::JustifyTop))
        ->Constant("JustifyCenterV", static_cast<int>(CLabelWidget::JustifyCenterV))
        ->Constant("JustifyBottom", static_cast<int>(CLabelWidget::JustifyBottom))
        ->Method("SetText", &CLabelWidget::SetText)
        ->Method("GetText", &CLabelWidget::GetText)
        ->GlobalMethod("SetJustifications", &SetJustifications)
        ->Method("SetFontScale", &CLabelWidget::SetFontScale)
        ->Method("SetWordBreak", &CLabelWidget::SetWordBreak)
        ->Method("SetDrawBorder", &CLabelWidget::SetDrawBorder)
        ->Method("ResizeToFitText", &CLabelWidget::ResizeToFitText);

    using gui::CToolTipHelperWidget;
    auto* tool_tip = new CustomClass<CToolTipHelperWidget>("CToolTipHelperWidget");
    tool_tip->Base<CWidget>()->Method("StopShowToolTip", &CToolTipHelperWidget::StopShowToolTip);

    using gui::CCursor;
    auto* cursor = new CustomClass<CCursor>("CCursor");
    cursor->Constant("CursorPointer", static_cast<int>(CCursor::CursorPointer))
        ->Constant("CursorHand", static_cast<int>(CCursor::CursorHand))
        ->Constant("CursorText", static_cast<int>(CCursor::CursorText))
        ->Constant("CursorHourglass", static_cast<int>(CCursor::CursorHourglass))
        ->Constant("CursorCustom", static_cast<int>(CCursor::CursorCustom))
        ->Constant("CursorNone", static_cast<int>(CCursor::CursorNone))
        ->GlobalMethod("SetCursor", &SetCursorKind)
        ->GlobalMethod("GetCursor", &GetCursorKind)
        ->Method("IsCustomCursorsEnabled", &CCursor::IsCustomCursorsEnabled)
        ->Method("EnableCustomCursors", &CCursor::EnableCustomCursors)
        ->Method("GetPosition", &CCursor::GetPosition);

    using gui::CButtonWidget;
    auto* button = new CustomClass<CButtonWidget>("CButtonWidget");
    button->Base<CWidget>()
        ->Constant("StateNormal", static_cast<int>(CButtonWidget::StateNormal))
        ->Constant("StateOver", static_cast<int>(CButtonWidget::StateOver))
        ->Constant("StatePressed", static_cast<int>(CButtonWidget::StatePressed))
        ->Constant("StateDisabled", static_cast<int>(CButtonWidget::StateDisabled))
        ->Method("SetText", &CButtonWidget::SetText)
        ->Method("GetText", &CButtonWidget::GetText)
        ->Method("GetButtonState", &CButtonWidget::GetButtonState)
        ->GlobalMethod("GetButtonStateInt", &GetButtonStateInt)
        ->Method("DisableButton", &CButtonWidget::DisableButton)
        ->Method("OnButtonPressed", &CButtonWidget::OnButtonPressed)
        ->Method("OnMouseMove", &CButtonWidget::OnMouseMove);

    using gui::CCheckboxWidget;
    auto* checkbox = new CustomClass<CCheckboxWidget>("CCheckboxWidget");
    checkbox->Base<CWidget>()
        ->Method("Check", &CCheckboxWidget::Check)
        ->Method("IsChecked", &CCheckboxWidget::IsChecked)
        ->Method("SetUnspecifiedState", &CCheckboxWidget::SetUnspecifiedState)
        ->Method("OnCheckChanged", &CCheckboxWidget::OnCheckChanged);

    using gui::CScrollWidget;
    auto* scroll = new CustomClass<CScrollWidget>("CScrollWidget");
    scroll->Base<CWidget>()
        ->Method("SetValue", &CScrollWidget::SetValue)
        ->Method("GetValue", &CScrollWidget::GetValue)
        ->Method("SetMaxValue", &CScrollWidget::SetMaxValue)
        ->Method("GetMaxValue", &CScrollWidget::GetMaxValue)
        ->Method("SetPageSize", &CScrollWidget::SetPageSize)
        ->Method("GetPageSize", &CScrollWidget::GetPageSize)
        ->Method("OnValueChanged", &CScrollWidget::OnValueChanged)
        ->Method("SetButtonValue", &CScrollWidget::SetButtonValue);

    using gui::CSliderWidget;
    auto* slider = new CustomClass<CSliderWidget>("CSliderWidget");
    slider->Base<CWidget>()
        ->Method("SetValue", &CSliderWidget::SetValue)
        ->Method("GetValue", &CSliderWidget::GetValue)
        ->Method("OnValueChanged", &CSliderWidget::OnValueChanged);

    using gui::CRadioButtonGroupWidget;
    auto* radio_group = new CustomClass<CRadioButtonGroupWidget>("CRadioButtonGroupWidget");
    radio_group->Base<CWidget>()
        ->Constructor<const std::wstring&, const std::wstring&, graphics::CFont*, const std::wstring&, unsigned int,
                      int>()
        ->Method("GetChecked", &CRadioButtonGroupWidget::GetChecked)
        ->Method("Check", &CRadioButtonGroupWidget::Check)
        ->Method("OnChangeChecked", &CRadioButtonGroupWidget::OnChangeChecked);

    using gui::CProgressBarWidget;
    auto* progress_bar = new CustomClass<CProgressBarWidget>("CProgressBarWidget");
    progress_bar->Base<CWidget>()
        ->Constructor<>()
        ->Constructor<const std::wstring&, unsigned int, int>()
        ->Method("SetValue", &CProgressBarWidget::SetValue);

    using gui::CToolbarWidget;
    auto* toolbar = new CustomClass<CToolbarWidget>("CToolbarWidget");
    toolbar->Base<CWidget>();

    using gui::CTreeWidget;
    using CNode = CTreeWidget::CNode;
    auto* tree = new CustomClass<CTreeWidget>("CTreeWidget");
    tree->Base<CWidget>()
        ->Constant("EventNodeAdded", static_cast<int>(CTreeWidget::EventNodeAdded))
        ->Constant("EventNodeMoved", static_cast<int>(CTreeWidget::EventNodeMoved))
        ->Constant("EventNodeRemoved", static_cast<int>(CTreeWidget::EventNodeRemoved))
        ->Constant("EventCheckNodeParent", static_cast<int>(CTreeWidget::EventCheckNodeParent))
        ->Constant("EventIconClicked", static_cast<int>(CTreeWidget::EventIconClicked))
        ->Constant("EventTextDoubleClick", static_cast<int>(CTreeWidget::EventTextDoubleClick))
        ->Constant("EventOnNodeSelection", static_cast<int>(CTreeWidget::EventOnNodeSelection));
    auto* node = new CustomClass<CNode>("CNode");
    node->Constant("FlagSelected", static_cast<int>(CNode::FlagSelected))
        ->Constant("FlagExpanded", static_cast<int>(CNode::FlagExpanded))
        ->Constant("FlagGroup", static_cast<int>(CNode::FlagGroup))
        ->Method("SetText", &CNode::SetText)
        ->Method("GetText", &CNode::GetText)
        ->Method("SetUserData", &CNode::SetUserData)
        ->Method("GetUserData", &CNode::GetUserData)
        ->Method("SetUserType", &CNode::SetUserType)
        ->Method("GetUserType", &CNode::GetUserType)
        ->Method("GetParent", static_cast<CNode* (CNode::*)()>(&CNode::GetParent))
        ->Method("GetFirstChild", static_cast<CNode* (CNode::*)()>(&CNode::GetFirstChild))
        ->Method("GetNextSibling", static_cast<CNode* (CNode::*)()>(&CNode::GetNextSibling))
        ->Method("GetPrevSibling", static_cast<CNode* (CNode::*)()>(&CNode::GetPrevSibling))
        ->Method("RaiseFlag", &CNode::RaiseFlag)
        ->Method("ReadFlag", &CNode::ReadFlag)
        ->Method("ClearFlag", &CNode::ClearFlag);

    return tether::Declare("gui")
        ->AddClass(cursor)
        ->Merge(tether::Declare("g_Cursor")->AddFunction(tether::Function("Instance", &CCursor::Instance)))
        ->AddClass(base)
        ->AddClass(widget)
        ->AddClass(DeclarePointer<CWidget>("CWidgetPtrT"))
        ->AddClass(window)
        ->AddClass(DeclarePointer<CBaseWindow>("CBaseWindowPtrT"))
        ->AddClass(framework_window)
        ->AddClass(label)
        ->AddClass(button)
        ->AddClass(checkbox)
        ->AddClass(tool_tip)
        ->AddClass(scroll)
        ->AddClass(slider)
        ->AddClass(radio_group)
        ->AddClass(progress_bar)
        ->AddClass(toolbar)
        ->AddClass(tree)
        ->Merge(tether::Declare("CTreeWidget")->AddClass(node))
        ->AddClass(lua_widget);
}

}  // namespace

void RegisterFrameworkApi(tether::CHost& _host)
{
    RegisterStd(_host);
    _host.Insert(tether::Declare("oxel")
                     ->Merge(DeclareCore())
                     ->Merge(DeclareGraphics())
                     ->Merge(DeclareMisc())
                     ->Merge(DeclareGui()));
    // Last of the units.
    sound::RegisterLuaApi(_host);
}

}  // namespace oxel::lua
