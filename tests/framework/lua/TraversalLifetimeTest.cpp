// Lists that scripts change while the framework walks them, and trees that scripts try to close
// on themselves. A change of a widget's children asked during a walk of them waits for the end
// of the outermost walk; a widget, window or node that would come under itself, or a node of
// another tree, is refused with a report. Each row is a script, the value it leaves in
// "result" and the reports it must make; the sanitizer build checks that no row touches freed
// memory.
#include "framework/lua/RegisterFramework.h"

#include "framework/lua/Lua.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace oxel::lua {
namespace {

class CTraversalLua : public test::CTextReportingLua
{
public:
    CTraversalLua() : CTextReportingLua(L"ui") {}
};

// Widgets whose hooks are the tables named after them; "seen" lists the hooks that ran. The
// widgets are held by their parent alone once "collect" has run, so that a list node freed
// under a walk takes its widget along. A later child of a list lies in front: drawing, which
// runs back to front, steps from the front child onto the node of the one behind it.
const char* const Prelude = R"(
renderer = oxel.core.g_Application.GetRenderer()
seen = ''
function collect() collectgarbage() collectgarbage() end
function Hooked(parent, id, table)
    local w = oxel.gui.CLuaWidget(id, 0, 0)
    w.SetOverloadTable(table)
    w.SetLua('ui')
    w.SetSize(10, 10)
    parent.AddWidget(w)
end
function Order(widget)
    local text = ''
    local it = widget.GetWidgets()
    while not it.IsEnd() do text = text .. it.Get().get().GetId().c_str() it.Next() end
    return text
end
clearing = {}
function clearing.DoDraw(w) seen = seen .. w.GetId().c_str() parent.RemoveAllWidgets() return false end
function clearing.DoUpdate(w) seen = seen .. w.GetId().c_str() parent.RemoveAllWidgets() return false end
function clearing.OnMouseDown(w) seen = seen .. w.GetId().c_str() parent.RemoveAllWidgets() return false end
plain = {}
function plain.DoDraw(w) seen = seen .. w.GetId().c_str() return false end
dropping = {DoDraw = plain.DoDraw}
function dropping.OnMouseDown(w) seen = seen .. '!' parent.RemoveAllWidgets() return false end
moving = {}
function moving.DoDraw(w) seen = seen .. w.GetId().c_str() parent.LayChildWidgetInFront(parent.GetWidget('a').get(), w) return false end
clicking = {}
function clicking.DoDraw(w)
    seen = seen .. w.GetId().c_str()
    parent.OnMouseDown(oxel.misc.IntVector(5, 5), 0, 0, false)
    seen = seen .. tostring(parent.GetWidget('a').get())
    return false
end
function clicking.OnMouseDown(w) return false end
closing = {}
function closing.DoDraw(w) seen = seen .. w.GetId().c_str() parent.RemoveChildWindow() return false end
)";

const test::LifetimeRow TraversalCases[] = {
    {"a child's draw that removes every child of its parent ends the draw's walk",
     "parent = oxel.gui.CWidget('p', 0, 0) Hooked(parent, 'a', 'plain') Hooked(parent, 'b', 'clearing') collect()"
     " parent.Draw(renderer) result = seen .. '|' .. Order(parent) parent = nil",
     "ab|"},
    {"a child's update that removes every child of its parent ends the update's walk",
     "parent = oxel.gui.CWidget('p', 0, 0) Hooked(parent, 'a', 'clearing') Hooked(parent, 'b', 'clearing') collect()"
     " parent.Update() result = seen .. '|' .. Order(parent) parent = nil",
     "b|"},
    {"a click that removes every child of its parent reaches no child after it",
     "parent = oxel.gui.CWidget('p', 0, 0) Hooked(parent, 'a', 'clearing') Hooked(parent, 'b', 'clearing') collect()"
     " parent.OnMouseDown(oxel.misc.IntVector(5, 5), 0, 0, false) result = seen .. '|' .. Order(parent) parent = nil",
     "b|"},
    {"a move in front asked during a draw waits for the end of the draw",
     "parent = oxel.gui.CWidget('p', 0, 0) Hooked(parent, 'a', 'plain') Hooked(parent, 'b', 'moving') collect()"
     " parent.Draw(renderer) result = seen .. '|' .. Order(parent) parent = nil",
     "ab|ab"},
    {"children cleared by a click inside a draw go when the draw's walk ends",
     "parent = oxel.gui.CWidget('p', 0, 0) Hooked(parent, 'a', 'dropping') Hooked(parent, 'b', 'clicking') collect()"
     " parent.Draw(renderer) result = seen .. '|' .. Order(parent) parent = nil",
     "ab!nil|"},
    {"a child window whose drawing closes it is drawn to its end",
     "parent = oxel.gui.CBaseWindow('p') do local child = oxel.gui.CBaseWindow('c') Hooked(child, 'a', 'closing')"
     " parent.AddChildWindow(oxel.gui.CBaseWindowPtrT(child)) end collect()"
     " parent.Draw(renderer) result = seen .. tostring(parent.GetChildWindow().get()) parent = nil",
     "anil"},
    {"a widget is refused as its own child",
     "local w = oxel.gui.CWidget('w', 0, 0) w.AddWidget(oxel.gui.CWidgetPtrT(w))"
     " result = tostring(w.GetWidget('w').get()) .. w.GetChildrenBroadcastMask()",
     "nil0", "'AddWidget': the widget is this one or holds it; nothing done."},
    {"two widgets are refused as each other's child, and a ring of three as well",
     "local a = oxel.gui.CWidget('a', 0, 0) local b = oxel.gui.CWidget('b', 0, 0) local c = oxel.gui.CWidget('c', 0, 0)"
     " a.AddWidget(b) b.AddWidget(a) b.AddWidget(c) c.AddWidget(a)"
     " result = Order(a) .. Order(b) .. Order(c) .. a.GetChildrenBroadcastMask()",
     "bc0",
     "'AddWidget': the widget is this one or holds it; nothing done.\n"
     "'AddWidget': the widget is this one or holds it; nothing done."},
    {"a window is refused as its own child window",
     "local w = oxel.gui.CBaseWindow('w') w.AddChildWindow(oxel.gui.CBaseWindowPtrT(w))"
     " result = tostring(w.GetChildWindow().get())",
     "nil", "'AddChildWindow': the window is this one or shows it; nothing done."},
    {"a window that shows another is refused as its child window, also as a dialog",
     "local a = oxel.gui.CBaseWindow('a') local b = oxel.gui.CBaseWindow('b')"
     " a.AddChildWindow(oxel.gui.CBaseWindowPtrT(b)) b.AddChildWindow(oxel.gui.CBaseWindowPtrT(a))"
     " local modal = b.DoModal(oxel.gui.CBaseWindowPtrT(a))"
     " result = tostring(b.GetChildWindow().get()) .. modal .. a.GetChildWindow().get().GetId().c_str()",
     "nil0b",
     "'AddChildWindow': the window is this one or shows it; nothing done.\n"
     "'DoModal': the window is this one or shows it; nothing done."},
    {"a tree removes no node of another tree",
     "local icon = oxel.graphics.CImage('') local t1 = oxel.gui.CTreeWidget() local t2 = oxel.gui.CTreeWidget()"
     " local n = t1.AddNode(icon, 'n', 0, 0) t2.RemoveNode(n) collect()"
     " result = tostring(t1.GetFirstNode().GetText()) .. tostring(n.GetParent() ~= nil)",
     "ntrue", "'RemoveNode': the node is another tree's; nothing done."},
};

class TraversalLifetime : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<CTraversalLua>();
        RegisterFrameworkApi(*Lua);
    }

    void TearDown() override
    {
        Lua.reset();
        CWidgetFixture::TearDown();
    }

    std::unique_ptr<CTraversalLua> Lua;
};

TEST_F(TraversalLifetime, ListsChangedDuringTheirWalksAndTreesThatWouldHoldThemselves)
{
    test::ExpectLifetimeRows(*Lua, TraversalCases, Prelude);
}

}  // namespace
}  // namespace oxel::lua
