// The sample tree of the containers panel: what the program puts into it.
#pragma once

namespace oxel::gui { class CTreeWidget; }

namespace brim {

// The user type of the group that takes no nodes; the script's handler refuses moves into it.
constexpr int LockedUserType = 2;

// Fills the tree with groups and leaves with icons. The panel's script gives the tree its event
// handler.
void FillDemoTree(oxel::gui::CTreeWidget& _tree);

}  // namespace brim
