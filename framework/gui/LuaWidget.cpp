// The Lua-scripted widget: every operation asks its Lua table first.
#include "framework/gui/LuaWidget.h"

#include "binding/CallGuard.h"
#include "binding/CallLuaFunction.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/LayoutBox.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/lua/Lua.h"
#include "framework/misc/StringConversions.h"

namespace oxel::gui {

CLuaWidget::CLuaWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask)
{
}

CLuaWidget::~CLuaWidget()
{
    m_OverloadTable.clear();
}

void CLuaWidget::SetLua(const std::wstring& _id)
{
    m_Lua = lua::GetLua(_id);
}

void CLuaWidget::SetOverloadTable(const std::string& _table)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    m_OverloadTable = _table;
    // Without a name there is no table to ask, and nothing to report.
    if (!HasScript())
        return;
    const std::string instance = tether::CallLuaFunction<std::string>(*m_Lua, FunctionName(".__CreateInstance"), 0);
    if (!instance.empty())
        m_OverloadTable = instance;
}

bool CLuaWidget::OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() &&
        tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnChar", 5, this, _char, _modifiers, _lparam, _broadcast))
        return true;
    return CWidget::OnChar(_char, _modifiers, _lparam, _broadcast);
}

bool CLuaWidget::OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() &&
        tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnKeyDown", 5, this, _key, _modifiers, _lparam, _broadcast))
        return true;
    return CWidget::OnKeyDown(_key, _modifiers, _lparam, _broadcast);
}

bool CLuaWidget::OnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() &&
        tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnKeyUp", 5, this, _key, _modifiers, _lparam, _broadcast))
        return true;
    return CWidget::OnKeyUp(_key, _modifiers, _lparam, _broadcast);
}

bool CLuaWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() &&
        tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnMouseMove", 4, this, _point, _modifiers, _broadcast))
        return true;
    return CWidget::OnMouseMove(_point, _modifiers, _broadcast);
}

bool CLuaWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() && tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnMouseDown", 5, this, _point, _button,
                                                     _modifiers, _broadcast))
        return true;
    return CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
}

bool CLuaWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() && tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnMouseUp", 5, this, _point, _button,
                                                     _modifiers, _broadcast))
        return true;
    return CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
}

bool CLuaWidget::OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() &&
        tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnDoubleClick", 4, this, _point, _modifiers, _broadcast))
        return true;
    return CWidget::OnDoubleClick(_point, _modifiers, _broadcast);
}

bool CLuaWidget::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() && tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnMouseWheel", 5, this, _point, _steps,
                                                     _modifiers, _broadcast))
        return true;
    return CWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast);
}

void CLuaWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    const bool handled = HasScript() &&
        tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnChildAction", 3, this, _action, _child);
    // The script may have changed what widgets measure without telling the layout.
    CLayoutBox::ForgetMeasures();
    if (handled)
        return;
    CWidget::OnChildAction(_action, _child);
}

void CLuaWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() && tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "DoDraw", 2, this, _renderer))
        return;
    CWidget::DoDraw(_renderer);
}

void CLuaWidget::DoUpdate()
{
    tether::CallGuard guard(this);   // the hook may let go of this widget
    if (HasScript() && tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "DoUpdate", 1, this))
        return;
    CWidget::DoUpdate();
}

void CLuaWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    tether::CallGuard guard(this);   // the hook may let go of this widget
    CWidget::Load(_element, _templates);
    SetLua(_element.GetValue(L"lua"));
    SetOverloadTable(misc::ToNarrow(_element.GetValue(L"lua_overload_table"), misc::CodePageSystem));
    if (HasScript())
        tether::CallLuaFunction(*m_Lua, FunctionName(".Load"), 3, this, &_element, &_templates);
    // The script may have changed what widgets measure without telling the layout.
    CLayoutBox::ForgetMeasures();
}

}  // namespace oxel::gui
