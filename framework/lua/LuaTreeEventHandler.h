// The tree widget's event handler made from a script function: each event calls the function
// by its dotted name with the tree, the event number, the node and the other node or nil.
#pragma once

#include "framework/gui/TreeWidget.h"
#include "framework/lua/LuaLink.h"

#include <string>

namespace oxel::lua {

// Once the host is gone the handler answers false. A missing or failing function, or one that
// answers neither a boolean nor a number, is reported by the host and answers false.
class LuaTreeEventHandler
{
public:
    LuaTreeEventHandler(CLua& _host, const std::string& _name) : m_Host(&_host), m_Name(_name) {}

    bool operator()(gui::CTreeWidget& _tree, const gui::CTreeWidget::Events _event, gui::CTreeWidget::CNode& _node,
                    gui::CTreeWidget::CNode* _other) const;

private:
    CLuaLink m_Host;
    std::string m_Name;                         // its own copy of the name
};

// Gives the tree a handler calling the named function of the host; replaces an earlier one.
void SetEventHandler(gui::CTreeWidget& _tree, CLua& _host, const char* _name);

}  // namespace oxel::lua
