// The tree widget's script event handler.
#include "framework/lua/LuaTreeEventHandler.h"

#include "framework/lua/Lua.h"

namespace oxel::lua {

// Forwards a tree event to a script function and turns its answer into a bool; SetEventHandler
// puts such a handler into a tree.
bool LuaTreeEventHandler::operator()(gui::CTreeWidget& _tree, const gui::CTreeWidget::Events _event,
                                     gui::CTreeWidget::CNode& _node, gui::CTreeWidget::CNode* _other) const
{
    CLua* host = m_Host;
    if (host == nullptr)
        return false;
    gui::CTreeWidget* tree = &_tree;
    gui::CTreeWidget::CNode* node = &_node;
    return tether::CallLuaFunction<bool>(*host, m_Name, 4, tree, static_cast<int>(_event), node, _other);
}

void SetEventHandler(gui::CTreeWidget& _tree, CLua& _host, const char* _name)
{
    // A null name becomes the empty text, since a std::string cannot be made from null.
    _tree.SetEventHandler(gui::CTreeWidget::EventHandlerT(LuaTreeEventHandler(_host, _name != nullptr ? _name : "")));
}

}  // namespace oxel::lua
