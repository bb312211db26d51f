// The widget whose behaviour is written in Lua: each event, its drawing, update, child actions
// and loading first call a function of its Lua table and fall back to the plain widget.
#pragma once

#include "framework/gui/Widget.h"
#include "framework/lua/LuaLink.h"

#include <string>

namespace oxel::gui {

// The functions are looked up as "<table>.<Name>" in the host; the widget itself is the first
// argument of each. Without a host or a table name it behaves exactly like a CWidget.
class CLuaWidget : public CWidget
{
public:
    CLuaWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CLuaWidget() override;

    // The host registered under the id, or none.
    void SetLua(const std::wstring& _id);
    // Stores the table's name; with a host, the table's ".__CreateInstance" may answer the name
    // of an instance table of this widget's own, which is stored instead.
    void SetOverloadTable(const std::string& _table);
    const std::string& GetOverloadTable() const { return m_OverloadTable; }

    bool OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;
    void DoUpdate() override;
    // Keys "lua" (the host's id) and "lua_overload_table"; then the table's ".Load".
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;

private:
    bool HasScript() const { return m_Lua && !m_OverloadTable.empty(); }
    std::string FunctionName(const char* _suffix) const { return m_OverloadTable + _suffix; }

    lua::CLuaLink m_Lua;                        // null once the host is gone
    std::string m_OverloadTable;                // dotted name of the Lua table
};

}  // namespace oxel::gui
