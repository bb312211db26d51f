// The sample tree of the containers panel: what the program puts into it.
#pragma once

namespace oxel::gui { class CTreeWidget; }
namespace oxel::lua { class CLua; }

namespace brim {

// The user type of the group that takes no nodes; the script's handler refuses moves into it.
constexpr int LockedUserType = 2;

// Fills the tree with groups and leaves with icons and, when there are scripts, hands its events
// to "containers.OnTreeEvent" of that host.
void FillDemoTree(oxel::gui::CTreeWidget& _tree, oxel::lua::CLua* _scripts);

}  // namespace brim
