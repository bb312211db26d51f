// The sample tree of the containers panel.
#include "game/DemoTree.h"

#include "framework/graphics/Image.h"
#include "framework/gui/TreeWidget.h"

#include <initializer_list>

namespace brim {

namespace {

using oxel::gui::CTreeWidget;

struct Group
{
    const wchar_t* Text;
    const wchar_t* Icon;
    int UserType;
    // Refers to an array that lives only as long as the groups array in FillDemoTree, so a copy
    // kept past that call would dangle.
    std::initializer_list<const wchar_t*> Leaves;
};

}  // namespace

void FillDemoTree(CTreeWidget& _tree)
{
    const Group groups[] = {
        {L"Levels", L"icon_folder", 1, {L"Meadow", L"Canyon", L"Glacier", L"Harbour"}},
        {L"Sounds", L"icon_folder", 1, {L"click", L"tick", L"slide"}},
        {L"Locked", L"icon_lock", LockedUserType, {L"Secret"}},
    };
    const oxel::graphics::CImage file(L"icon_file");
    // Raised before each add, so the numbers follow the order of adding: Levels 1, Meadow 2 to
    // Harbour 5, Sounds 6, Locked 10, Secret 11, Notes 12. An entry put in between shifts those
    // after it.
    int user_data = 0;
    for (const Group& group : groups)
    {
        CTreeWidget::CNode* node =
            _tree.AddNode(oxel::graphics::CImage(group.Icon), group.Text, nullptr, group.UserType, ++user_data);
        node->RaiseFlag(CTreeWidget::CNode::FlagGroup);
        for (const wchar_t* leaf : group.Leaves)
            _tree.AddNode(file, leaf, node, 0, ++user_data);
    }
    _tree.AddNode(file, L"Notes", nullptr, 0, ++user_data);
    _tree.GetFirstNode()->RaiseFlag(CTreeWidget::CNode::FlagExpanded);
    // Called once, after the last node is added and the flags are raised.
    _tree.UpdateNodes();
}

}  // namespace brim
