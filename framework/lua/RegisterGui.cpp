// The GUI unit of the framework's script API.
#include "framework/lua/RegisterGui.h"

#include "binding/Tether.h"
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
#include "framework/gui/net/BaseHTTPClient.h"
#include "framework/gui/net/SMTPClient.h"
#include "framework/gui/net/SocketHTTPClient.h"
#include "framework/gui/net/WinHTTPClient.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/Vector.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace oxel::gui {

namespace {

using tether::impl::CustomClass;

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

    // The network clients; both families carry the same state numbers.
    using gui::CBaseHTTPClient;
    auto* http_client = new CustomClass<CBaseHTTPClient>("CBaseHTTPClient");
    http_client->Base<CWidget>()
        ->Constructor<const std::wstring&, bool>()
        ->Constant("StateConnecting", static_cast<int>(CBaseHTTPClient::StateConnecting))
        ->Constant("StateConnectingFailed", static_cast<int>(CBaseHTTPClient::StateConnectingFailed))
        ->Constant("StateConnectingSuccessful", static_cast<int>(CBaseHTTPClient::StateConnectingSuccessful))
        ->Constant("StateTransferring", static_cast<int>(CBaseHTTPClient::StateTransferring))
        ->Constant("StateTransferringFailed", static_cast<int>(CBaseHTTPClient::StateTransferringFailed))
        ->Constant("StateTransferringSuccessful", static_cast<int>(CBaseHTTPClient::StateTransferringSuccessful))
        ->Constant("StateCancelled", static_cast<int>(CBaseHTTPClient::StateCancelled))
        ->Method("Get", &CBaseHTTPClient::Get)
        ->Method("Post", &CBaseHTTPClient::Post)
        ->Method("Abort", &CBaseHTTPClient::Abort)
        ->Method("Pause", &CBaseHTTPClient::Pause)
        ->Method("GetState", &CBaseHTTPClient::GetState)
        ->Method("GetProgress", &CBaseHTTPClient::GetProgress);

    using gui::CSocketHTTPClient;
    auto* socket_client = new CustomClass<CSocketHTTPClient>("CSocketHTTPClient");
    socket_client->Base<CBaseHTTPClient>()->Constructor<const std::wstring&, bool>();
    using gui::CWinHTTPClient;
    auto* winhttp_client = new CustomClass<CWinHTTPClient>("CWinHTTPClient");
    winhttp_client->Base<CBaseHTTPClient>()->Constructor<const std::wstring&, bool>();

    using gui::CSMTPClient;
    auto* smtp_client = new CustomClass<CSMTPClient>("CSMTPClient");
    smtp_client->Base<CWidget>()
        ->Constructor<const std::wstring&>()
        ->Constant("StateConnecting", static_cast<int>(CSMTPClient::StateConnecting))
        ->Constant("StateConnectingFailed", static_cast<int>(CSMTPClient::StateConnectingFailed))
        ->Constant("StateConnectingSuccessful", static_cast<int>(CSMTPClient::StateConnectingSuccessful))
        ->Constant("StateTransferring", static_cast<int>(CSMTPClient::StateTransferring))
        ->Constant("StateTransferringFailed", static_cast<int>(CSMTPClient::StateTransferringFailed))
        ->Constant("StateTransferringSuccessful", static_cast<int>(CSMTPClient::StateTransferringSuccessful))
        ->Constant("StateCancelled", static_cast<int>(CSMTPClient::StateCancelled))
        ->Method("Send", &CSMTPClient::Send)
        ->Method("Abort", &CSMTPClient::Abort)
        ->Method("Pause", &CSMTPClient::Pause)
        ->Method("GetState", &CSMTPClient::GetState)
        ->Method("GetProgress", &CSMTPClient::GetProgress);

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
        ->AddClass(http_client)
        ->AddClass(socket_client)
        ->AddClass(DeclarePointer<CSocketHTTPClient>("CSocketHTTPClientPtrT"))
        ->AddClass(winhttp_client)
        ->AddClass(DeclarePointer<CWinHTTPClient>("CWinHTTPClientPtrT"))
        ->AddFunction(tether::Function("CreateHTTPClient", &gui::CreateHTTPClient))
        ->AddClass(smtp_client)
        ->AddClass(DeclarePointer<CSMTPClient>("CSMTPClientPtrT"))
        ->AddClass(progress_bar)
        ->AddClass(toolbar)
        ->AddClass(tree)
        ->Merge(tether::Declare("CTreeWidget")->AddClass(node))
        ->AddClass(lua_widget);
}


}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    _host.Insert(tether::Declare("oxel")->Merge(DeclareGui()));
}

}  // namespace oxel::gui
