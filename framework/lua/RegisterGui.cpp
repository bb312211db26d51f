// The GUI unit of the framework's script API: "oxel.gui". The widget and window bases, the
// effects, the cursor and the value types are declared here; the widgets in the unit's other
// files (RegisterGuiClasses.h).
#include "framework/lua/RegisterGui.h"

#include "binding/Tether.h"
#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/CheckboxWidget.h"
#include "framework/gui/ClipWidget.h"
#include "framework/gui/ComboBoxWidget.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/EditWidget.h"
#include "framework/gui/Effect.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/ListWidget.h"
#include "framework/gui/ProgressBarWidget.h"
#include "framework/gui/RadioButtonGroupWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/SliderWidget.h"
#include "framework/gui/TabWidget.h"
#include "framework/gui/TableWidget.h"
#include "framework/gui/ToolTipHelperWidget.h"
#include "framework/gui/TreeWidget.h"
#include "framework/gui/Widget.h"
#include "framework/gui/Window.h"
#include "framework/gui/net/BaseHTTPClient.h"
#include "framework/gui/net/SMTPClient.h"
#include "framework/gui/net/SocketHTTPClient.h"
#include "framework/gui/net/WinHTTPClient.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/Vector.h"
#include "framework/lua/CheckedCall.h"
#include "framework/lua/Iterators.h"
#include "framework/lua/RawCall.h"
#include "framework/lua/RegisterGuiClasses.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Color.h"
#include "framework/misc/Insets.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "platform/win32/Types.h"

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <utility>

namespace oxel::gui {

namespace {

using tether::impl::CustomClass;
using script::DeclarePointer;
using std::wstring;

// The draw of a widget outside the GUI tree needs a renderer: a nil one is reported.
void Draw(const CBaseWidget& _widget, graphics::CRenderer* _renderer)
{
    // OXEL_ASSERT hands back the outcome of its check, so it works as the condition itself: with a
    // nil renderer the draw is skipped and the script call goes on as if nothing had to be drawn.
    if (OXEL_ASSERT(_renderer != nullptr))
        _widget.Draw(_renderer);
}

// The form of the script's GetWidget for a widget that is not const. The member function itself
// can be called on a const widget, as GetChildConst does, and DeclareGui binds it beside this one
// under the same name.
boost::intrusive_ptr<CWidget> GetWidgetIn(CBaseWidget& _widget, const wstring& _id, bool _recursive)
{
    return _widget.GetWidget(_id, _recursive);
}

// With the id alone only the direct children are searched.
boost::intrusive_ptr<CWidget> GetChild(CBaseWidget& _widget, const wstring& _id)
{
    // The false is the recursive flag of the three-argument form. A widget nested two levels down
    // is therefore not found here; the script has to pass true as well to reach it.
    return _widget.GetWidget(_id, false);
}

// The const twin of GetChild, for a widget the script holds as const. The const in the result
// applies to the pointer, not to the widget behind it, which stays a plain CWidget.
const boost::intrusive_ptr<CWidget> GetChildConst(const CBaseWidget& _widget, const wstring& _id)
{
    return _widget.GetWidget(_id, false);
}

// A script may name any two widgets; only two children of this widget are reordered, since
// another widget would join the children without becoming one.
void LayChildWidgetInFront(CBaseWidget& _widget, CWidget& _child, const CWidget& _other)
{
    // Both parents are compared by address, so the two widgets have to be direct children. With
    // _child in this widget and _other inside one of its panels, the second comparison fails, and
    // the order of the children stays as it was.
    if (OXEL_ASSERT(_child.GetParentWidget() == &_widget && _other.GetParentWidget() == &_widget))
        _widget.LayChildWidgetInFront(_child, _other);
}

// Empty pointers are reported and left out; so is a widget that holds this one, which the
// script hears of.
int AddWidget(tether::CHost& _host, lua_State*, CBaseWidget& _widget, const boost::intrusive_ptr<CWidget>& _child)
{
    // This test has to come first, since the next one calls through the pointer. The 0 is the
    // number of Lua results: the script gets no value back from AddWidget.
    if (!OXEL_ASSERT(_child != nullptr))
        return 0;
    // The question is put to the new child: does it hold the widget it is about to join? If panel
    // A holds panel B, B:AddWidget(A) is refused here. Otherwise the tree would close into a ring,
    // and a walk from parent to parent, such as the one in SetChildFocused, would find no end.
    if (_child->HoldsWidget(_widget))
        return lua::impl::ReportRefusedCall(_host, "AddWidget", "the widget is this one or holds it");
    // Past both tests the pointer is neither empty nor an ancestor of this widget, so it can join
    // the children.
    _widget.AddWidget(_child);
    return 0;
}

// The request goes up to the window at the top of the widget's tree, whose focus counts the
// widget: one that holds that window is reported and left out.
int SetChildFocused(tether::CHost& _host, lua_State*, CBaseWidget& _widget, CWidget* _child)
{
    // Climbs from this widget to the top of its tree. The loop stops when top is no CWidget,
    // because the cast then gives null, or when it is a CWidget without a parent. For a button in
    // a panel in a window, top goes from button to panel to window; the window is no CWidget, so
    // it remains the top. A widget outside any tree is its own top.
    const CBaseWidget* top = &_widget;
    for (const auto* widget = dynamic_cast<const CWidget*>(top); widget && widget->GetParentWidget();
         widget = dynamic_cast<const CWidget*>(top))
        top = widget->GetParentWidget();
    // Three conditions have to meet before the call is refused. A nil child is let through to
    // SetChildFocused, and a tree whose top is no window is not tested at all, as there is no
    // window that could be held. The null test stands first because the last condition calls
    // through _child.
    if (_child && dynamic_cast<const CBaseWindow*>(top) && _child->HoldsWidget(*top))
        return lua::impl::ReportRefusedCall(_host, "SetChildFocused", "the widget holds the window");
    // _child may be null here: unlike AddWidget, this call passes a nil from the script on to the
    // widget.
    _widget.SetChildFocused(_child);
    return 0;
}

// Effects reach the widget through a reference-counted pointer, so a script can build one, add it
// and drop its own variable. An empty pointer is stopped here and the widget's effects stay
// unchanged.
void AddEffect(CBaseWidget& _widget, const boost::intrusive_ptr<CEffect>& _effect)
{
    if (OXEL_ASSERT(_effect != nullptr))
        _widget.AddEffect(_effect);
}

// A window that shows this one (among its child windows, or through a widget that draws it)
// cannot become its child window: the script hears of it.
bool RefusedChildWindow(tether::CHost& _host, const CBaseWindow& _window, const CBaseWindow& _child, const char* _call)
{
    // The child is asked about the window, not the other way round. If window A already shows B,
    // then B:AddChildWindow(A) asks A whether it holds B and is refused; a window passed to itself
    // is refused too, as the message says.
    if (!_child.HoldsWidget(_window))
        return false;
    // The count that ReportRefusedCall returns is dropped, since this helper answers yes or no and
    // its callers return their own number of results. True means the script has already been told,
    // so a caller must skip its work without reporting again.
    lua::impl::ReportRefusedCall(_host, _call, "the window is this one or shows it");
    return true;
}

// Bound in raw form, with the host and the Lua state as parameters, so that it can report a
// refusal and push its own result. The dialog comes by value: this copy holds a reference until
// the function returns, so the dialog outlives the modal call even if the script lets go of it
// meanwhile.
int DoModal(tether::CHost& _host, lua_State* _state, CBaseWindow& _window, boost::intrusive_ptr<CBaseWindow> _dialog)
{
    // Stands as the answer when the dialog is empty or refused. The script then reads 0, the same
    // number it would get from a dialog whose DoModal returned 0.
    int result = 0;
    // The order matters: the left side keeps an empty pointer from being dereferenced for
    // RefusedChildWindow on the right.
    if (OXEL_ASSERT(_dialog != nullptr) && !RefusedChildWindow(_host, _window, *_dialog, "DoModal"))
        result = _window.DoModal(_dialog);
    // Pushed on every path, including a refusal, because the return value below promises Lua
    // exactly one result. Returning 1 without a push would hand the script whatever lies on top of
    // the stack.
    lua_pushnumber(_state, static_cast<lua_Number>(result));
    return 1;
}

// Takes the same two tests as DoModal, as both make the given window a child of this one. It has
// no result to push, so the script learns of a refusal through the report alone.
int AddChildWindow(tether::CHost& _host, lua_State*, CBaseWindow& _window, boost::intrusive_ptr<CBaseWindow> _child)
{
    // The name given last is the one the report shows to the script, so it has to match the name
    // under which DeclareGui binds this function.
    if (OXEL_ASSERT(_child != nullptr) && !RefusedChildWindow(_host, _window, *_child, "AddChildWindow"))
        _window.AddChildWindow(_child);
    return 0;
}

// GetChildWindow for a const window. It and the function below are bound under one script name and
// differ in the constness of the window and of the returned pointer.
const boost::intrusive_ptr<CBaseWindow> GetChildWindowConst(const CBaseWindow& _window)
{
    return _window.GetChildWindow();
}

// The form for a window that may be changed. The result is a reference-counted pointer, so the
// child window stays alive as long as the script keeps it.
boost::intrusive_ptr<CBaseWindow> GetChildWindow(CBaseWindow& _window)
{
    return _window.GetChildWindow();
}

// The window's own routing for its script handlers, without coming back into them.
bool SuperOnMouseDown(CWindow& _window, const misc::Vector<int>& _point, CBaseWidget::MouseButtons _button,
                      int _modifiers, bool _broadcast)
{
    return _window.SuperOnMouseDown(_point, _button, _modifiers, _broadcast);
}

// The release counterpart of SuperOnMouseDown, with the same parameters. The bool goes back to the
// script handler, which can return it as its own answer.
bool SuperOnMouseUp(CWindow& _window, const misc::Vector<int>& _point, CBaseWidget::MouseButtons _button,
                    int _modifiers, bool _broadcast)
{
    return _window.SuperOnMouseUp(_point, _button, _modifiers, _broadcast);
}

// The cursor kind as a plain number, both ways.
void SetCursorKind(CCursor& _cursor, int _kind)
{
    // The number is passed on unchanged. Scripts are meant to take it from the Cursor constants
    // that DeclareCursor puts on the class, which are plain ints for this reason.
    _cursor.SetCursor(_kind);
}

int GetCursorKind(CCursor& _cursor)
{
    // Gives back a number that can be compared with the same constants, for instance
    // CCursor.CursorHand.
    return _cursor.GetCursor();
}

// The cursor only draws the texture; it never changes it. A nil texture is reported and the
// cursor stays as it was.
void SetCustomCursor(CCursor& _cursor, const graphics::CAnimatedTexture* _texture)
{
    // The const_cast bridges two signatures: this function accepts a const texture, so a script
    // may pass one it holds as const, while CCursor::SetCustomCursor wants a pointer that is not
    // const.
    if (OXEL_ASSERT(_texture != nullptr))
        _cursor.SetCustomCursor(const_cast<graphics::CAnimatedTexture*>(_texture));
}

// One template serves both FloatInsets and IntInsets, so a property added here appears on the two
// script classes alike. The element type decides what the four-value constructor and the
// properties accept.
template <typename T>
CustomClass<Insets<T>>* DeclareInsets(const char* _name)
{
    auto* insets = new CustomClass<Insets<T>>(_name);
    // The word template after the arrow is required: the type of insets depends on T, and without
    // it the compiler would read the following angle bracket as a less-than sign.
    insets->template Constructor<>()
        ->template Constructor<T, T, T, T>()
        ->Property("Left", &Insets<T>::Left)
        ->Property("Right", &Insets<T>::Right)
        ->Property("Top", &Insets<T>::Top)
        ->Property("Bottom", &Insets<T>::Bottom);
    return insets;
}

// Exposes the Windows SYSTEMTIME structure to scripts under the name Time. The properties keep the
// Windows field names, so a script writes time.wYear, not time.year.
CustomClass<SYSTEMTIME>* DeclareTime()
{
    auto* time = new CustomClass<SYSTEMTIME>("Time");
    time->Constructor<>()
        ->Property("wYear", &SYSTEMTIME::wYear)
        ->Property("wMonth", &SYSTEMTIME::wMonth)
        ->Property("wDayOfWeek", &SYSTEMTIME::wDayOfWeek)
        ->Property("wDay", &SYSTEMTIME::wDay)
        ->Property("wHour", &SYSTEMTIME::wHour)
        ->Property("wMinute", &SYSTEMTIME::wMinute)
        ->Property("wSecond", &SYSTEMTIME::wSecond)
        ->Property("wMilliseconds", &SYSTEMTIME::wMilliseconds);
    return time;
}

// No constructor is declared, so a script cannot make a cursor of its own. It gets the one that
// CCursor::Instance returns, through the Instance function DeclareGui puts under g_Cursor.
CustomClass<CCursor>* DeclareCursor()
{
    auto* cursor = new CustomClass<CCursor>("CCursor");
    // The constants are cast to int to fit SetCursorKind and GetCursorKind. Functions bound with
    // GlobalMethod are free functions whose first parameter takes the object, so to a script they
    // look like the members bound with Method.
    cursor->Constant("CursorPointer", static_cast<int>(CCursor::CursorPointer))
        ->Constant("CursorHand", static_cast<int>(CCursor::CursorHand))
        ->Constant("CursorText", static_cast<int>(CCursor::CursorText))
        ->Constant("CursorHourglass", static_cast<int>(CCursor::CursorHourglass))
        ->Constant("CursorCustom", static_cast<int>(CCursor::CursorCustom))
        ->Constant("CursorNone", static_cast<int>(CCursor::CursorNone))
        ->GlobalMethod("SetCursor", &SetCursorKind)
        ->GlobalMethod("SetCustomCursor", &SetCustomCursor)
        ->GlobalMethod("GetCursor", &GetCursorKind)
        ->Method("IsCustomCursorsEnabled", &CCursor::IsCustomCursorsEnabled)
        ->Method("EnableCustomCursors", &CCursor::EnableCustomCursors)
        ->Method("GetPosition", &CCursor::GetPosition);
    return cursor;
}

// Works in two stages: the classes are first built as local declarators, then the long chain at
// the end puts them into the "gui" namespace. A class built here but left out of that chain does
// not reach scripts. In the chain, the classes built here come after their bases, for instance
// CBaseWidget before CWidget and CWidget before CBaseHTTPClient.
tether::impl::Declarator* DeclareGui()
{
    using gui::CBaseWidget;
    using gui::CBaseWindow;
    using gui::CWidget;
    using misc::Vector;

    // The base of the effects; its pointer type is what AddEffect takes. InitWidget and
    // UpdateWidget are declared again on the two derived effects, with those classes' own member
    // functions.
    auto* effect = new CustomClass<CEffect>("CEffect");
    effect->Constructor<>()
        ->Method("InitWidget", &CEffect::InitWidget)
        ->Method("UpdateWidget", &CEffect::UpdateWidget)
        ->Method("SetDead", &CEffect::SetDead)
        ->Method("IsDead", &CEffect::IsDead);
    // Needs a timer at construction, passed as a plain pointer, next to the vector and two floats.
    auto* position_effect = new CustomClass<CPositionChangeEffect>("CPositionChangeEffect");
    position_effect->Base<CEffect>()
        ->Constructor<const Vector<float>&, float, float, core::CTimer*>()
        ->Method("InitWidget", &CPositionChangeEffect::InitWidget)
        ->Method("UpdateWidget", &CPositionChangeEffect::UpdateWidget);
    // Built like the position effect, with a color in place of the vector.
    auto* color_effect = new CustomClass<CColorChangeEffect>("CColorChangeEffect");
    color_effect->Base<CEffect>()
        ->Constructor<const graphics::Color&, float, float, core::CTimer*>()
        ->Method("InitWidget", &CColorChangeEffect::InitWidget)
        ->Method("UpdateWidget", &CColorChangeEffect::UpdateWidget);

    auto* base = new CustomClass<CBaseWidget>("CBaseWidget");
    // No constructor is declared, so scripts create widgets through the derived classes. Names
    // bound more than once are overloads: GetWidget has four forms, with and without the recursive
    // flag, for const and other widgets, and RemoveWidget takes a plain or a counted pointer. The
    // static_casts pick one C++ overload, as the bare name would be ambiguous. Draw,
    // LayChildWidgetInFront and AddEffect go through the checking functions above; binding the
    // members directly would bypass those checks.
    base->Base<misc::CRefCountedObj>()
        ->Constant("FlagHidden", static_cast<int>(CBaseWidget::FlagHidden))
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
        ->GlobalMethod("Draw", &Draw)
        ->Method("SetOffset", &CBaseWidget::SetOffset)
        ->Method("GetOffset", &CBaseWidget::GetOffset)
        ->Method("SetSize", &CBaseWidget::SetSize)
        ->Method("GetSize", &CBaseWidget::GetSize)
        ->Method("GetPreferredSize", &CBaseWidget::GetPreferredSize)
        ->Method("SetInsets", &CBaseWidget::SetInsets)
        ->Method("GetInsets", &CBaseWidget::GetInsets)
        ->Method("SetRotation", &CBaseWidget::SetRotation)
        ->Method("GetRotation", &CBaseWidget::GetRotation)
        ->Method("GetPoly", &CBaseWidget::GetPoly)
        ->Method("SetColor", &CBaseWidget::SetColor)
        ->Method("GetColor", &CBaseWidget::GetColor)
        ->Method("RemoveWidget", static_cast<bool (CBaseWidget::*)(CWidget*)>(&CBaseWidget::RemoveWidget))
        ->Method("RemoveWidget",
                 static_cast<bool (CBaseWidget::*)(boost::intrusive_ptr<CWidget>)>(&CBaseWidget::RemoveWidget))
        ->Method("RemoveAllWidgets", &CBaseWidget::RemoveAllWidgets)
        ->GlobalMethod("GetWidget", &GetWidgetIn)
        ->Method("GetWidget", &CBaseWidget::GetWidget)
        ->GlobalMethod("GetWidget", &GetChild)
        ->GlobalMethod("GetWidget", &GetChildConst)
        ->Method("GetWidgets", static_cast<misc::CGenericIterator<CBaseWidget::WidgetList> (CBaseWidget::*)()>(
                                   &CBaseWidget::GetWidgets))
        ->Method("GetWidgets",
                 static_cast<misc::CConstGenericIterator<CBaseWidget::WidgetList> (CBaseWidget::*)() const>(
                     &CBaseWidget::GetWidgets))
        ->GlobalMethod("LayChildWidgetInFront", &LayChildWidgetInFront)
        ->GlobalMethod("AddEffect", &AddEffect)
        ->Method("RemoveAllEffects", &CBaseWidget::RemoveAllEffects)
        ->Method("GetId", &CBaseWidget::GetId)
        ->Method("GetFlags", &CBaseWidget::GetFlags)
        ->Method("AddFlags", &CBaseWidget::AddFlags)
        ->Method("RemFlags", &CBaseWidget::RemFlags)
        ->Method("SetFlags", &CBaseWidget::SetFlags)
        ->Method("AdaptPos", &CBaseWidget::AdaptPos)
        ->Method("OnChildAction", &CBaseWidget::OnChildAction)
        ->Method("Load", &CBaseWidget::Load)
        ->Method("OnMouseDown", &CBaseWidget::OnMouseDown)
        ->Method("OnMouseUp", &CBaseWidget::OnMouseUp)
        ->Method("AddToolTip", &CBaseWidget::AddToolTip);
    // Added outside the chain because AddRaw is a free function that takes the class. The types
    // after the function are the script's arguments following the widget itself, and they have to
    // agree with the parameters of the C++ function.
    lua::AddRaw<CBaseWidget, &AddWidget, const boost::intrusive_ptr<CWidget>&>(base, "AddWidget", false);
    // The argument is a plain pointer, not a counted one, which lets a nil arrive as null and pass
    // through to the widget.
    lua::AddRaw<CBaseWidget, &SetChildFocused, CWidget*>(base, "SetChildFocused", false);

    auto* widget = new CustomClass<CWidget>("CWidget");
    // LayerAlwaysOnTop is written as the number -1, while the other constants are read from
    // CWidget, so a change of that value has to be made on this line too. GetParentWidget is bound
    // twice, so that a const widget yields a const parent.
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
        ->Method("LayInFront", &CWidget::LayInFront)
        ->Method("SetLayer", &CWidget::SetLayer)
        ->Method("GetAbsPos", &CWidget::GetAbsPos)
        ->Method("GetParentWidget", static_cast<CBaseWidget* (CWidget::*)()>(&CWidget::GetParentWidget))
        ->Method("GetParentWidget", static_cast<const CBaseWidget* (CWidget::*)() const>(&CWidget::GetParentWidget));

    auto* window = new CustomClass<CBaseWindow>("CBaseWindow");
    // The declared base is CBaseWidget, not CWidget: a window has no anchors, layer or parent
    // widget in the script API, and it cannot be passed to AddWidget as a child. The climb in
    // SetChildFocused relies on the same split.
    window->Base<CBaseWidget>()
        ->Constructor<const std::wstring&>()
        ->Method("EndModal", &CBaseWindow::EndModal)
        ->Method("RemoveChildWindow", &CBaseWindow::RemoveChildWindow)
        ->Method("GetAbsPos", &CBaseWindow::GetAbsPos)
        ->Method("GetParentWindow", &CBaseWindow::GetParentWindow)
        ->GlobalMethod("GetChildWindow", &GetChildWindowConst)
        ->GlobalMethod("GetChildWindow", &GetChildWindow)
        ->Method("OnMouseMove", &CBaseWindow::OnMouseMove);
    // DoModal and AddChildWindow take the window as a counted pointer by value, matching their C++
    // parameters, and are raw so that both can report a refused window to the script.
    lua::AddRaw<CBaseWindow, &DoModal, boost::intrusive_ptr<CBaseWindow>>(window, "DoModal", false);
    lua::AddRaw<CBaseWindow, &AddChildWindow, boost::intrusive_ptr<CBaseWindow>>(window, "AddChildWindow", false);

    using gui::CWindow;
    auto* framework_window = new CustomClass<CWindow>("CWindow");
    // The SuperOn functions let a script handler call the window's built-in behavior for the same
    // event. Two of them, for mouse down and mouse up, go through the free functions above; the
    // others are bound as members.
    framework_window->Base<CBaseWindow>()
        ->Constructor<>()
        ->Constructor<const graphics::CImage&, const std::wstring&>()
        ->Method("SetCanDrag", &CWindow::SetCanDrag)
        ->Method("IsCanDrag", &CWindow::IsCanDrag)
        ->Method("HideToolTip", &CWindow::HideToolTip)
        ->Method("SuperOnChar", &CWindow::SuperOnChar)
        ->Method("SuperOnKeyDown", &CWindow::SuperOnKeyDown)
        ->Method("SuperOnKeyUp", &CWindow::SuperOnKeyUp)
        ->Method("SuperOnMouseMove", &CWindow::SuperOnMouseMove)
        ->GlobalMethod("SuperOnMouseUp", &SuperOnMouseUp)
        ->GlobalMethod("SuperOnMouseDown", &SuperOnMouseDown)
        ->Method("SuperOnDoubleClick", &CWindow::SuperOnDoubleClick)
        ->Method("SuperOnMouseWheel", &CWindow::SuperOnMouseWheel)
        ->Method("SuperOnChildAction", &CWindow::SuperOnChildAction);

    // The network clients; both families carry the same state numbers.
    using gui::CBaseHTTPClient;
    auto* http_client = new CustomClass<CBaseHTTPClient>("CBaseHTTPClient");
    // The client has CWidget as its base, so a script can add it to a window like any other
    // widget. Requests, state and progress are bound here once, and the two derived clients
    // inherit them.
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
    // Adds just a constructor with the same parameters as its base, so a script can switch between
    // the two HTTP clients by changing the class name.
    socket_client->Base<CBaseHTTPClient>()->Constructor<const std::wstring&, bool>();
    using gui::CWinHTTPClient;
    auto* winhttp_client = new CustomClass<CWinHTTPClient>("CWinHTTPClient");
    winhttp_client->Base<CBaseHTTPClient>()->Constructor<const std::wstring&, bool>();

    using gui::CSMTPClient;
    auto* smtp_client = new CustomClass<CSMTPClient>("CSMTPClient");
    // Stands directly on CWidget, beside the HTTP clients and not below them, so the states and
    // the Abort, Pause, GetState and GetProgress methods have to be declared again. In place of
    // Get and Post it has Send.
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

    // Most widget classes are followed by their pointer type, the counted pointer that scripts
    // hold and pass to functions such as AddWidget. Merge is used where names go one level deeper:
    // the iterator types land under CBaseWidget, next to the class of that name, so a script finds
    // them as oxel.gui.CBaseWidget.WidgetIteratorT. A new widget needs its AddClass line here, and
    // a DeclarePointer line if scripts are to hold it through a counted pointer.
    return tether::Declare("gui")
        ->AddFunction(tether::Function("GetLog", &lua::GetLog))
        ->AddConstant(tether::Constant("JustifyLeft", static_cast<int>(CLabelWidget::JustifyLeft)))
        ->AddConstant(tether::Constant("JustifyCenterH", static_cast<int>(CLabelWidget::JustifyCenterH)))
        ->AddConstant(tether::Constant("JustifyRight", static_cast<int>(CLabelWidget::JustifyRight)))
        ->AddConstant(tether::Constant("JustifyTop", static_cast<int>(CLabelWidget::JustifyTop)))
        ->AddConstant(tether::Constant("JustifyCenterV", static_cast<int>(CLabelWidget::JustifyCenterV)))
        ->AddConstant(tether::Constant("JustifyBottom", static_cast<int>(CLabelWidget::JustifyBottom)))
        ->AddClass(DeclareInsets<float>("FloatInsets"))
        ->AddClass(DeclareInsets<int>("IntInsets"))
        ->AddClass(DeclareCursor())
        ->Merge(tether::Declare("g_Cursor")->AddFunction(tether::Function("Instance", &CCursor::Instance)))
        ->AddClass(effect)
        ->AddClass(DeclarePointer<CEffect>("CEffectPtrT"))
        ->AddClass(position_effect)
        ->AddClass(DeclarePointer<CPositionChangeEffect>("CPositionChangeEffectPtrT"))
        ->AddClass(color_effect)
        ->AddClass(DeclarePointer<CColorChangeEffect>("CColorChangeEffectPtrT"))
        ->AddClass(base)
        ->AddClass(DeclarePointer<CBaseWidget>("CBaseWidgetPtrT"))
        ->AddClass(widget)
        ->AddClass(DeclarePointer<CWidget>("CWidgetPtrT"))
        ->Merge(tether::Declare("CBaseWidget")
                    ->AddClass(misc::DeclareIterator<misc::CGenericIterator<CBaseWidget::WidgetList>>(
                        "WidgetIteratorT"))
                    ->AddClass(misc::DeclareConstIterator<misc::CConstGenericIterator<CBaseWidget::WidgetList>>(
                        "ConstWidgetIteratorT")))
        ->AddClass(window)
        ->AddClass(DeclarePointer<CBaseWindow>("CBaseWindowPtrT"))
        ->AddClass(framework_window)
        ->AddClass(DeclarePointer<CWindow>("CWindowPtrT"))
        ->AddClass(script::DeclareImageWidget())
        ->AddClass(DeclarePointer<CImageWidget>("CImageWidgetPtrT"))
        ->AddClass(script::DeclareLabelWidget())
        ->AddClass(DeclarePointer<CLabelWidget>("CLabelWidgetPtrT"))
        ->AddClass(script::DeclareClipWidget())
        ->AddClass(DeclarePointer<CClipWidget>("CClipWidgetPtrT"))
        ->AddClass(script::DeclareButtonWidget())
        ->AddClass(DeclarePointer<CButtonWidget>("CButtonWidgetPtrT"))
        ->AddClass(script::DeclareCheckboxWidget())
        ->AddClass(DeclarePointer<CCheckboxWidget>("CCheckboxWidgetPtrT"))
        ->AddClass(script::DeclareComboBoxWidget())
        ->AddClass(DeclarePointer<CComboBoxWidget>("CComboBoxWidgetPtrT"))
        ->AddClass(script::DeclareEditWidget())
        ->AddClass(DeclarePointer<CEditWidget>("CEditWidgetPtrT"))
        ->AddClass(script::DeclareListWidget())
        ->AddClass(DeclarePointer<CListWidget>("CListWidgetPtrT"))
        ->AddClass(script::DeclareToolTipHelperWidget())
        ->AddClass(DeclarePointer<CToolTipHelperWidget>("CToolTipHelperWidgetPtrT"))
        ->AddClass(script::DeclareScrollWidget())
        ->AddClass(DeclarePointer<CScrollWidget>("CScrollWidgetPtrT"))
        ->AddClass(script::DeclareSliderWidget())
        ->AddClass(DeclarePointer<CSliderWidget>("CSliderWidgetPtrT"))
        ->AddClass(script::DeclareTableWidget())
        ->AddClass(DeclarePointer<CTableWidget>("CTableWidgetPtrT"))
        ->AddClass(script::DeclareTabWidget())
        ->AddClass(DeclarePointer<CTabWidget>("CTabWidgetPtrT"))
        ->AddClass(script::DeclareFlashWidget())
        ->AddClass(script::DeclareRadioButtonGroupWidget())
        ->AddClass(DeclarePointer<CRadioButtonGroupWidget>("CRadioButtonGroupWidgetPtrT"))
        ->AddClass(http_client)
        ->AddClass(socket_client)
        ->AddClass(DeclarePointer<CSocketHTTPClient>("CSocketHTTPClientPtrT"))
        ->AddClass(winhttp_client)
        ->AddClass(DeclarePointer<CWinHTTPClient>("CWinHTTPClientPtrT"))
        ->AddFunction(tether::Function("CreateHTTPClient", &gui::CreateHTTPClient))
        ->AddClass(smtp_client)
        ->AddClass(DeclarePointer<CSMTPClient>("CSMTPClientPtrT"))
        ->AddClass(script::DeclareProgressBarWidget())
        ->AddClass(DeclarePointer<CProgressBarWidget>("CProgressBarWidgetPtrT"))
        ->AddClass(script::DeclareTreeWidget())
        ->AddClass(DeclarePointer<CTreeWidget>("CTreeWidgetPtrT"))
        ->Merge(script::DeclareTreeWidgetNested())
        ->AddClass(script::DeclareTransformationWidget())
        ->AddClass(script::DeclareTimeLineWidget())
        ->Merge(script::DeclareTimeLineWidgetNested())
        ->AddClass(script::DeclareToolbarWidget())
        ->AddClass(script::DeclareLuaWidget())
        ->AddClass(DeclareTime());
}


}  // namespace

// The way into this unit from outside; everything above is local to it. A call builds a new set of
// declarators and gives it to the host that is passed in, so no state is kept here between hosts.
void RegisterLuaApi(tether::CHost& _host)
{
    // The gui namespace is merged into "oxel" and not inserted by itself, which is what makes
    // scripts reach it as oxel.gui.
    _host.Insert(tether::Declare("oxel")->Merge(DeclareGui()));
}

}  // namespace oxel::gui
