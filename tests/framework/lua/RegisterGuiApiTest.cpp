// "oxel.gui" as scripts must find it: every class, constructor, method, property, constant and
// function of the GUI unit, and nothing else (the network clients have their own rows).
#include "framework/lua/RegisterFramework.h"

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Flash.h"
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
#include "framework/gui/FlashWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/ListWidget.h"
#include "framework/gui/LuaWidget.h"
#include "framework/gui/ProgressBarWidget.h"
#include "framework/gui/RadioButtonGroupWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/SliderWidget.h"
#include "framework/gui/TabWidget.h"
#include "framework/gui/TableWidget.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/gui/ToolTipHelperWidget.h"
#include "framework/gui/ToolbarWidget.h"
#include "framework/gui/TransformationWidget.h"
#include "framework/gui/TreeWidget.h"
#include "framework/gui/Widget.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Color.h"
#include "framework/misc/Insets.h"
#include "framework/misc/Location.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"
#include "tests/framework/lua/ApiTable.h"

#include <boost/intrusive_ptr.hpp>

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace oxel::lua {
namespace {

using namespace test;   // the table's row makers
using core::CSettingsGroup;
using graphics::CFont;
using graphics::CImage;
using graphics::Color;
using std::string;
using std::wstring;
using namespace gui;
using CNode = CTreeWidget::CNode;
using CBar = CTimeLineWidget::CAnimationBarWidget;
using CSpan = CTimeLineWidget::CAnimationWidget;
using CKey = CTimeLineWidget::CKeyPointWidget;
using IntPoint = misc::Vector<int>;
using FloatPoint = misc::Vector<float>;

// The rows keep pointers into these names.
const char* Name(const std::string& _path)
{
    // The store must not move a string once its pointer is handed out. A deque's push_back leaves
    // references to its existing elements valid, while a vector would move its strings when it
    // grows, and a short string held inside the string object would leave its row with a dangling
    // pointer. Being static, the store outlives the calls that fill it. It is also first built
    // while GuiRows builds its own static list, so at exit it is destroyed after that list.
    static std::deque<std::string> names;
    // Equal paths are not merged: a path asked for twice is stored twice and gives two different
    // pointers. Compare the text of two names, not their addresses.
    names.push_back(_path);
    // The pointer comes from the stored copy, not from the argument. Callers often pass a
    // temporary such as pointer + ".get", which is gone at the end of the statement, so returning
    // a pointer into _path would leave the row with freed text.
    return names.back().c_str();
}

// Appends the rows of the smart pointer class that belongs to _class. T supplies the C++ argument
// types and _class the Lua path, and nothing here checks that the two belong together, so a call
// has to name the same class twice. For CWidget and "oxel.gui.CWidget" it yields the class
// "oxel.gui.CWidgetPtrT" with a constructor, a get and a swap.
template <class T>
void AddPointer(std::vector<ApiRow>& _rows, const std::string& _class)
{
    // The suffix goes on the end of the whole path, so the pointer class sits beside its class and
    // not inside it. A nested class works the same way: "oxel.gui.CTimeLineWidget.CKeyPointWidget"
    // gives "oxel.gui.CTimeLineWidget.CKeyPointWidgetPtrT".
    const std::string pointer = _class + "PtrT";
    // The pointed-to class is given as the base of the pointer class. The first test reads this to
    // excuse constants copied down the chain: for "oxel.gui.CWidgetPtrT" it looks in CWidget, then
    // in CBaseWidget, then in "oxel.misc.CRefCountedObj".
    _rows.push_back(Class(Name(pointer), Name(_class)));
    // The constructor takes a raw pointer to the object. It is the one constructor row of a
    // pointer class, so an empty or a copying constructor on the Lua side would have no row to
    // match.
    _rows.push_back(Ctor<T*>(Name(pointer)));
    // The result is the literal text "T*" for each pointer class, not the name of the real class.
    // Arguments are written as C++ types and results as plain text, so putting a concrete name
    // here would change what the row expects.
    _rows.push_back(Method<>(Name(pointer + ".get"), Const, "T*"));
    // The argument is the smart pointer itself by non-const reference, since a swap writes to both
    // sides. A const reference or a raw T* here would describe another overload.
    _rows.push_back(Method<boost::intrusive_ptr<T>&>(Name(pointer + ".swap"), NonConst, "void"));
}

// The standard sequence binding of the tree's selected nodes with its four iterator classes.
void AddSelectedNodes(std::vector<ApiRow>& _rows)
{
    using Nodes = CTreeWidget::SelectedNodesT;
    using It = tether::impl::STLIteratorHolder<Nodes, false, false>;
    using CIt = tether::impl::STLIteratorHolder<Nodes, true, false>;
    using RIt = tether::impl::STLIteratorHolder<Nodes, false, true>;
    using CRIt = tether::impl::STLIteratorHolder<Nodes, true, true>;
    // This is the path of the container class, and the members and the four iterator classes below
    // are built from it. The class row and its four constructor rows pass it to Name separately,
    // so each of them points at its own stored copy.
    const std::string c = "oxel.gui.CTreeWidget.SelectedNodesT";
    // Joins the container's path and a member name with a dot and stores the result, so
    // at("begin") becomes "oxel.gui.CTreeWidget.SelectedNodesT.begin". The name may itself contain
    // a dot: at("iterator.inc") reaches a member of the nested iterator class.
    auto at = [&](const std::string& _name) { return Name(c + "." + _name); };
    // Rows with the same path are overloads, told apart by constness and argument types, so each
    // form needs its own row. A position in erase and insert is always the plain iterator It,
    // while the ranges of insert and assign come in four forms, one for each iterator class. The
    // name "_end" is needed because end is a reserved word in Lua and could not be written after a
    // dot. Where a single element is passed or returned, it is a CNode pointer.
    const ApiRow rows[] = {
        Class(Name(c)),
        Ctor<>(Name(c)),
        Ctor<const Nodes&>(Name(c)),
        Ctor<unsigned>(Name(c)),
        Ctor<unsigned, CNode*>(Name(c)),
        Method<>(at("begin"), NonConst, "iterator"),
        Method<>(at("begin"), Const, "const_iterator"),
        Method<>(at("_end"), NonConst, "iterator"),
        Method<>(at("_end"), Const, "const_iterator"),
        Method<>(at("rbegin"), NonConst, "reverse_iterator"),
        Method<>(at("rbegin"), Const, "const_reverse_iterator"),
        Method<>(at("rend"), NonConst, "reverse_iterator"),
        Method<>(at("rend"), Const, "const_reverse_iterator"),
        Method<>(at("clear"), NonConst, "void"),
        Method<>(at("empty"), Const, "bool"),
        Method<const It&>(at("erase"), NonConst, "iterator"),
        Method<const It&, const It&>(at("erase"), NonConst, "iterator"),
        Method<const It&, CNode*>(at("insert"), NonConst, "iterator"),
        Method<const It&, unsigned, CNode*>(at("insert"), NonConst, "void"),
        Method<const It&, const It&, const It&>(at("insert"), NonConst, "void"),
        Method<const It&, const CIt&, const CIt&>(at("insert"), NonConst, "void"),
        Method<const It&, const RIt&, const RIt&>(at("insert"), NonConst, "void"),
        Method<const It&, const CRIt&, const CRIt&>(at("insert"), NonConst, "void"),
        Method<>(at("size"), Const, "unsigned"),
        Method<Nodes&>(at("swap"), NonConst, "void"),
        Method<unsigned, CNode*>(at("assign"), NonConst, "void"),
        Method<const It&, const It&>(at("assign"), NonConst, "void"),
        Method<const CIt&, const CIt&>(at("assign"), NonConst, "void"),
        Method<const RIt&, const RIt&>(at("assign"), NonConst, "void"),
        Method<const CRIt&, const CRIt&>(at("assign"), NonConst, "void"),
        Method<unsigned>(at("at"), NonConst, "CNode*"),
        Method<unsigned>(at("at"), Const, "CNode*"),
        Method<>(at("back"), NonConst, "CNode*"),
        Method<>(at("back"), Const, "CNode*"),
        Method<>(at("front"), NonConst, "CNode*"),
        Method<>(at("front"), Const, "CNode*"),
        Method<>(at("max_size"), Const, "unsigned"),
        Method<>(at("pop_back"), NonConst, "void"),
        Method<CNode*>(at("push_back"), NonConst, "void"),
        Method<unsigned, CNode*>(at("resize"), NonConst, "void"),
    };
    // The array is local and its rows are copied into the list. The copies remain usable after the
    // function returns because their paths point into the store behind Name and the result texts
    // are string literals.
    _rows.insert(_rows.end(), std::begin(rows), std::end(rows));
    // Adds one iterator class under the name _kind. The C++ type has to travel in the second
    // parameter, as a generic lambda deduces its types from its arguments. The tag is an empty
    // std::common_type object whose nested type is the iterator, so no iterator has to be
    // constructed merely to name its type.
    auto iterator = [&](const std::string& _kind, auto _tag) {
        using H = typename decltype(_tag)::type;
        // The path has the container in front, so "iterator" becomes
        // "oxel.gui.CTreeWidget.SelectedNodesT.iterator". The row names no base, so the constant
        // lookup of the first test finds nothing to walk for this class.
        _rows.push_back(Class(at(_kind)));
        _rows.push_back(Property(at(_kind + ".value")));
        _rows.push_back(Method<>(at(_kind + ".inc"), NonConst, "void"));
        _rows.push_back(Method<>(at(_kind + ".dec"), NonConst, "void"));
        // Comparisons take two iterators of the same kind H, so comparing an iterator with a
        // const_iterator has no row. Three operators are enough for Lua: it evaluates a ~= b
        // through __eq, a > b through __lt and a >= b through __le, with the operands swapped for
        // the last two.
        _rows.push_back(Operator<const H&, const H&>(at(_kind + ".__eq"), "bool"));
        _rows.push_back(Operator<const H&, const H&>(at(_kind + ".__lt"), "bool"));
        _rows.push_back(Operator<const H&, const H&>(at(_kind + ".__le"), "bool"));
        // Moving by a distance takes an int on the right-hand side. The result text is "iterator"
        // for each of the four kinds, also for "const_reverse_iterator", because it is a fixed
        // literal that does not follow _kind.
        _rows.push_back(Operator<const H&, int>(at(_kind + ".__add"), "iterator"));
        _rows.push_back(Operator<const H&, int>(at(_kind + ".__sub"), "iterator"));
    };
    // Name and type must be paired correctly in these four calls, since the lambda cannot notice a
    // mix-up. In the aliases above, the first flag of the holder is true for the two const kinds
    // and the second flag for the two reverse kinds, so CRIt with both flags set goes with
    // "const_reverse_iterator".
    iterator("iterator", std::common_type<It>());
    iterator("const_iterator", std::common_type<CIt>());
    iterator("reverse_iterator", std::common_type<RIt>());
    iterator("const_reverse_iterator", std::common_type<CRIt>());
}

// The classes of a list's iterators: a writable one and a read-only one.
void AddIterators(std::vector<ApiRow>& _rows, const std::string& _owner, const std::string& _name)
{
    // Two classes come out of one call. With the owner "oxel.gui.CBaseWidget" and the name
    // "WidgetIteratorT" they are "oxel.gui.CBaseWidget.WidgetIteratorT" and
    // "oxel.gui.CBaseWidget.ConstWidgetIteratorT", the same names that the two GetWidgets rows
    // give as their results.
    const std::string writable = _owner + "." + _name;
    // The word Const goes in front of the iterator's own name, after the dot, and not in front of
    // the owner. Callers therefore pass the writable name and must not add the prefix themselves.
    const std::string read_only = _owner + ".Const" + _name;
    _rows.push_back(Class(Name(writable)));
    // The writable iterator has two Get rows, one const giving "const T&" and one non-const giving
    // "T&". As in the pointer rows, T stays a literal letter in the text, whatever the list holds.
    _rows.push_back(Method<>(Name(writable + ".Get"), Const, "const T&"));
    _rows.push_back(Method<>(Name(writable + ".Get"), NonConst, "T&"));
    _rows.push_back(Method<>(Name(writable + ".Next"), NonConst, "void"));
    _rows.push_back(Method<>(Name(writable + ".IsEnd"), Const, "bool"));
    _rows.push_back(Class(Name(read_only)));
    // The read-only iterator has just the const Get. Next is still non-const, because stepping
    // changes the iterator itself even when the elements cannot be changed.
    _rows.push_back(Method<>(Name(read_only + ".Get"), Const, "const T&"));
    _rows.push_back(Method<>(Name(read_only + ".Next"), NonConst, "void"));
    _rows.push_back(Method<>(Name(read_only + ".IsEnd"), Const, "bool"));
}

// The base classes, the effects, the cursor and the value types.
void AddCoreRows(std::vector<ApiRow>& _rows)
{
    // Paths written as literals can go straight into a row, since literals last for the whole run
    // and need no stored copy. Constants list their exact values, and two styles occur: FlagHidden
    // to FlagDrawFloatRect are single bits that can be combined, so hidden plus clipped drawing is
    // 1 + 4 = 5, while LeftButton, RightButton and MiddleButton simply count 0, 1, 2. The four
    // GetWidget rows are the forms with and without the bool, each const and non-const. A new
    // binding in these classes needs a row, or it turns up as extra.
    const ApiRow rows[] = {
        Function<>("oxel.gui.GetLog", "CSubSystemLogClient&"),
        Constant("oxel.gui.JustifyLeft", -1),
        Constant("oxel.gui.JustifyCenterH", 0),
        Constant("oxel.gui.JustifyRight", 1),
        Constant("oxel.gui.JustifyTop", -1),
        Constant("oxel.gui.JustifyCenterV", 0),
        Constant("oxel.gui.JustifyBottom", 1),
        Class("oxel.gui.FloatInsets"),
        Ctor<>("oxel.gui.FloatInsets"),
        Ctor<float, float, float, float>("oxel.gui.FloatInsets"),
        Property("oxel.gui.FloatInsets.Left"),
        Property("oxel.gui.FloatInsets.Right"),
        Property("oxel.gui.FloatInsets.Top"),
        Property("oxel.gui.FloatInsets.Bottom"),
        Class("oxel.gui.IntInsets"),
        Ctor<>("oxel.gui.IntInsets"),
        Ctor<int, int, int, int>("oxel.gui.IntInsets"),
        Property("oxel.gui.IntInsets.Left"),
        Property("oxel.gui.IntInsets.Right"),
        Property("oxel.gui.IntInsets.Top"),
        Property("oxel.gui.IntInsets.Bottom"),
        Class("oxel.gui.Time"),
        Ctor<>("oxel.gui.Time"),
        Property("oxel.gui.Time.wYear"),
        Property("oxel.gui.Time.wMonth"),
        Property("oxel.gui.Time.wDayOfWeek"),
        Property("oxel.gui.Time.wDay"),
        Property("oxel.gui.Time.wHour"),
        Property("oxel.gui.Time.wMinute"),
        Property("oxel.gui.Time.wSecond"),
        Property("oxel.gui.Time.wMilliseconds"),

        Class("oxel.gui.CCursor"),
        Constant("oxel.gui.CCursor.CursorPointer", 0),
        Constant("oxel.gui.CCursor.CursorHand", 1),
        Constant("oxel.gui.CCursor.CursorText", 2),
        Constant("oxel.gui.CCursor.CursorHourglass", 3),
        Constant("oxel.gui.CCursor.CursorCustom", 4),
        Constant("oxel.gui.CCursor.CursorNone", 5),
        Method<int>("oxel.gui.CCursor.SetCursor", NonConst, "void"),
        Method<const graphics::CAnimatedTexture*>("oxel.gui.CCursor.SetCustomCursor", NonConst, "void"),
        Method<>("oxel.gui.CCursor.GetCursor", NonConst, "int"),
        Method<>("oxel.gui.CCursor.IsCustomCursorsEnabled", Const, "bool"),
        Method<bool>("oxel.gui.CCursor.EnableCustomCursors", NonConst, "void"),
        Method<>("oxel.gui.CCursor.GetPosition", Const, "IntVector"),
        Function<>("oxel.gui.g_Cursor.Instance", "CCursor&"),

        Class("oxel.gui.CEffect"),
        Ctor<>("oxel.gui.CEffect"),
        Method<CBaseWidget&>("oxel.gui.CEffect.InitWidget", NonConst, "void"),
        Method<CBaseWidget&>("oxel.gui.CEffect.UpdateWidget", NonConst, "void"),
        Method<bool>("oxel.gui.CEffect.SetDead", NonConst, "void"),
        Method<>("oxel.gui.CEffect.IsDead", Const, "bool"),
        Class("oxel.gui.CPositionChangeEffect", "oxel.gui.CEffect"),
        Ctor<const FloatPoint&, float, float, core::CTimer*>("oxel.gui.CPositionChangeEffect"),
        Method<CBaseWidget&>("oxel.gui.CPositionChangeEffect.InitWidget", NonConst, "void"),
        Method<CBaseWidget&>("oxel.gui.CPositionChangeEffect.UpdateWidget", NonConst, "void"),
        Class("oxel.gui.CColorChangeEffect", "oxel.gui.CEffect"),
        Ctor<const Color&, float, float, core::CTimer*>("oxel.gui.CColorChangeEffect"),
        Method<CBaseWidget&>("oxel.gui.CColorChangeEffect.InitWidget", NonConst, "void"),
        Method<CBaseWidget&>("oxel.gui.CColorChangeEffect.UpdateWidget", NonConst, "void"),

        Class("oxel.gui.CBaseWidget", "oxel.misc.CRefCountedObj"),
        Constant("oxel.gui.CBaseWidget.FlagHidden", 1),
        Constant("oxel.gui.CBaseWidget.FlagDisabled", 2),
        Constant("oxel.gui.CBaseWidget.FlagClipDraw", 4),
        Constant("oxel.gui.CBaseWidget.FlagDead", 8),
        Constant("oxel.gui.CBaseWidget.FlagDrawFloatRect", 16),
        Constant("oxel.gui.CBaseWidget.LeftButton", 0),
        Constant("oxel.gui.CBaseWidget.RightButton", 1),
        Constant("oxel.gui.CBaseWidget.MiddleButton", 2),
        Constant("oxel.gui.CBaseWidget.ShiftPressed", 1),
        Constant("oxel.gui.CBaseWidget.ControlPressed", 2),
        Constant("oxel.gui.CBaseWidget.AltPressed", 4),
        Method<>("oxel.gui.CBaseWidget.UpdateLayout", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.UpdateLayoutOffsets", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.Update", NonConst, "void"),
        Method<graphics::CRenderer*>("oxel.gui.CBaseWidget.Draw", Const, "void"),
        Method<float, float>("oxel.gui.CBaseWidget.SetOffset", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.GetOffset", Const, "const FloatVector&"),
        Method<float, float>("oxel.gui.CBaseWidget.SetSize", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.GetSize", Const, "const FloatVector&"),
        Method<>("oxel.gui.CBaseWidget.GetPreferredSize", Const, "FloatVector"),
        Method<const Insets<float>&>("oxel.gui.CBaseWidget.SetInsets", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.GetInsets", Const, "const FloatInsets&"),
        Method<const misc::Matrix<float>&>("oxel.gui.CBaseWidget.SetRotation", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.GetRotation", Const, "const FloatMatrix&"),
        Method<>("oxel.gui.CBaseWidget.GetPoly", Const, "Poly4"),
        Method<const Color&>("oxel.gui.CBaseWidget.SetColor", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.GetColor", Const, "const Color&"),
        Method<CWidget*>("oxel.gui.CBaseWidget.SetChildFocused", NonConst, "void"),
        Method<const boost::intrusive_ptr<CWidget>&>("oxel.gui.CBaseWidget.AddWidget", NonConst, "void"),
        Method<CWidget*>("oxel.gui.CBaseWidget.RemoveWidget", NonConst, "bool"),
        Method<boost::intrusive_ptr<CWidget>>("oxel.gui.CBaseWidget.RemoveWidget", NonConst, "bool"),
        Method<>("oxel.gui.CBaseWidget.RemoveAllWidgets", NonConst, "void"),
        Method<const wstring&, bool>("oxel.gui.CBaseWidget.GetWidget", NonConst, "CWidgetPtrT"),
        Method<const wstring&, bool>("oxel.gui.CBaseWidget.GetWidget", Const, "CWidgetPtrT"),
        Method<const wstring&>("oxel.gui.CBaseWidget.GetWidget", NonConst, "CWidgetPtrT"),
        Method<const wstring&>("oxel.gui.CBaseWidget.GetWidget", Const, "CWidgetPtrT"),
        Method<>("oxel.gui.CBaseWidget.GetWidgets", NonConst, "WidgetIteratorT"),
        Method<>("oxel.gui.CBaseWidget.GetWidgets", Const, "ConstWidgetIteratorT"),
        Method<CWidget&, const CWidget&>("oxel.gui.CBaseWidget.LayChildWidgetInFront", NonConst, "void"),
        Method<const boost::intrusive_ptr<CEffect>&>("oxel.gui.CBaseWidget.AddEffect", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.RemoveAllEffects", NonConst, "void"),
        Method<>("oxel.gui.CBaseWidget.GetId", Const, "const wstring&"),
        Method<>("oxel.gui.CBaseWidget.GetFlags", Const, "int"),
        Method<int>("oxel.gui.CBaseWidget.AddFlags", NonConst, "void"),
        Method<int>("oxel.gui.CBaseWidget.RemFlags", NonConst, "void"),
        Method<int>("oxel.gui.CBaseWidget.SetFlags", NonConst, "void"),
        Method<const IntPoint&>("oxel.gui.CBaseWidget.AdaptPos", Const, "IntVector"),
        Method<const wstring&, CWidget*>("oxel.gui.CBaseWidget.OnChildAction", NonConst, "void"),
        Method<const CSettingsGroup&, const CSettingsGroup&>("oxel.gui.CBaseWidget.Load", NonConst, "void"),
        Method<const IntPoint&, CBaseWidget::MouseButtons, int, bool>("oxel.gui.CBaseWidget.OnMouseDown", NonConst,
                                                                      "bool"),
        Method<const IntPoint&, CBaseWidget::MouseButtons, int, bool>("oxel.gui.CBaseWidget.OnMouseUp", NonConst,
                                                                      "bool"),
        Method<const wstring&>("oxel.gui.CBaseWidget.AddToolTip", NonConst, "void"),

        Class("oxel.gui.CWidget", "oxel.gui.CBaseWidget"),
        Ctor<const wstring&, unsigned, int>("oxel.gui.CWidget"),
        Constant("oxel.gui.CWidget.BroadcastOnChar", 1),
        Constant("oxel.gui.CWidget.BroadcastOnKeyDown", 2),
        Constant("oxel.gui.CWidget.BroadcastOnKeyUp", 4),
        Constant("oxel.gui.CWidget.BroadcastOnMouseMove", 8),
        Constant("oxel.gui.CWidget.BroadcastOnMouseDrag", 16),
        Constant("oxel.gui.CWidget.BroadcastOnMouseDown", 32),
        Constant("oxel.gui.CWidget.BroadcastOnMouseUp", 64),
        Constant("oxel.gui.CWidget.BroadcastOnDoubleClick", 128),
        Constant("oxel.gui.CWidget.BroadcastOnMouseWheel", 256),
        Constant("oxel.gui.CWidget.AnchorLeft", 1),
        Constant("oxel.gui.CWidget.AnchorRight", 2),
        Constant("oxel.gui.CWidget.AnchorTop", 4),
        Constant("oxel.gui.CWidget.AnchorBottom", 8),
        Constant("oxel.gui.CWidget.LayerTop", 0),
        Constant("oxel.gui.CWidget.LayerAlwaysOnTop", -1),
        Method<int>("oxel.gui.CWidget.SetAnchors", NonConst, "void"),
        Method<>("oxel.gui.CWidget.GetAnchors", Const, "int"),
        Method<>("oxel.gui.CWidget.GetBroadcastMask", Const, "int"),
        Method<>("oxel.gui.CWidget.GetChildrenBroadcastMask", Const, "int"),
        Method<>("oxel.gui.CWidget.GetLayer", Const, "unsigned"),
        Method<>("oxel.gui.CWidget.IsFocused", Const, "bool"),
        Method<const CWidget&>("oxel.gui.CWidget.LayInFront", NonConst, "void"),
        Method<unsigned>("oxel.gui.CWidget.SetLayer", NonConst, "void"),
        Method<bool>("oxel.gui.CWidget.GetAbsPos", Const, "FloatVector"),
        Method<>("oxel.gui.CWidget.GetParentWidget", NonConst, "CBaseWidget*"),
        Method<>("oxel.gui.CWidget.GetParentWidget", Const, "const CBaseWidget*"),

        Class("oxel.gui.CBaseWindow", "oxel.gui.CBaseWidget"),
        Ctor<const wstring&>("oxel.gui.CBaseWindow"),
        Method<boost::intrusive_ptr<CBaseWindow>>("oxel.gui.CBaseWindow.DoModal", NonConst, "int"),
        Method<int>("oxel.gui.CBaseWindow.EndModal", NonConst, "void"),
        Method<boost::intrusive_ptr<CBaseWindow>>("oxel.gui.CBaseWindow.AddChildWindow", NonConst, "void"),
        Method<>("oxel.gui.CBaseWindow.RemoveChildWindow", NonConst, "bool"),
        Method<bool>("oxel.gui.CBaseWindow.GetAbsPos", Const, "FloatVector"),
        Method<>("oxel.gui.CBaseWindow.GetParentWindow", Const, "CBaseWindow*"),
        Method<>("oxel.gui.CBaseWindow.GetChildWindow", Const, "CBaseWindowPtrT"),
        Method<>("oxel.gui.CBaseWindow.GetChildWindow", NonConst, "CBaseWindowPtrT"),
        Method<const IntPoint&, int, bool>("oxel.gui.CBaseWindow.OnMouseMove", NonConst, "bool"),

        Class("oxel.gui.CWindow", "oxel.gui.CBaseWindow"),
        Ctor<>("oxel.gui.CWindow"),
        Ctor<const CImage&, const wstring&>("oxel.gui.CWindow"),
        Method<bool>("oxel.gui.CWindow.SetCanDrag", NonConst, "void"),
        Method<>("oxel.gui.CWindow.IsCanDrag", Const, "bool"),
        Method<>("oxel.gui.CWindow.HideToolTip", NonConst, "void"),
        Method<wchar_t, int, int, bool>("oxel.gui.CWindow.SuperOnChar", NonConst, "bool"),
        Method<int, int, int, bool>("oxel.gui.CWindow.SuperOnKeyDown", NonConst, "bool"),
        Method<int, int, int, bool>("oxel.gui.CWindow.SuperOnKeyUp", NonConst, "bool"),
        Method<const IntPoint&, int, bool>("oxel.gui.CWindow.SuperOnMouseMove", NonConst, "bool"),
        Method<const IntPoint&, CBaseWidget::MouseButtons, int, bool>("oxel.gui.CWindow.SuperOnMouseUp", NonConst,
                                                                      "bool"),
        Method<const IntPoint&, CBaseWidget::MouseButtons, int, bool>("oxel.gui.CWindow.SuperOnMouseDown", NonConst,
                                                                      "bool"),
        Method<const IntPoint&, int, bool>("oxel.gui.CWindow.SuperOnDoubleClick", NonConst, "bool"),
        Method<const IntPoint&, int, int, bool>("oxel.gui.CWindow.SuperOnMouseWheel", NonConst, "bool"),
        Method<const wstring&, CWidget*>("oxel.gui.CWindow.SuperOnChildAction", NonConst, "void"),
    };
    // The literal rows go in first and the generated ones follow. The array disappears with the
    // function, but the list holds its own copies of the rows.
    _rows.insert(_rows.end(), std::begin(rows), std::end(rows));
    // The seven calls cover the effects, the widget bases and the windows. The cursor, the insets
    // and the time type have class rows above but no pointer class, so they get no call here.
    AddPointer<CEffect>(_rows, "oxel.gui.CEffect");
    AddPointer<CPositionChangeEffect>(_rows, "oxel.gui.CPositionChangeEffect");
    AddPointer<CColorChangeEffect>(_rows, "oxel.gui.CColorChangeEffect");
    AddPointer<CBaseWidget>(_rows, "oxel.gui.CBaseWidget");
    AddPointer<CWidget>(_rows, "oxel.gui.CWidget");
    AddPointer<CBaseWindow>(_rows, "oxel.gui.CBaseWindow");
    AddPointer<CWindow>(_rows, "oxel.gui.CWindow");
    // The owner is CBaseWidget because that is where GetWidgets is listed. The derived widgets
    // have no iterator rows of their own for their children.
    AddIterators(_rows, "oxel.gui.CBaseWidget", "WidgetIteratorT");
}

// The simple widgets.
void AddWidgetRows(std::vector<ApiRow>& _rows)
{
    // The classes in this group all name CWidget as their base, so constants such as AnchorLeft
    // are not repeated for them; the first test accepts the copies as inherited. Many constructors
    // end in the same three arguments as CWidget's own, a wstring, an unsigned and an int.
    // CToolbarWidget has a class row and nothing else, so it offers no constructor or member of
    // its own. Where a state is needed as a number, GetButtonStateInt gives an int, while
    // GetButtonState is listed with the result "States".
    const ApiRow rows[] = {
        Class("oxel.gui.CImageWidget", "oxel.gui.CWidget"),
        Ctor<const wstring&, const wstring&, unsigned, int>("oxel.gui.CImageWidget"),
        Ctor<const CImage&, const wstring&, unsigned, int>("oxel.gui.CImageWidget"),
        Method<const wstring&>("oxel.gui.CImageWidget.SetImage", NonConst, "void"),
        Method<const CImage&>("oxel.gui.CImageWidget.SetImage", NonConst, "void"),
        Method<>("oxel.gui.CImageWidget.GetImage", Const, "const CImage&"),
        Method<>("oxel.gui.CImageWidget.GetImage", NonConst, "CImage&"),

        Class("oxel.gui.CLabelWidget", "oxel.gui.CWidget"),
        Ctor<>("oxel.gui.CLabelWidget"),
        Ctor<const CFont*, const wstring&, const wstring&, unsigned, int>("oxel.gui.CLabelWidget"),
        Method<bool>("oxel.gui.CLabelWidget.ResizeToFitText", NonConst, "void"),
        Method<const wstring&>("oxel.gui.CLabelWidget.SetText", NonConst, "void"),
        Method<>("oxel.gui.CLabelWidget.GetText", Const, "wstring"),
        Method<CLabelWidget::JustificationH, CLabelWidget::JustificationV>("oxel.gui.CLabelWidget.SetJustifications",
                                                                          NonConst, "void"),
        Method<float>("oxel.gui.CLabelWidget.SetFontScale", NonConst, "void"),
        Method<bool>("oxel.gui.CLabelWidget.SetWordBreak", NonConst, "void"),

        Class("oxel.gui.CClipWidget", "oxel.gui.CWidget"),
        Ctor<const wstring&, unsigned, int>("oxel.gui.CClipWidget"),
        Method<>("oxel.gui.CClipWidget.GetClip", NonConst, "CClip&"),

        Class("oxel.gui.CButtonWidget", "oxel.gui.CWidget"),
        Ctor<const CImage&, boost::intrusive_ptr<CLabelWidget>&, const wstring&, unsigned, int>(
            "oxel.gui.CButtonWidget"),
        Constant("oxel.gui.CButtonWidget.StateNormal", 0),
        Constant("oxel.gui.CButtonWidget.StateOver", 1),
        Constant("oxel.gui.CButtonWidget.StatePressed", 2),
        Constant("oxel.gui.CButtonWidget.StateDisabled", 3),
        Method<const wstring&>("oxel.gui.CButtonWidget.SetText", NonConst, "void"),
        Method<>("oxel.gui.CButtonWidget.GetText", Const, "wstring"),
        Method<CButtonWidget::States, const Color&>("oxel.gui.CButtonWidget.SetLabelColor", NonConst, "void"),
        Method<>("oxel.gui.CButtonWidget.GetButtonState", Const, "States"),
        Method<>("oxel.gui.CButtonWidget.GetButtonStateInt", NonConst, "int"),
        Method<bool>("oxel.gui.CButtonWidget.DisableButton", NonConst, "void"),
        Method<>("oxel.gui.CButtonWidget.OnButtonPressed", NonConst, "void"),
        Method<const IntPoint&, int, bool>("oxel.gui.CButtonWidget.OnMouseMove", NonConst, "bool"),

        Class("oxel.gui.CCheckboxWidget", "oxel.gui.CWidget"),
        Ctor<const CImage&, const CImage&, const CFont*, const wstring&, const wstring&, unsigned, int>(
            "oxel.gui.CCheckboxWidget"),
        Method<bool, bool>("oxel.gui.CCheckboxWidget.Check", NonConst, "void"),
        Method<>("oxel.gui.CCheckboxWidget.IsChecked", Const, "bool"),
        Method<>("oxel.gui.CCheckboxWidget.SetUnspecifiedState", NonConst, "void"),
        Method<>("oxel.gui.CCheckboxWidget.OnCheckChanged", NonConst, "void"),

        Class("oxel.gui.CToolTipHelperWidget", "oxel.gui.CWidget"),
        Ctor<>("oxel.gui.CToolTipHelperWidget"),
        Method<>("oxel.gui.CToolTipHelperWidget.StopShowToolTip", NonConst, "void"),

        Class("oxel.gui.CScrollWidget", "oxel.gui.CWidget"),
        Ctor<const CImage&, const CImage&, const CImage&, const CImage&, bool, const wstring&, unsigned, int>(
            "oxel.gui.CScrollWidget"),
        Method<float>("oxel.gui.CScrollWidget.SetValue", NonConst, "void"),
        Method<>("oxel.gui.CScrollWidget.GetValue", Const, "float"),
        Method<float>("oxel.gui.CScrollWidget.SetMaxValue", NonConst, "void"),
        Method<>("oxel.gui.CScrollWidget.GetMaxValue", Const, "float"),
        Method<float>("oxel.gui.CScrollWidget.SetPageSize", NonConst, "void"),
        Method<>("oxel.gui.CScrollWidget.GetPageSize", Const, "float"),
        Method<>("oxel.gui.CScrollWidget.OnValueChanged", NonConst, "void"),
        Method<float>("oxel.gui.CScrollWidget.SetButtonValue", NonConst, "void"),

        Class("oxel.gui.CSliderWidget", "oxel.gui.CWidget"),
        Ctor<const CImage&, const CImage&, const wstring&, unsigned, int>("oxel.gui.CSliderWidget"),
        Method<float, bool>("oxel.gui.CSliderWidget.SetValue", NonConst, "void"),
        Method<>("oxel.gui.CSliderWidget.GetValue", Const, "float"),
        Method<>("oxel.gui.CSliderWidget.OnValueChanged", NonConst, "void"),

        Class("oxel.gui.CFlashWidget", "oxel.gui.CWidget"),
        Ctor<const wstring&, unsigned, unsigned, const wstring&, const wstring&, unsigned, int>(
            "oxel.gui.CFlashWidget"),
        Method<const wstring&, unsigned, unsigned, const wstring&>("oxel.gui.CFlashWidget.LoadMovie", NonConst, "void"),
        Method<>("oxel.gui.CFlashWidget.GetFlash", Const, "const CFlash&"),
        Method<>("oxel.gui.CFlashWidget.GetFlash", NonConst, "CFlash&"),

        Class("oxel.gui.CRadioButtonGroupWidget", "oxel.gui.CWidget"),
        Ctor<const wstring&, const wstring&, const CFont*, const wstring&, unsigned, int>(
            "oxel.gui.CRadioButtonGroupWidget"),
        Method<>("oxel.gui.CRadioButtonGroupWidget.GetChecked", Const, "int"),
        Method<int>("oxel.gui.CRadioButtonGroupWidget.Check", NonConst, "void"),
        Method<>("oxel.gui.CRadioButtonGroupWidget.OnChangeChecked", NonConst, "void"),

        Class("oxel.gui.CProgressBarWidget", "oxel.gui.CWidget"),
        Ctor<>("oxel.gui.CProgressBarWidget"),
        Ctor<const wstring&, unsigned, int>("oxel.gui.CProgressBarWidget"),
        Method<const CImage&, const CImage&>("oxel.gui.CProgressBarWidget.SetImages", NonConst, "void"),
        Method<float>("oxel.gui.CProgressBarWidget.SetValue", NonConst, "void"),

        Class("oxel.gui.CToolbarWidget", "oxel.gui.CWidget"),

        Class("oxel.gui.CLuaWidget", "oxel.gui.CWidget"),
        Ctor<const wstring&, unsigned, int>("oxel.gui.CLuaWidget"),
        Method<const wstring&>("oxel.gui.CLuaWidget.SetLua", NonConst, "void"),
        Method<const string&>("oxel.gui.CLuaWidget.SetOverloadTable", NonConst, "void"),
        Method<>("oxel.gui.CLuaWidget.GetOverloadTable", Const, "const char*"),
    };
    // As in the core rows, the copies go into the shared list before the pointer rows that are
    // generated from the same class names.
    _rows.insert(_rows.end(), std::begin(rows), std::end(rows));
    // Ten of the thirteen widgets above get a pointer class. CFlashWidget, CToolbarWidget and
    // CLuaWidget have none, so a call for one of them would expect a class that the list does not
    // otherwise mention. Add a call here together with the binding of its pointer class.
    AddPointer<CImageWidget>(_rows, "oxel.gui.CImageWidget");
    AddPointer<CLabelWidget>(_rows, "oxel.gui.CLabelWidget");
    AddPointer<CClipWidget>(_rows, "oxel.gui.CClipWidget");
    AddPointer<CButtonWidget>(_rows, "oxel.gui.CButtonWidget");
    AddPointer<CCheckboxWidget>(_rows, "oxel.gui.CCheckboxWidget");
    AddPointer<CToolTipHelperWidget>(_rows, "oxel.gui.CToolTipHelperWidget");
    AddPointer<CScrollWidget>(_rows, "oxel.gui.CScrollWidget");
    AddPointer<CSliderWidget>(_rows, "oxel.gui.CSliderWidget");
    AddPointer<CRadioButtonGroupWidget>(_rows, "oxel.gui.CRadioButtonGroupWidget");
    AddPointer<CProgressBarWidget>(_rows, "oxel.gui.CProgressBarWidget");
}

// The containers, editors and tools.
void AddContainerRows(std::vector<ApiRow>& _rows)
{
    // The combo box and the list offer the same nine line methods, so this lambda writes the rows
    // once and takes the class path as its argument. A change here alters what is expected of both
    // classes; a method that just one of them has belongs in the array below.
    auto lines = [&](const std::string& _class) {
        // This helper puts the owner's path before the method name, so for the list at("AddLine")
        // gives "oxel.gui.CListWidget.AddLine". Name keeps the joined text, which would otherwise
        // vanish with the temporary.
        auto at = [&](const char* _name) { return Name(_class + "." + _name); };
        // Signs matter in these rows. Reading, setting and removing a line use an unsigned index,
        // and FindLine returns one, while SelectLine takes an int and GetSelectedLine returns an
        // int. Changing int to unsigned in one of them would describe a different signature.
        const ApiRow rows[] = {
            Method<>(at("ClearLines"), NonConst, "void"),
            Method<>(at("EnumLines"), Const, "unsigned"),
            Method<const wstring&>(at("AddLine"), NonConst, "void"),
            Method<unsigned>(at("GetLine"), Const, "wstring"),
            Method<const wstring&>(at("FindLine"), Const, "unsigned"),
            Method<unsigned, const wstring&>(at("SetLine"), NonConst, "void"),
            Method<unsigned>(at("RemoveLine"), NonConst, "void"),
            Method<int, bool>(at("SelectLine"), NonConst, "void"),
            Method<>(at("GetSelectedLine"), Const, "int"),
        };
        // The copying happens within each call because the array is rebuilt for each class and
        // lives just as long as the call.
        _rows.insert(_rows.end(), std::begin(rows), std::end(rows));
    };
    // These rows enter the list before the class rows of their two owners, which come with the
    // array below. The first test collects its class bases in a separate pass over the whole list,
    // so that step does not depend on a class standing before its members.
    lines("oxel.gui.CComboBoxWidget");
    lines("oxel.gui.CListWidget");
    // Nested classes such as the tree's CNode and the parts of the time line name no base, so no
    // constant found on them is excused as inherited. CTimeLineWidget and its three nested parts
    // have no constructor rows. Overloads again get a row each: AddNode exists with and without a
    // CNode pointer, and GetPanelContent takes an int or a wstring. The FlagCan constants of the
    // transformation widget are bits, so resizing plus rotating is 1 + 2 = 3, while its drag kinds
    // count from 0 to 4.
    const ApiRow rows[] = {
        Class("oxel.gui.CComboBoxWidget", "oxel.gui.CWidget"),
        Ctor<const wstring&, unsigned, int>("oxel.gui.CComboBoxWidget"),
        Method<bool>("oxel.gui.CComboBoxWidget.ShowList", NonConst, "void"),

        Class("oxel.gui.CEditWidget", "oxel.gui.CWidget"),
        Ctor<const CImage&, const CImage&, const wstring&, const CFont*, const Insets<float>&, const wstring&,
             unsigned, int>("oxel.gui.CEditWidget"),
        Method<CEditWidget::EditColors, const Color&>("oxel.gui.CEditWidget.SetEditColors", NonConst, "void"),
        Method<int, int>("oxel.gui.CEditWidget.SelectText", NonConst, "void"),
        Method<const wstring&>("oxel.gui.CEditWidget.SetText", NonConst, "void"),
        Method<>("oxel.gui.CEditWidget.GetText", Const, "const wstring&"),
        Method<CLabelWidget::JustificationH>("oxel.gui.CEditWidget.SetTextJustification", NonConst, "void"),
        Method<unsigned>("oxel.gui.CEditWidget.SetMaxChars", NonConst, "void"),
        Method<>("oxel.gui.CEditWidget.OnTextChanged", NonConst, "void"),

        Class("oxel.gui.CListWidget", "oxel.gui.CWidget"),
        Ctor<const CImage&, boost::intrusive_ptr<CScrollWidget>&, const CFont*, const wstring&, unsigned, int>(
            "oxel.gui.CListWidget"),
        Constant("oxel.gui.CListWidget.ListColorTextNormal", 0),
        Constant("oxel.gui.CListWidget.ListColorTextSelected", 1),
        Constant("oxel.gui.CListWidget.ListColorTextOver", 2),
        Constant("oxel.gui.CListWidget.ListColorSelection", 3),
        Method<unsigned>("oxel.gui.CListWidget.CalcHeightToFitLines", Const, "float"),
        Method<int>("oxel.gui.CListWidget.SetListHeight", NonConst, "void"),
        Method<>("oxel.gui.CListWidget.GetScrollWidth", Const, "float"),
        Method<CLabelWidget::JustificationH, CLabelWidget::JustificationV>(
            "oxel.gui.CListWidget.SetLineJustifications", NonConst, "void"),
        Method<CListWidget::ListColors, const Color&>("oxel.gui.CListWidget.SetListColors", NonConst, "void"),
        Method<>("oxel.gui.CListWidget.OnLineSelected", NonConst, "void"),

        Class("oxel.gui.CTableWidget", "oxel.gui.CWidget"),
        Ctor<const wstring&, unsigned, int>("oxel.gui.CTableWidget"),
        Method<int, int>("oxel.gui.CTableWidget.GetCell", NonConst, "CWidget*"),
        Method<const CSettingsGroup&, const CSettingsGroup&>("oxel.gui.CTableWidget.LoadRow", NonConst, "void"),
        Method<>("oxel.gui.CTableWidget.FitCells", NonConst, "void"),
        Method<>("oxel.gui.CTableWidget.GetCellsCount", Const, "IntVector"),
        Method<>("oxel.gui.CTableWidget.ClearTable", NonConst, "void"),
        Method<int>("oxel.gui.CTableWidget.SelectRow", NonConst, "void"),
        Method<>("oxel.gui.CTableWidget.GetSelectedRow", Const, "int"),

        Class("oxel.gui.CTabWidget", "oxel.gui.CWidget"),
        Ctor<const wstring&, unsigned, int>("oxel.gui.CTabWidget"),
        Method<>("oxel.gui.CTabWidget.EnumPanels", Const, "unsigned"),
        Method<int>("oxel.gui.CTabWidget.SelectPanel", NonConst, "void"),
        Method<>("oxel.gui.CTabWidget.GetSelectedPanel", Const, "int"),
        Method<int>("oxel.gui.CTabWidget.GetPanelContent", Const, "CWidget*"),
        Method<const wstring&>("oxel.gui.CTabWidget.GetPanelContent", Const, "CWidget*"),

        Class("oxel.gui.CTreeWidget", "oxel.gui.CWidget"),
        Ctor<>("oxel.gui.CTreeWidget"),
        Constant("oxel.gui.CTreeWidget.EventNodeAdded", 0),
        Constant("oxel.gui.CTreeWidget.EventNodeMoved", 1),
        Constant("oxel.gui.CTreeWidget.EventNodeRemoved", 2),
        Constant("oxel.gui.CTreeWidget.EventCheckNodeParent", 3),
        Constant("oxel.gui.CTreeWidget.EventIconClicked", 4),
        Constant("oxel.gui.CTreeWidget.EventTextDoubleClick", 5),
        Constant("oxel.gui.CTreeWidget.EventOnNodeSelection", 6),
        Method<CLua&, const char*>("oxel.gui.CTreeWidget.SetEventHandler", NonConst, "void"),
        Method<const CImage&, const wstring&, CNode*, int, int>("oxel.gui.CTreeWidget.AddNode", NonConst, "CNode*"),
        Method<const CImage&, const wstring&, int, int>("oxel.gui.CTreeWidget.AddNode", NonConst, "CNode*"),
        Method<CNode&, CNode*, CNode*>("oxel.gui.CTreeWidget.MoveNode", NonConst, "bool"),
        Method<CNode&>("oxel.gui.CTreeWidget.RemoveNode", NonConst, "void"),
        Method<>("oxel.gui.CTreeWidget.UpdateNodes", NonConst, "void"),
        Method<>("oxel.gui.CTreeWidget.Clear", NonConst, "void"),
        Method<const CNode&>("oxel.gui.CTreeWidget.ScrollToNode", NonConst, "void"),
        Method<const FloatPoint&, CNode*, misc::Rect<float>&>("oxel.gui.CTreeWidget.FindNodeByPos", Const, "CNode*"),
        Method<int>("oxel.gui.CTreeWidget.FindNodeByUserData", NonConst, "CNode*"),
        Method<>("oxel.gui.CTreeWidget.GetFirstNode", NonConst, "CNode*"),
        Method<>("oxel.gui.CTreeWidget.GetFirstNode", Const, "const CNode*"),
        Method<CTreeWidget::SelectedNodesT&>("oxel.gui.CTreeWidget.GetSelectedNodes", Const, "void"),
        Method<>("oxel.gui.CTreeWidget.ClearSelection", NonConst, "void"),
        Method<bool, float>("oxel.gui.CTreeWidget.SetScrollValue", NonConst, "void"),
        Method<bool>("oxel.gui.CTreeWidget.GetScrollValue", Const, "float"),

        Class("oxel.gui.CTreeWidget.CNode"),
        Constant("oxel.gui.CTreeWidget.CNode.FlagSelected", 1),
        Constant("oxel.gui.CTreeWidget.CNode.FlagExpanded", 2),
        Constant("oxel.gui.CTreeWidget.CNode.FlagGroup", 4),
        Method<>("oxel.gui.CTreeWidget.CNode.GetIcon", Const, "const CImage&"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetIcon", NonConst, "CImage&"),
        Method<const wstring&>("oxel.gui.CTreeWidget.CNode.SetText", NonConst, "void"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetText", Const, "const wstring&"),
        Method<int>("oxel.gui.CTreeWidget.CNode.SetUserData", NonConst, "void"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetUserData", Const, "int"),
        Method<int>("oxel.gui.CTreeWidget.CNode.SetUserType", NonConst, "void"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetUserType", Const, "int"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetParent", NonConst, "CNode*"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetParent", Const, "const CNode*"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetFirstChild", NonConst, "CNode*"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetFirstChild", Const, "const CNode*"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetNextSibling", NonConst, "CNode*"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetNextSibling", Const, "const CNode*"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetPrevSibling", NonConst, "CNode*"),
        Method<>("oxel.gui.CTreeWidget.CNode.GetPrevSibling", Const, "const CNode*"),
        Method<int>("oxel.gui.CTreeWidget.CNode.RaiseFlag", NonConst, "void"),
        Method<int>("oxel.gui.CTreeWidget.CNode.ReadFlag", NonConst, "bool"),
        Method<int>("oxel.gui.CTreeWidget.CNode.ClearFlag", NonConst, "void"),

        Class("oxel.gui.CTransformationWidget", "oxel.gui.CWidget"),
        Ctor<>("oxel.gui.CTransformationWidget"),
        Ctor<wstring>("oxel.gui.CTransformationWidget"),
        Constant("oxel.gui.CTransformationWidget.FlagCanResize", 1),
        Constant("oxel.gui.CTransformationWidget.FlagCanRotate", 2),
        Constant("oxel.gui.CTransformationWidget.FlagCanDistort", 4),
        Constant("oxel.gui.CTransformationWidget.FlagMaintainRatio", 8),
        Constant("oxel.gui.CTransformationWidget.NoDrag", 0),
        Constant("oxel.gui.CTransformationWidget.DragResizePoint", 1),
        Constant("oxel.gui.CTransformationWidget.DragRotatePoint", 2),
        Constant("oxel.gui.CTransformationWidget.DragPivotPoint", 3),
        Constant("oxel.gui.CTransformationWidget.DragAll", 4),
        Method<const misc::Location&>("oxel.gui.CTransformationWidget.SetLocation", NonConst, "void"),
        Method<>("oxel.gui.CTransformationWidget.GetLocation", Const, "const Location&"),
        Method<>("oxel.gui.CTransformationWidget.AdaptTransformingLocations", NonConst, "void"),
        Method<bool>("oxel.gui.CTransformationWidget.FitLocation", NonConst, "void"),
        Method<const FloatPoint&>("oxel.gui.CTransformationWidget.SetPivot", NonConst, "void"),
        Method<>("oxel.gui.CTransformationWidget.GetPivot", Const, "const FloatVector&"),
        Method<>("oxel.gui.CTransformationWidget.PivotToCenter", NonConst, "void"),
        Method<int>("oxel.gui.CTransformationWidget.SetTransformFlags", NonConst, "void"),
        Method<>("oxel.gui.CTransformationWidget.GetTransformFlags", Const, "int"),
        Method<const FloatPoint&>("oxel.gui.CTransformationWidget.BeginMoving", NonConst, "void"),
        Method<>("oxel.gui.CTransformationWidget.EndMoving", NonConst, "void"),
        Method<const FloatPoint&>("oxel.gui.CTransformationWidget.Move", NonConst, "void"),
        Method<>("oxel.gui.CTransformationWidget.ResetTransformingLocations", NonConst, "void"),
        Method<const misc::Location&>("oxel.gui.CTransformationWidget.AddTransformingLocation", NonConst, "void"),
        Method<misc::Location&>("oxel.gui.CTransformationWidget.GetFirstTransformingLocation", NonConst, "bool"),
        Method<misc::Location&>("oxel.gui.CTransformationWidget.GetNextTransformingLocation", NonConst, "bool"),
        Method<>("oxel.gui.CTransformationWidget.GetDragType", Const, "DragTypes"),

        Class("oxel.gui.CTimeLineWidget", "oxel.gui.CWidget"),
        Method<>("oxel.gui.CTimeLineWidget.GetCurrentFrame", Const, "int"),
        Method<int, bool>("oxel.gui.CTimeLineWidget.SetCurrentFrame", NonConst, "void"),
        Method<>("oxel.gui.CTimeLineWidget.GetFramesPerSecond", Const, "int"),
        Method<>("oxel.gui.CTimeLineWidget.GetTotalFrames", Const, "int"),
        Method<>("oxel.gui.CTimeLineWidget.IsDraggable", Const, "bool"),
        Method<bool>("oxel.gui.CTimeLineWidget.SetDraggable", NonConst, "void"),
        Method<int>("oxel.gui.CTimeLineWidget.FrameToTime", Const, "int"),
        Method<int>("oxel.gui.CTimeLineWidget.TimeToFrame", Const, "int"),
        Method<float>("oxel.gui.CTimeLineWidget.GetFrameByPos", Const, "int"),
        Method<int>("oxel.gui.CTimeLineWidget.GetPosByFrame", Const, "float"),
        Method<>("oxel.gui.CTimeLineWidget.EnumAnimationBars", Const, "unsigned"),
        Method<const wstring&, int>("oxel.gui.CTimeLineWidget.AddAnimationBar", NonConst, "CAnimationBarWidget*"),
        Method<int>("oxel.gui.CTimeLineWidget.GetAnimationBarByUserData", NonConst, "CAnimationBarWidget*"),
        Method<int>("oxel.gui.CTimeLineWidget.GetAnimationBarByUserData", Const, "const CAnimationBarWidget*"),
        Method<>("oxel.gui.CTimeLineWidget.GetSelectedKeyPoint", Const, "CKeyPointWidget*"),
        Method<>("oxel.gui.CTimeLineWidget.GetSelectedAnimation", Const, "CAnimationWidget*"),
        Method<CBar&>("oxel.gui.CTimeLineWidget.RemoveAnimationBar", NonConst, "bool"),
        Method<>("oxel.gui.CTimeLineWidget.Clear", NonConst, "void"),
        Method<>("oxel.gui.CTimeLineWidget.GetAnimationBars", NonConst, "AnimationBarIteratorT"),
        Method<>("oxel.gui.CTimeLineWidget.GetAnimationBars", Const, "ConstAnimationBarIteratorT"),
        Method<bool, float>("oxel.gui.CTimeLineWidget.SetScrollValue", NonConst, "void"),
        Method<bool>("oxel.gui.CTimeLineWidget.GetScrollValue", Const, "float"),

        Class("oxel.gui.CTimeLineWidget.CAnimationBarWidget"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.EnumKeyPoints", Const, "unsigned"),
        Method<int, bool, int>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.InsertKeyPoint", NonConst,
                               "CKeyPointWidget*"),
        Method<CKey*>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.RemoveKeyPoint", NonConst, "bool"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetKeyPoints", NonConst, "KeyPointIteratorT"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetKeyPoints", Const, "ConstKeyPointIteratorT"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetAnimations", NonConst, "AnimationIteratorT"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetAnimations", Const, "ConstAnimationIteratorT"),
        Method<int>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetKeyPointByFrame", NonConst, "CKeyPointWidget*"),
        Method<int>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetKeyPointByFrame", Const,
                    "const CKeyPointWidget*"),
        Method<int>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetNearestKeyPointByFrame", NonConst,
                    "CKeyPointWidget*"),
        Method<int>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetNearestKeyPointByFrame", Const,
                    "const CKeyPointWidget*"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.IsKeyPointSelected", Const, "bool"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.Clear", NonConst, "void"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetSelectedKeyPoint", Const, "CKeyPointWidget*"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetSelectedAnimation", Const, "CAnimationWidget*"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationBarWidget.GetUserData", NonConst, "int"),
        Class("oxel.gui.CTimeLineWidget.CAnimationWidget"),
        Method<bool>("oxel.gui.CTimeLineWidget.CAnimationWidget.SetAssigned", NonConst, "void"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationWidget.GetLeft", Const, "const CKeyPointWidget*"),
        Method<>("oxel.gui.CTimeLineWidget.CAnimationWidget.GetRight", Const, "const CKeyPointWidget*"),
        Class("oxel.gui.CTimeLineWidget.CKeyPointWidget"),
        Method<bool>("oxel.gui.CTimeLineWidget.CKeyPointWidget.SetInterpolate", NonConst, "void"),
        Method<>("oxel.gui.CTimeLineWidget.CKeyPointWidget.IsInterpolate", Const, "bool"),
        Method<int, bool>("oxel.gui.CTimeLineWidget.CKeyPointWidget.SetFrame", NonConst, "void"),
        Method<>("oxel.gui.CTimeLineWidget.CKeyPointWidget.GetFrame", Const, "int"),
        Method<bool>("oxel.gui.CTimeLineWidget.CKeyPointWidget.SetLock", NonConst, "void"),
        Method<>("oxel.gui.CTimeLineWidget.CKeyPointWidget.IsLock", Const, "bool"),
        Method<>("oxel.gui.CTimeLineWidget.CKeyPointWidget.IsSelected", Const, "bool"),
        Method<int>("oxel.gui.CTimeLineWidget.CKeyPointWidget.SetState", NonConst, "void"),
        Method<int, const wstring&>("oxel.gui.CTimeLineWidget.CKeyPointWidget.AddStateImage", NonConst, "void"),
        Method<>("oxel.gui.CTimeLineWidget.CKeyPointWidget.ClearStates", NonConst, "void"),
    };
    // The fixed rows are copied first. The rest of the function adds the rows whose paths are put
    // together at run time.
    _rows.insert(_rows.end(), std::begin(rows), std::end(rows));
    // The pair of a bar and its label is declared with an empty name, which the binding fills with
    // the type's own name.
    const std::string pair =
        "oxel.gui.CTimeLineWidget." + tether::impl::RuntimeTypeName(&typeid(CTimeLineWidget::AnimationBarPair));
    // The path cannot be a literal because the text of a type name is left to the implementation
    // and may differ between compilers. Asking the binding library's own function for it keeps
    // this row in step with the name used at registration. The pair names no base, so its path is
    // not pasted into a Lua expression by the inheritance check, where a type name might not
    // parse.
    _rows.push_back(Class(Name(pair)));
    _rows.push_back(Ctor<>(Name(pair)));
    // The two properties carry the member names of a standard pair, so a script reads the parts as
    // first and second. Each path is joined and stored on its own, since the pair's name is a
    // local string.
    _rows.push_back(Property(Name(pair + ".first")));
    _rows.push_back(Property(Name(pair + ".second")));
    // CTransformationWidget and CTimeLineWidget have class rows above but no pointer class, so no
    // call is made for them. The nested parts of the time line do have one each.
    AddPointer<CComboBoxWidget>(_rows, "oxel.gui.CComboBoxWidget");
    AddPointer<CEditWidget>(_rows, "oxel.gui.CEditWidget");
    AddPointer<CListWidget>(_rows, "oxel.gui.CListWidget");
    AddPointer<CTableWidget>(_rows, "oxel.gui.CTableWidget");
    AddPointer<CTabWidget>(_rows, "oxel.gui.CTabWidget");
    AddPointer<CTreeWidget>(_rows, "oxel.gui.CTreeWidget");
    // The aliases CBar, CKey and CSpan stand for the nested C++ types, but the path has to be the
    // full Lua one with the time line in it. The order of these three calls has no effect on the
    // rows they create.
    AddPointer<CBar>(_rows, "oxel.gui.CTimeLineWidget.CAnimationBarWidget");
    AddPointer<CKey>(_rows, "oxel.gui.CTimeLineWidget.CKeyPointWidget");
    AddPointer<CSpan>(_rows, "oxel.gui.CTimeLineWidget.CAnimationWidget");
    // The three iterator pairs belong to CTimeLineWidget, also those for key points and
    // animations, although the methods returning them are listed on CAnimationBarWidget. Moving
    // the owner to the bar would make the rows look for "CAnimationBarWidget.KeyPointIteratorT"
    // instead. With this owner the read-only class is
    // "oxel.gui.CTimeLineWidget.ConstKeyPointIteratorT".
    AddIterators(_rows, "oxel.gui.CTimeLineWidget", "KeyPointIteratorT");
    AddIterators(_rows, "oxel.gui.CTimeLineWidget", "AnimationIteratorT");
    AddIterators(_rows, "oxel.gui.CTimeLineWidget", "AnimationBarIteratorT");
    // The tree's container of selected nodes has far more overloads than the other helper classes,
    // so its rows are kept in a function of their own. It is the type that the GetSelectedNodes
    // row takes by reference, to be filled by the call.
    AddSelectedNodes(_rows);
}

// Gives both tests the same list, which is built on the first call and only read afterwards.
// Returning a reference matters to the callers: they take data() and size() from it, sometimes
// through two separate calls, and both must describe the same vector.
const std::vector<ApiRow>& GuiRows()
{
    // The lambda runs once, when the static is initialised, which lets the list be const although
    // it is filled step by step. Later calls skip it. The pointers inside the rows stay valid for
    // as long as the list does, because the names they point at are never removed.
    static const std::vector<ApiRow> rows = [] {
        std::vector<ApiRow> all;
        // Each of the three functions only appends, so none of them disturbs the rows already
        // there. The bases come first for the reader's sake: CWidget is listed by the first call
        // and is then named as a base by the classes of the other two.
        AddCoreRows(all);
        AddWidgetRows(all);
        AddContainerRows(all);
        return all;
    }();
    return rows;
}

// The network clients are checked by their own rows.
bool IsNetwork(const std::string& _failure)
{
    // Looks for the name anywhere in the failure text, with upper and lower case kept apart. A
    // failure about a member or a pointer class of a client therefore matches too, as in "extra:
    // oxel.gui.HTTPClientPtrT". The reverse also holds: a GUI class whose name contained one of
    // these words would be skipped by the first test, so such a name would need a stricter check
    // here.
    for (const char* name : {"HTTPClient", "SMTPClient"})
        if (_failure.find(name) != std::string::npos)
            return true;
    // Reached when neither client name occurs in the text, so the failure counts as one of the GUI
    // unit.
    return false;
}

// The test library creates a new object of this class for each test, so each one starts with its
// own Lua state and its own registration. Globals that one test leaves behind in Lua, such as the
// result variable of an evaluated chunk, do not reach the other. The row list is shared, as it
// sits in a function static and not in the fixture.
class RegisterGuiApi : public testing::Test
{
protected:
    // The state is created in the initialiser list, before the body runs, so the body can already
    // register into it.
    RegisterGuiApi() : m_Lua(L"", false)
    {
        // The variable is set before the registration starts, so code reading it from then on sees
        // it; the constructor of m_Lua has already run by this point. The last argument of 1
        // replaces a value that is already set. The setting belongs to the whole process and is
        // not undone after the test.
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        // Registers the framework as a whole and not just the GUI unit. The tests need that:
        // CBaseWidget's base is "oxel.misc.CRefCountedObj", and the sample expressions construct
        // vectors from "oxel.misc" and strings from "std".
        RegisterFrameworkApi(m_Lua);
    }

    // Runs a chunk in this test's own state and hands back its outcome as text. The chunks used
    // here put their answer in the global result, already turned into a string, so a caller
    // compares with "true" and not with a C++ bool.
    std::string Evaluate(const std::string& _chunk) { return test::EvaluateResult(m_Lua, _chunk); }

    // Both tests pass this state on to the checking functions, and Evaluate runs in it too, so the
    // tables they look at are the same ones that the constructor filled.
    CLua m_Lua;
};

// Compares the "oxel.gui" table with the rows, then drops the differences that are expected: those
// naming a network client, and constants that a class merely carries from a base. Whatever is left
// makes the test fail, so an added, renamed or removed binding has to be matched by a change in
// the rows.
TEST_F(RegisterGuiApi, TheUnitHoldsEveryRowAndNothingElse)
{
    // Holds the shared list by reference and so avoids a copy. The same object is used below for
    // the bases and for the comparison.
    const std::vector<ApiRow>& rows = GuiRows();
    // Maps the path of a class to the path of its base, for instance "oxel.gui.CButtonWidget" to
    // "oxel.gui.CWidget". There is room for one base per class, and a second class row with the
    // same path would replace the first entry.
    std::map<std::string, std::string> bases;
    // Class rows keep their base in Text, and an empty text means that there is none, so such a
    // class gets no entry. The map must be complete before the check below starts, because a chain
    // can pass through classes from different parts of the list.
    for (const ApiRow& row : rows)
        if (row.Kind == ApiKind::Class && *row.Text)
            bases[row.Path] = row.Text;
    // A class table carries copies of its bases' constants: those are the bases' rows.
    const auto inherited = [&](const std::string& _failure) {
        // The prefix is seven characters long, including the space after the colon, and the 7 here
        // and in the substr below must change along with it. A failure that starts differently,
        // such as one about a row that does not match, can never be excused as inherited.
        if (_failure.compare(0, 7, "extra: ") != 0)
            return false;
        // What follows the prefix is taken to be the full path. The text "extra:
        // oxel.gui.CWidget.FlagHidden" leaves "oxel.gui.CWidget.FlagHidden".
        const std::string path = _failure.substr(7);
        // The last dot divides table and member, since the table's path has dots of its own: the
        // example splits into "oxel.gui.CWidget" and "FlagHidden". Without a dot, rfind gives
        // npos, so the table is the whole text, and npos + 1 wraps to 0, so the name is the whole
        // text too. No class with a base has such a path, and the failure is kept.
        const size_t dot = path.rfind('.');
        const std::string table = path.substr(0, dot);
        const std::string name = path.substr(dot + 1);
        // Climbs from the class to its base, then to the base of that, until a path has no entry
        // in the map. From "oxel.gui.CWidget" the first round looks in CBaseWidget and the second
        // in "oxel.misc.CRefCountedObj", which has no class row here, so the walk ends after it. A
        // class without a base never enters the loop. The walk relies on the bases in the rows not
        // forming a circle.
        for (auto base = bases.find(table); base != bases.end(); base = bases.find(base->second))
        {
            // For the example the chunk asks whether the base has FlagHidden and whether its value
            // equals the one in CWidget. The test for nil comes first because two absent entries
            // would also compare as equal. The value has to match as well as the name: a class
            // that gives an inherited constant another value is still reported and needs its own
            // row. The paths are pasted in as Lua expressions, so the base has to exist as a table
            // in the state.
            if (Evaluate("local n = '" + name + "' result = tostring(" + base->second + "[n] ~= nil and " +
                         base->second + "[n] == " + table + "[n])") == "true")
                return true;
        }
        // No base holds the same value under this name, so the entry belongs to the class itself
        // and has to be covered by a row.
        return false;
    };
    // A set sorts the failures and merges equal ones, so the printed list stays in a steady order
    // and related paths stand together, whatever order the check found them in.
    std::set<std::string> failures;
    // The rows are handed over as a pointer and a count. The text search for the network clients
    // comes first in the condition, so the inheritance check, which runs Lua for each step up the
    // chain, is spared for those failures.
    for (const std::string& failure : CheckApi(m_Lua, "oxel.gui", rows.data(), rows.size()))
        if (!IsNetwork(failure) && !inherited(failure))
            failures.insert(failure);
    // One expectation reports the remaining failures together. Checking them one by one inside the
    // loop would also fail the test, but without the sorting and merging.
    EXPECT_TRUE(failures.empty()) << JoinLines({failures.begin(), failures.end()});
}

// Goes from names to calls: sample arguments are used to see that a call with a row's argument
// types ends up in the overload of that row. This matters where several rows share a path, as with
// SetImage, which takes either a wstring or an image.
TEST_F(RegisterGuiApi, SampleArgumentsReachTheirOwnForm)
{
    // Maps the Lua path of an argument type to an expression that creates a value of it. The
    // expressions have to fit the constructor rows: CWidget takes a wstring, an unsigned and an
    // int, hence ('w', 0, 0). The sample for CBaseWindowPtrT wraps a CWindow, which derives from
    // CBaseWindow and can be built without arguments. Pointer types need the pointer class around
    // the object, so CWidget and CWidgetPtrT have separate entries. A new sample must use
    // constructors that the registered units really offer.
    const std::map<std::string, std::string> samples = {
        {"std.wstring", "std.wstring('ab')"},
        {"std.string", "std.string('ab')"},
        {"oxel.misc.IntVector", "oxel.misc.IntVector(1, 2)"},
        {"oxel.misc.FloatVector", "oxel.misc.FloatVector(1, 2)"},
        {"oxel.gui.CWidgetPtrT", "oxel.gui.CWidgetPtrT(oxel.gui.CWidget('w', 0, 0))"},
        {"oxel.gui.CWidget", "oxel.gui.CWidget('w', 0, 0)"},
        {"oxel.gui.CBaseWindowPtrT", "oxel.gui.CBaseWindowPtrT(oxel.gui.CWindow())"},
        {"oxel.gui.CEffectPtrT", "oxel.gui.CEffectPtrT(oxel.gui.CEffect())"},
    };
    // GuiRows is called twice in this line, which works because both calls refer to the same
    // static vector, so the pointer and the count belong together.
    const std::vector<std::string> failures = CheckPicks(m_Lua, GuiRows().data(), GuiRows().size(), samples);
    // Nothing is filtered in this test, unlike in the first one. Here the rows themselves are what
    // is tried, and none of them names a network client or repeats an inherited constant, so each
    // reported line counts.
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

}  // namespace
}  // namespace oxel::lua
