// Lifetimes of counted objects that scripts hold: every record of one holds a count, so an
// object goes with its last holder, be it a script's record, a pointer of compiled code or a
// guard that a method takes on itself. Each row is a script, the value it leaves in "result"
// and the reports it must make (none but the listed ones); the sanitizer build checks that no
// row touches freed memory.
#include "framework/lua/RegisterFramework.h"

#include "framework/gui/TreeWidget.h"
#include "framework/gui/Widget.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/WidgetFixture.h"
#include "tests/support/AssertReports.h"

#include <boost/intrusive_ptr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace oxel::lua {
namespace {

// Runs tables of Lua scripts against the registered framework API and hands each table to
// ExpectLifetimeRows, which checks what the scripts leave behind. Each fixture builds a new Lua
// for every test, registers the framework and then adds global functions through which a script
// reaches the compiled side. These functions are free functions, so they share state through
// file-level pointers: g_Held owns a widget, while g_TellingLua, g_ComboElement and g_Templates
// only point at things owned elsewhere. SetUp fills the pointers that do not own, and TearDown
// clears them in an order that decides which destructors may still call into Lua.
class CLifetimeLua : public test::CTextReportingLua
{
public:
    // The scripts find this Lua by its name: the Prelude calls GetLua('ui') to get the object it
    // passes to SetEventHandler, and load_element writes 'ui' as the "lua" value of a hooked
    // widget. The three must stay equal.
    CLifetimeLua() : CTextReportingLua(L"ui") {}
};

// Compiled code that holds a widget of its own and lets it go when told.
boost::intrusive_ptr<gui::CWidget> g_Held;

// Returns a plain pointer to a widget whose one count belongs to g_Held; the record that the
// script gets must take a count of its own. A row shows this by calling DropHeld and collect and
// then still reading the id "held".
gui::CWidget* MakeHeld()
{
    // The assignment takes the first count on the new widget and releases whatever g_Held held
    // before, which may destroy that older widget here.
    g_Held = new gui::CWidget(L"held", 0, 0);
    return g_Held.get();
}
// Gives back only the compiled side's count. If a script's record still holds the widget, it lives
// on; if not, it is destroyed inside this call, and a CTellingWidget then calls the script from
// there. With nothing held this does nothing.
void DropHeld() { g_Held.reset(); }

// A widget that tells its script when it goes, handing itself over as a hook does: its record
// can only be refused, since the widget is gone when the call returns.
lua::CLua* g_TellingLua = nullptr;

class CTellingWidget : public gui::CWidget
{
public:
    CTellingWidget() : CWidget(L"telling", 0, 0) {}
    // Runs once the last count is gone, either under DropHeld or when Lua collects the last
    // record, and rows cover both paths. The CWidget part is still whole here because base
    // destructors run after this body, but a count taken now could not keep the object alive.
    ~CTellingWidget() override
    {
        // The pointer is null during TearDown, so a widget that dies then makes no call into a Lua
        // that is closing or gone. The cast hands the object over as the CWidget that the rows'
        // expected report names.
        if (g_TellingLua)
            tether::CallLuaFunction<void>(*g_TellingLua, "handlers.Gone", 1, static_cast<gui::CWidget*>(this));
    }
};

// Like MakeHeld, but the widget's end can be seen in the script: its destructor calls
// handlers.Gone, which stores tostring of its argument in "gone". Rows first set gone to 'not
// called', so an expected "nil" proves both that the handler ran and that it received nothing.
gui::CWidget* MakeTelling()
{
    g_Held = new CTellingWidget();
    return g_Held.get();
}
// The count lives in the widget itself, so building an intrusive_ptr from a plain pointer joins
// the count that the script's record already uses and does not start a second one. A null pointer
// just releases what was held.
void HoldWidget(gui::CWidget* _widget) { g_Held = _widget; }
// Lets a script see what the compiled side holds without making a record of the widget, which
// would add a count and blur what the row tests. Gives an empty string when nothing is held.
const char* HeldId()
{
    // Static, so that the pointer returned below outlives the call. The next call overwrites the
    // text, so a caller has to copy it before then.
    static std::string id;
    // Both GetId calls must refer to the same string, since begin and end form one range. Each
    // character is converted on its own, which is enough for the plain ASCII ids in the rows.
    id = g_Held ? std::string(g_Held->GetId().begin(), g_Held->GetId().end()) : "";
    return id.c_str();
}

// How many hold a node: its tree, the scripts' records and the lists that pin it.
int NodeCount(const gui::CTreeWidget::CNode& _node)
{
    // The node comes in by reference, so asking adds no count. In the row that expects "3 4 2 1",
    // the tree, the list and the record in a make 3; the copied list makes 4; removing the node
    // and collecting the first list leaves the copy and the record, 2; clearing the copy leaves
    // the record, 1. Rows call collect() before such a reading because a temporary record counts
    // until Lua collects it.
    return _node.GetRefCount();
}

// Handlers and helpers the rows share.
const char* const Prelude = R"(
ui = oxel.lua.CLua.GetLua('ui')
icon = oxel.graphics.CImage('')
kept = {}
handlers = {}
function handlers.Keep(tree, event, node, other)
    kept[#kept + 1] = tree
    kept[#kept + 1] = node
    return true
end
-- Takes the proposed parent out of the tree while the move is checked.
function handlers.DropParent(tree, event, node, other)
    if event == oxel.gui.CTreeWidget.EventCheckNodeParent and other ~= nil then tree.RemoveNode(other) end
    return true
end
function handlers.Gone(widget)
    gone = tostring(widget)
    kept.gone = widget
end
function collect() collectgarbage() collectgarbage() end
-- Loads the widget from the element "loading" with Lua widgets of the ids given; "hook" runs
-- the table Hook.
function load_element(widget, ...)
    for _, id in ipairs({...}) do
        local c = oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('lua_widget'))
        loading.AddChild(c, '')
        c.get().AddValue('id', id)
        if id == 'hook' then c.get().AddValue('lua', 'ui') c.get().AddValue('lua_overload_table', 'Hook') end
    end
    widget.Load(loading, loading)
end
Node = oxel.gui.CTreeWidget.CNode
Nodes = oxel.gui.CTreeWidget.SelectedNodesT
function selected(tree, text)
    tree.AddNode(icon, text, 0, 0).RaiseFlag(Node.FlagSelected)
end
)";

// Most scripts end with collect() before they build the result, so that records no variable
// reaches are gone and only real holders keep an object. In the row that expects "cnil", the
// parent has let its child go after RemoveWidget and Update, so "c" is read through the script's
// own record and "nil" shows that the parent no longer finds it. In the row that expects "0wx",
// the pointer takes another window, yet the insets and the id read earlier still belong to the
// first one.
const test::LifetimeRow LifetimeCases[] = {
    {"a tree that Lua made survives the guard its events take",
     "local t = oxel.gui.CTreeWidget() t.SetEventHandler(ui, 'handlers.Keep')"
     " local n = t.AddNode(icon, 'n', 0, 0) collect() result = t.GetId().c_str() .. tostring(n.GetText())",
     "n"},
    {"a table that Lua made survives its child action's guard",
     "local t = oxel.gui.CTableWidget('t', 0, 0) t.OnChildAction('x', nil) collect() result = t.GetId().c_str()",
     "t"},
    {"a tab that Lua made survives its child action's guard",
     "local t = oxel.gui.CTabWidget('t', 0, 0) t.OnChildAction('pressed', nil) collect() result = t.GetId().c_str()",
     "t"},
    {"a removed child that the script holds stays alive, detached",
     "local p = oxel.gui.CWidget('p', 0, 0) local c = oxel.gui.CWidget('c', 0, 0) p.AddWidget(c)"
     " p.RemoveWidget(c) p.Update() collect() result = c.GetId().c_str() .. tostring(p.GetWidget('c').get())",
     "cnil"},
    {"a child fetched before all were removed stays alive",
     "local p = oxel.gui.CWidget('p', 0, 0) p.AddWidget(oxel.gui.CWidget('c', 0, 0))"
     " local c = p.GetWidget('c').get() p.RemoveAllWidgets() collect() result = c.GetId().c_str()",
     "c"},
    {"a window taken out of its pointer outlives the pointer",
     "local window = oxel.gui.CBaseWindow('w') local w = oxel.gui.CBaseWindowPtrT(window).get() collect()"
     " result = window.GetId().c_str() .. w.GetId().c_str()",
     "ww"},
    {"a part read through a pointer keeps the object it was read from when the pointer takes another",
     "local p = oxel.gui.CBaseWindowPtrT(oxel.gui.CBaseWindow('w')) local insets = p.GetInsets()"
     " local area = p.GetId() p.swap(oxel.gui.CBaseWindowPtrT(oxel.gui.CBaseWindow('x'))) collect()"
     " result = insets.Left .. area.c_str() .. p.GetId().c_str()",
     "0wx"},
    {"a pointer cast to its own class keeps the pointer it was cast from",
     "local c do local p = oxel.gui.CBaseWindowPtrT(oxel.gui.CBaseWindow('w')) c = __cast(p, oxel.gui.CBaseWindowPtrT)"
     " end collect() result = c.get().GetId().c_str()",
     "w"},
    {"a widget made in Lua and handed to compiled code outlives its record",
     "HoldWidget(oxel.gui.CWidget('given', 0, 0)) collect() result = HeldId()", "given"},
    {"a widget made by compiled code outlives its holder while Lua keeps it",
     "local w = MakeHeld() DropHeld() collect() result = w.GetId().c_str()", "held"},
    {"a hook's tree and node kept by the script outlive the tree's last holder",
     "do local t = oxel.gui.CTreeWidget() t.SetEventHandler(ui, 'handlers.Keep') t.AddNode(icon, 'n', 0, 0) end"
     " collect() result = tostring(#kept > 0) .. tostring(kept[2].GetText())",
     "truen"},
    {"a tree node kept after its tree went stays readable",
     "local n do local t = oxel.gui.CTreeWidget() n = t.AddNode(icon, 'kept', 0, 0) end collect()"
     " result = tostring(n.GetText()) .. tostring(n.GetParent())",
     "keptnil"},
    {"tree nodes kept after RemoveNode and Clear stay readable",
     "local t = oxel.gui.CTreeWidget() local a = t.AddNode(icon, 'a', 0, 0) local b = t.AddNode(icon, 'b', 0, 0)"
     " t.RemoveNode(a) t.Clear() collect() result = tostring(a.GetText()) .. tostring(b.GetText())",
     "ab"},
    {"tree nodes taken out of the selected nodes' list outlive RemoveNode and Clear",
     "local t = oxel.gui.CTreeWidget() local n = oxel.gui.CTreeWidget.CNode"
     " t.AddNode(icon, 'a', 0, 0).RaiseFlag(n.FlagSelected) t.AddNode(icon, 'b', 0, 0).RaiseFlag(n.FlagSelected)"
     " local list = oxel.gui.CTreeWidget.SelectedNodesT() t.GetSelectedNodes(list)"
     " local a, b = list.at(0), list.rbegin().value list = nil collect() t.RemoveNode(a) t.Clear() collect()"
     " result = tostring(a.GetText()) .. tostring(b.GetText()) .. tostring(a.GetParent())",
     "abnil"},
    {"the selected nodes' list kept across Clear still reads its nodes",
     "local t = oxel.gui.CTreeWidget() selected(t, 'a') selected(t, 'b') local list = Nodes() t.GetSelectedNodes(list)"
     " t.Clear() collect()"
     " result = tostring(list.at(0).GetText()) .. tostring(list.back().GetText()) .. tostring(list.front().GetParent())",
     "abnil"},
    {"the selected nodes' list kept across RemoveNode of a selected node still reads it",
     "local t = oxel.gui.CTreeWidget() selected(t, 'a') t.AddNode(icon, 'b', 0, 0) local list = Nodes()"
     " t.GetSelectedNodes(list) t.RemoveNode(list.at(0)) collect()"
     " result = list.size() .. tostring(list.at(0).GetText()) .. tostring(list.at(0).GetParent())"
     " .. tostring(t.GetFirstNode().GetText())",
     "1anilb"},
    {"a node the script pushed into its own list outlives its removal from the tree",
     "local t = oxel.gui.CTreeWidget() local list = Nodes() list.push_back(t.AddNode(icon, 'p', 0, 0))"
     " t.RemoveNode(list.front()) collect() result = tostring(list.back().GetText()) .. tostring(list.at(0).GetParent())",
     "pnil"},
    {"a node set through an iterator of the script's list outlives Clear, the node it replaced goes",
     "local t = oxel.gui.CTreeWidget() local list = Nodes() list.push_back(t.AddNode(icon, 'old', 0, 0))"
     " local old = list.front() collect() local before = NodeCount(old)"
     " list.begin().value = t.AddNode(icon, 'new', 0, 0) collect() local after = NodeCount(old)"
     " old = nil t.Clear() local new = list.front() collect()"
     " result = before .. ' ' .. after .. ' ' .. tostring(new.GetText()) .. ' ' .. NodeCount(new)",
     "3 2 new 2"},
    {"a collected list gives its nodes back, and a copy pins them as its own",
     "local t = oxel.gui.CTreeWidget() selected(t, 'a') local a = t.GetFirstNode() local list = Nodes()"
     " t.GetSelectedNodes(list) collect() local pinned = NodeCount(a) local copy = Nodes(list)"
     " local copied = NodeCount(a) t.RemoveNode(a) list = nil collect() local kept = NodeCount(a) copy.clear()"
     " local cleared = NodeCount(a) result = pinned .. ' ' .. copied .. ' ' .. kept .. ' ' .. cleared",
     "3 4 2 1"},
    {"a widget cast twice goes with the last of its records",
     "local w = oxel.gui.CLabelWidget() w.SetText('x') local b = __cast(w, oxel.gui.CWidget) w = nil collect()"
     " result = __cast(b, oxel.gui.CLabelWidget).GetText().c_str() .. __get_typeex(b)",
     "xoxel.gui.CWidget"},
    {"an unsafe cast holds no count",
     "local w = oxel.gui.CWidget('u', 0, 0) local u = __cast_unsafe(w, oxel.gui.CWidget) result = __get_typeex(u)",
     "oxel.gui.CWidget"},
    {"a widget whose destructor hands itself to its script gives nil",
     "gone = 'not called' MakeTelling() collect() DropHeld() collect() result = gone", "nil",
     "oxel.gui.CWidget given to a script while it is destroyed"},
    {"a widget that goes with its record's count gives nil to its script",
     "gone = 'not called' do local w = MakeTelling() DropHeld() end collect() result = gone", "nil",
     "oxel.gui.CWidget given to a script while it is destroyed"},
    {"a table that Lua made survives its press's guard",
     "local t = oxel.gui.CTableWidget('t', 0, 0)"
     " t.OnMouseDown(oxel.misc.IntVector(1, 1), oxel.gui.CBaseWidget.LeftButton, 0, false) collect()"
     " result = t.GetId().c_str()",
     "t"},
    {"widgets of a closed child window stay alive while the script holds them",
     "local main = oxel.gui.CBaseWindow('main') local dialog = oxel.gui.CWindow()"
     " dialog.AddWidget(oxel.gui.CWidget('ok', 0, 0)) main.AddChildWindow(dialog)"
     " local ok = dialog.GetWidget('ok').get() kept.dialog = dialog dialog = nil"
     " local closed = main.RemoveChildWindow() kept.dialog = nil collect()"
     " result = tostring(closed) .. ok.GetId().c_str() .. tostring(ok.GetParentWidget()) .. tostring(main.GetChildWindow().get())",
     "trueoknilnil"},
    {"a widget wrapped in its pointer first still works",
     "local p = oxel.gui.CWidgetPtrT(oxel.gui.CWidget('w', 0, 0)) collect() result = p.get().GetId().c_str()", "w"},
    {"a pointer made from another pointer leaves that one to its script: the widget goes with the last",
     "gone = 'not called' do local p = oxel.gui.CWidgetPtrT(MakeTelling()) local q = oxel.gui.CBaseWidgetPtrT(p)"
     " local r = oxel.gui.CBaseWidgetPtrT(oxel.gui.CProgressBarWidgetPtrT(nil)) end DropHeld() collect()"
     " result = gone",
     "nil", "oxel.gui.CWidget given to a script while it is destroyed"},
};

// Gives the running total of reports, not those of one row. A row therefore reads it before and
// after its calls and puts the difference in its result, which keeps it independent of the rows
// that ran earlier.
int Asserts()
{
    return static_cast<int>(misc::GetAssertReportCount());
}

// Trees, widget lists and settings as scripts build them: each stays one tree, within its
// bounds; a refused call makes one report (counted through Asserts).
const test::LifetimeRow BuiltCases[] = {
    {"a tree refuses another tree's node in MoveNode, and the node stays in its own",
     "local a, b = oxel.gui.CTreeWidget(), oxel.gui.CTreeWidget() local n = a.AddNode(icon, 'n', 0, 0)"
     " local before = Asserts() local moved = b.MoveNode(n, nil, nil) collect()"
     " result = tostring(moved) .. ' ' .. tostring(a.GetFirstNode().GetText()) .. ' ' .. tostring(b.GetFirstNode())"
     " .. ' ' .. (Asserts() - before)",
     "false n nil 1"},
    {"a tree refuses another tree's group as the parent in MoveNode and AddNode",
     "local a, b = oxel.gui.CTreeWidget(), oxel.gui.CTreeWidget() local g = a.AddNode(icon, 'g', 0, 0)"
     " g.RaiseFlag(Node.FlagGroup) local n = b.AddNode(icon, 'n', 0, 0) local before = Asserts()"
     " local moved = b.MoveNode(n, g, nil) local added = b.AddNode(icon, 'x', g, 0, 0) collect()"
     " result = tostring(moved) .. ' ' .. tostring(added) .. ' ' .. tostring(g.GetFirstChild()) .. ' '"
     " .. (Asserts() - before)",
     "false nil nil 2"},
    {"a move whose parent the handler removed during its check is refused",
     "local t = oxel.gui.CTreeWidget() local g = t.AddNode(icon, 'g', 0, 0) g.RaiseFlag(Node.FlagGroup)"
     " local n = t.AddNode(icon, 'n', 0, 7) t.SetEventHandler(ui, 'handlers.DropParent')"
     " local moved = t.MoveNode(n, g, nil) collect()"
     " result = tostring(moved) .. ' ' .. tostring(t.FindNodeByUserData(7) ~= nil) .. ' ' .. tostring(g.GetFirstChild())",
     "false true nil"},
    {"a tree's appended nodes keep their order after removals at the end",
     "local t = oxel.gui.CTreeWidget() local a = t.AddNode(icon, 'a', 0, 0) local b = t.AddNode(icon, 'b', 0, 0)"
     " t.RemoveNode(b) t.AddNode(icon, 'c', 0, 0) local c = t.AddNode(icon, 'd', 0, 0) t.MoveNode(a, nil, c)"
     " t.AddNode(icon, 'e', 0, 0) local names = {} local n = t.GetFirstNode()"
     " while n do names[#names + 1] = tostring(n.GetText()) n = n.GetNextSibling() end result = table.concat(names)",
     "cdae"},
    {"a child removed and added back in one frame stays",
     "local p = oxel.gui.CWidget('p', 0, 0) local c = oxel.gui.CWidget('c', 0, 0) p.AddWidget(c) p.RemoveWidget(c)"
     " p.AddWidget(c) p.Update() collect()"
     " result = tostring(p.GetWidget('c').get() ~= nil) .. ' ' .. tostring(c.GetParentWidget() ~= nil)",
     "true true"},
    {"a child added to another widget leaves its first parent's list",
     "local p, q = oxel.gui.CWidget('p', 0, 0), oxel.gui.CWidget('q', 0, 0) local c = oxel.gui.CWidget('c', 0, 0)"
     " p.AddWidget(c) q.AddWidget(c) p.Update() q.Update() collect()"
     " result = tostring(p.GetWidget('c').get() == nil) .. ' ' .. tostring(q.GetWidget('c').get() ~= nil)",
     "true true"},
    {"a child's Load hook that adds and removes elements of the window being loaded",
     "Hook = {} function Hook.__CreateInstance() end function Hook.Load(self, element, templates)"
     " for i = 1, 50 do loading.AddChild(oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('lua_widget')), '') end"
     " loading.RemoveChild(element) end"
     " loading = oxel.core.CSettingsGroup('window') local w = oxel.gui.CWidget('w', 0, 0) load_element(w, 'hook', 'after')"
     " loading = nil collect() local count, it = 0, w.GetWidgets() while not it.IsEnd() do count = count + 1 it.Next() end"
     " result = count .. ' ' .. tostring(w.GetWidget('after').get() ~= nil)",
     "2 true"},
    {"a child's Load hook that removes every widget of the window being loaded",
     "Hook = {} function Hook.__CreateInstance() end function Hook.Load(self) loaded_into.RemoveAllWidgets() end"
     " loading = oxel.core.CSettingsGroup('window') local w = oxel.gui.CWidget('w', 0, 0) loaded_into = w"
     " load_element(w, 'before', 'hook', 'after') loading, loaded_into = nil, nil collect()"
     " local count, it = 0, w.GetWidgets() while not it.IsEnd() do count = count + 1 it.Next() end"
     " result = count .. ' ' .. tostring(w.GetWidget('before').get())",
     "2 nil"},
    {"nesting 100,000 widgets stops at the depth limit, and the tree still updates",
     "local root = oxel.gui.CWidget('r', 0, 0) local w, levels = root, 1 local before = Asserts()"
     " for i = 1, 100000 do local c = oxel.gui.CWidget('c', 0, 0) w.AddWidget(c)"
     " if c.GetParentWidget() == nil then break end w = c levels = levels + 1 end"
     " root.Update() result = levels .. ' ' .. (Asserts() - before)",
     "2000 1"},
    {"nesting 100,000 settings groups is taken, and the tree copies and goes without recursion",
     "local root = oxel.core.CSettingsGroup('root') local g, levels = root, 1 local before = Asserts()"
     " for i = 1, 100000 do local c = oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('g'))"
     " local count = g.EnumChildren('') g.AddChild(c, '') if g.EnumChildren('') == count then break end"
     " g = c.get() levels = levels + 1 end"
     " local copy = oxel.core.CSettingsGroup('copy') root.CopyTo(copy) local depth, c = 0, copy.GetFirstChildRef()"
     " while c do depth = depth + 1 c = c.GetFirstChildRef() end root, g, copy, c = nil, nil, nil, nil collect()"
     " result = levels .. ' ' .. depth .. ' ' .. (Asserts() - before)",
     "100001 100000 0"},
    {"loading a widget from 100,000 nested boxes stops at the depth limit",
     "local root = oxel.core.CSettingsGroup('window') local g = root local before = Asserts()"
     " for i = 1, 100000 do local c = oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('vbox'))"
     " g.AddChild(c, '') g = c.get() end"
     " local w = oxel.gui.CWidget('w', 0, 0) w.Load(root, root) root, g = nil, nil collect()"
     " result = Asserts() - before",
     "1"},
    {"a settings group added under itself or under its own child is refused, and deep lookups end",
     "local S, P = oxel.core.CSettingsGroup, oxel.core.SettingsGroupPtrT local before = Asserts()"
     " local g = P(S('g')) local c = P(S('c')) g.get().AddChild(c, 'c') g.get().AddChild(g, 'self')"
     " c.get().AddChild(g, 'parent') local other = S('other') other.AddChild(c, '') c.get().AddChild(g, 'first')"
     " result = g.get().EnumChildren('') .. ' ' .. c.get().EnumChildren('') .. ' '"
     " .. tostring(g.get().GetChildRef('missing', true)) .. ' ' .. tostring(other.GetChildRef('missing', true))"
     " .. ' ' .. (Asserts() - before)",
     "1 0 nil nil 3"},
};

// Adds a Lua with the helper functions to the widget fixture. The base is set up first and torn
// down last, so that widgets, held by scripts or by g_Held, are destroyed while what the base set
// up still stands.
class ScriptLifetime : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be checked
        // here. GoogleTest then skips the test body but still runs TearDown, which copes with an
        // empty Lua pointer.
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<CLifetimeLua>();
        RegisterFrameworkApi(*Lua);
        // The empty name puts the functions among the globals, which is why rows call MakeHeld()
        // or Asserts() without a prefix. The strings are the names the scripts use, so renaming
        // one means changing the rows too.
        Lua->Insert(tether::Declare("")
                        ->AddFunction(tether::Function("MakeHeld", &MakeHeld))
                        ->AddFunction(tether::Function("DropHeld", &DropHeld))
                        ->AddFunction(tether::Function("HoldWidget", &HoldWidget))
                        ->AddFunction(tether::Function("HeldId", &HeldId))
                        ->AddFunction(tether::Function("MakeTelling", &MakeTelling))
                        ->AddFunction(tether::Function("NodeCount", &NodeCount))
                        ->AddFunction(tether::Function("Asserts", &Asserts)));
        // From here on a dying CTellingWidget calls into this Lua. The pointer owns nothing and
        // must be cleared before Lua is reset.
        g_TellingLua = Lua.get();
    }

    void TearDown() override
    {
        // Has to come first: both resets below can destroy a CTellingWidget, whose destructor
        // would otherwise call a Lua that is closing or already deleted.
        g_TellingLua = nullptr;
        // Closing the Lua gives back the counts of all its records. Widgets that only scripts held
        // go here, and one that g_Held shares goes with the next line.
        Lua.reset();
        // g_Held is global and outlives the fixture, so a widget left in it would survive the base
        // TearDown and reach into the next test.
        g_Held.reset();
        CWidgetFixture::TearDown();
    }

    std::unique_ptr<CLifetimeLua> Lua;
};

// The guard rows rest on simple counting. With the record's count a guard takes a widget from 1 to
// 2 and back to 1; if the record held none, the guard would go from 0 to 1 and back to 0, deleting
// the widget while the script still refers to it.
TEST_F(ScriptLifetime, CountedObjectsLiveAsLongAsAnyHolderScriptOrCompiled)
{
    // The row that calls HoldWidget ends with its widget still in g_Held, so DropHeld is passed
    // along as the means to let go of it.
    test::ExpectLifetimeRows(*Lua, LifetimeCases, Prelude, &DropHeld);
}

TEST_F(ScriptLifetime, WhatScriptsBuildStaysOneTreeWithinItsBounds)
{
    // The rows count their refusals through Asserts().
    oxel::test::CExpectAssertReports refused1{"ours()", oxel::test::CExpectAssertReports::AnyCount};
    // These are named locals so that they last until the test ends; a temporary would be gone
    // after its own statement. Each string is the source text of a condition, so rewording that
    // condition in the framework calls for the same change here.
    oxel::test::CExpectAssertReports refused2{"OwnsParent(*parent)", oxel::test::CExpectAssertReports::AnyCount};
    // The widget nesting row expects "2000 1". The root counts as level 1, and levels grows only
    // when a child got a parent, so the chain holds 2000 widgets; the first refused child makes
    // the one report and breaks the loop.
    oxel::test::CExpectAssertReports refused3{"Depth() + _child->Height() <= MaxDepth", oxel::test::CExpectAssertReports::AnyCount};
    // The row on settings groups expects "1 0 nil nil 3". Adding c to g works; adding g to itself,
    // to c, and to c again once c is also under another group gives the three reports. So g keeps
    // one child, c has none, and both deep lookups come to an end.
    oxel::test::CExpectAssertReports refused4{"!_child->HoldsInSubtree(this)", oxel::test::CExpectAssertReports::AnyCount};
    // Nesting 100,000 settings groups makes no report by itself, as the row that expects "100001
    // 100000 0" shows. The single report in the nested boxes row therefore comes from loading the
    // widget, which reports once and not once per box beyond the limit.
    oxel::test::CExpectAssertReports refused5{"within_depth_limit", oxel::test::CExpectAssertReports::AnyCount};
    // No DropHeld here, since none of these rows puts a widget in g_Held. In the row that expects
    // "cdae", removing b leaves a; adding c and d gives a c d; the script's variable c holds node
    // d, so the move puts a behind d, and e follows it: c d a e.
    test::ExpectLifetimeRows(*Lua, BuiltCases, Prelude);
}

// Widgets that only load with the staged templates: the script makes them and loads them with
// the element and templates compiled code hands it.
const core::CSettingsGroup* g_ComboElement = nullptr;
const core::CSettingsGroup* g_Templates = nullptr;

// Reads the pointer at the time of the call, so the script gets whatever SetUp stored last. The
// settings stay owned by the compiled side.
const core::CSettingsGroup* ComboElement() { return g_ComboElement; }
const core::CSettingsGroup* Templates() { return g_Templates; }

// The first press, at (50, 10), opens the box, and its height is read at once as 120. The second,
// at (500, 500), falls outside and closes it, so the height is 20 again. The id is read after
// collect(), when the script's variable c must still keep the widget alive.
const test::LifetimeRow LoadedLifetimeCases[] = {
    {"a combo box that Lua made survives its press's guard",
     "local c = oxel.gui.CComboBoxWidget('c', 0, 0) c.Load(ComboElement(), Templates())"
     " c.OnMouseDown(oxel.misc.IntVector(50, 10), oxel.gui.CBaseWidget.LeftButton, 0, false)"
     " local open = c.GetSize().Y"
     " c.OnMouseDown(oxel.misc.IntVector(500, 500), oxel.gui.CBaseWidget.LeftButton, 0, true) collect()"
     " result = c.GetId().c_str() .. ' ' .. open .. ' ' .. c.GetSize().Y",
     "c 120 20"},
};

// Separate from ScriptLifetime because the combo box needs settings and templates to load. Only
// the two getters are added, so rows run here cannot call MakeHeld, NodeCount or the other
// helpers; the Prelude does not need them.
class ScriptLifetimeLoaded : public test::CGuiFixture
{
protected:
    void SetUp() override
    {
        CGuiFixture::SetUp();
        // Stops before any settings are loaded if the base failed. Both settings pointers and Lua
        // then stay null, which TearDown accepts.
        if (HasFatalFailure())
            return;
        // Only the address is kept, so the loaded group has to stay where it is until TearDown,
        // also across the second LoadSettings call below, because Load uses both together. The
        // width of 200 puts the press at x 50 within the box and the one at x 500 beyond it.
        g_ComboElement = &LoadSettings(R"(<combobox_widget id="c" combobox_template="test" width="200">
    <named_object name="strings"><strings><string text="one"/><string text="two"/></strings></named_object>
  </combobox_widget>)");
        // The wrapping element gives the templates the single root that an XML document needs.
        g_Templates = &LoadSettings("<GUITemplates>" + std::string(StagedTemplates) + "</GUITemplates>");
        Lua = std::make_unique<CLifetimeLua>();
        RegisterFrameworkApi(*Lua);
        Lua->Insert(tether::Declare("")
                        ->AddFunction(tether::Function("ComboElement", &ComboElement))
                        ->AddFunction(tether::Function("Templates", &Templates)));
    }

    void TearDown() override
    {
        // Lua goes first, so that widgets its records still hold are destroyed while the settings
        // they were loaded from exist.
        Lua.reset();
        // Cleared before the base TearDown, so that neither global is left pointing at settings
        // from a finished test.
        g_ComboElement = g_Templates = nullptr;
        CGuiFixture::TearDown();
    }

    std::unique_ptr<CLifetimeLua> Lua;
};

TEST_F(ScriptLifetimeLoaded, LoadedWidgetsThatLuaMadeSurviveTheGuardsTheirEventsTake)
{
    test::ExpectLifetimeRows(*Lua, LoadedLifetimeCases, Prelude);
}

}  // namespace
}  // namespace oxel::lua
