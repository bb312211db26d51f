// The containers, editors and tools of the GUI unit: combo box, edit, list, table, tab, tree (with
// its script event handler and its list of selected nodes), transformation and time line.
#include "framework/lua/RegisterGuiClasses.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ComboBoxWidget.h"
#include "framework/gui/EditWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/ListWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/TabWidget.h"
#include "framework/gui/TableWidget.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/gui/TransformationWidget.h"
#include "framework/gui/TreeWidget.h"
#include "framework/lua/CheckedCall.h"
#include "framework/lua/Iterators.h"
#include "framework/lua/Lua.h"
#include "framework/lua/LuaTreeEventHandler.h"
#include "framework/lua/RawCall.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Color.h"
#include "framework/misc/Insets.h"
#include "framework/misc/Location.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <string>

namespace oxel::gui::script {

namespace {

using graphics::CFont;
using graphics::CImage;
using std::wstring;
using CNode = CTreeWidget::CNode;
using CAnimationBarWidget = CTimeLineWidget::CAnimationBarWidget;
using CAnimationWidget = CTimeLineWidget::CAnimationWidget;
using CKeyPointWidget = CTimeLineWidget::CKeyPointWidget;

// The widgets keep the font they are given without changing it; scripts hold fonts read-only.
CEditWidget* MakeEdit(const CImage& _background, const CImage& _cursor, const wstring& _text, const CFont* _font,
                      const Insets<float>& _insets, const wstring& _id, unsigned int _layer, int _mask)
{
    // The CEditWidget constructor wants a mutable CFont*, while the script side can only supply a
    // const one, so the cast bridges the two types for this call. It rests on the widget never
    // writing to the font. If that changed, the widget would alter a font that scripts hold
    // read-only.
    return new CEditWidget(_background, _cursor, _text, const_cast<CFont*>(_font), _insets, _id, _layer, _mask);
}

// The scroll bar comes in as a non-const reference to an intrusive pointer, not as a plain widget.
// DeclareListWidget has to spell the type the same way in its argument list, because CreateBy
// fetches exactly those types and forwards the results here.
CListWidget* MakeList(const CImage& _background, boost::intrusive_ptr<CScrollWidget>& _scroll_bar,
                      const CFont* _font, const wstring& _id, unsigned int _layer, int _mask)
{
    // The scroll bar is passed on in the pointer object it arrived in, so it stays under shared
    // reference counting. Taking a raw pointer here would lose sight of who else holds it.
    return new CListWidget(_background, _scroll_bar, const_cast<CFont*>(_font), _id, _layer, _mask);
}

// Backs the script constructor that takes no arguments. AddFactory is instantiated with an empty
// argument list for it, so CreateBy has nothing to convert and calls this function directly.
CTransformationWidget* MakeTransformation()
{
    // The widget's constructor is given an id in either case. A script that names none gets the
    // default-constructed string here, while a script that has an id uses the Constructor<wstring>
    // form registered beside this factory.
    return new CTransformationWidget(wstring());
}

// Adapts the framework's helper to the shape GlobalMethod binds: a free function whose first
// parameter is the object that the script calls the method on.
void SetEventHandler(CTreeWidget& _tree, lua::CLua& _host, const char* _name)
{
    // The lua:: qualifier is needed. An unqualified call would also find this wrapper, which has
    // the same name and accepts the same arguments.
    lua::SetEventHandler(_tree, _host, _name);
}

// One of two functions registered under the script name AddNode. They differ in the parent
// argument: this one takes five values after the tree (icon, text, parent, user type, user data),
// and AddNodeAtTop takes four. Keep the counts different, since both share one name.
CNode* AddNodeUnder(CTreeWidget& _tree, const CImage& _icon, const wstring& _text, CNode* _parent, int _user_type,
                    int _user_data)
{
    // The parent is passed on as it came. A null one makes this the same call as AddNodeAtTop,
    // which passes nullptr in that place.
    return _tree.AddNode(_icon, _text, _parent, _user_type, _user_data);
}

// The short form of AddNode, for scripts that have no parent to name. It fills the parent place
// with nullptr, so the type and data arguments keep their order: AddNode(icon, text, 1, 7) means
// user type 1 and user data 7.
CNode* AddNodeAtTop(CTreeWidget& _tree, const CImage& _icon, const wstring& _text, int _user_type, int _user_data)
{
    return _tree.AddNode(_icon, _text, nullptr, _user_type, _user_data);
}

// Gives the lookup one fixed signature with a plain int key and a mutable tree, so its address can
// be bound without a cast. The result is a mutable node, on which the flag and data functions
// below can work.
CNode* FindNodeByUserData(CTreeWidget& _tree, int _user_data)
{
    return _tree.FindNodeByUserData(_user_data);
}

// A script cannot receive a pointer through an argument, so the node found comes back as the
// result; the node argument only holds its place. The rectangle is filled in the script's object.
CNode* FindNodeByPos(const CTreeWidget& _tree, const misc::Vector<float>& _position, CNode*,
                     misc::Rect<float>& _rect)
{
    // Starts as null so that a search which leaves the pointer untouched gives the script a null
    // result and not an indeterminate address.
    CNode* node = nullptr;
    // The local pointer takes the place of the script's node argument, which is unnamed above and
    // never read. The rectangle is the caller's own object, so what the tree writes there is seen
    // by the script after the call.
    _tree.FindNodeByPos(_position, node, _rect);
    return node;
}

// Takes the bits as a plain int, the type in which DeclareTreeWidgetNested registers FlagSelected,
// FlagExpanded and FlagGroup. A script can therefore pass those constants straight in.
void RaiseFlag(CNode& _node, int _bits)
{
    _node.RaiseFlag(_bits);
}

// The bool result matters to scripts. Lua counts the number 0 as true, so if a masked number were
// returned instead, a test such as "if node:ReadFlag(bits)" would succeed even with the bits
// clear.
bool ReadFlag(CNode& _node, int _bits)
{
    return _node.ReadFlag(_bits);
}

// The counterpart of RaiseFlag, with the same int argument, so one constant can serve to raise,
// read and clear a flag.
void ClearFlag(CNode& _node, int _bits)
{
    _node.ClearFlag(_bits);
}

// The data is a plain int kept on the node for the script's own use. It is the same kind of value
// that AddNode takes last and that FindNodeByUserData takes as its key.
void SetUserData(CNode& _node, int _data)
{
    _node.SetUserData(_data);
}

// Takes the node as const, unlike SetUserData, so it asks only for read access. That suits nodes
// reached through the const forms of GetFirstNode, GetParent and the sibling calls.
int GetUserData(const CNode& _node)
{
    return _node.GetUserData();
}

// Returns the new bar itself, so a script can go on to call InsertKeyPoint on it without looking
// it up. The methods usable on the result are those declared in DeclareTimeLineWidgetNested.
CAnimationBarWidget* AddAnimationBar(CTimeLineWidget& _time_line, const wstring& _name, int _user_data)
{
    return _time_line.AddAnimationBar(_name, _user_data);
}

// The mutable form of the lookup. It is registered before the const form under the same script
// name, and the two differ in the constness of both the time line and the bar they return.
CAnimationBarWidget* GetAnimationBarByUserData(CTimeLineWidget& _time_line, int _user_data)
{
    return _time_line.GetAnimationBarByUserData(_user_data);
}

// Has a name of its own although the script name is shared. If both functions were C++ overloads,
// the plain address passed to GlobalMethod would be ambiguous and would need a cast.
const CAnimationBarWidget* GetAnimationBarByUserDataConst(const CTimeLineWidget& _time_line, int _user_data)
{
    return _time_line.GetAnimationBarByUserData(_user_data);
}

// The argument order is frame, interpolation, user value. Mind it when changing the call, because
// bool and int convert to each other silently: swapped arguments such as (true, 12, 0) would still
// compile and would mean frame 1 with interpolation on.
CKeyPointWidget* InsertKeyPoint(CAnimationBarWidget& _bar, int _frame, bool _interpolate, int _user_value)
{
    return _bar.InsertKeyPoint(_frame, _interpolate, _user_value);
}

// A nil key point is refused with a report; nothing is removed.
bool RemoveKeyPoint(CAnimationBarWidget& _bar, CKeyPointWidget* _key_point)
{
    // The macro is used as a condition, so it hands back the outcome of the check as well as
    // reporting it. Leaving here keeps a null pointer from being dereferenced in the call below.
    if (!OXEL_ASSERT(_key_point != nullptr))
        return false;
    // The bar's method takes a reference, which is why the pointer has to be tested first. A false
    // result can thus mean either a null argument or the bar's own answer.
    return _bar.RemoveKeyPoint(*_key_point);
}

// Registered for scripts as GetUserData but named differently in C++, because GetUserData above
// already serves tree nodes. A second overload of that name would make its plain address ambiguous
// where the node class is declared.
int GetBarUserData(CAnimationBarWidget& _bar)
{
    return _bar.GetUserData();
}

// Another tree's node is refused, and the script hears of it.
int RemoveNode(tether::CHost& _host, lua_State*, CTreeWidget& _tree, CNode& _node)
{
    // The test stands before the removal so that a refused call returns with the tree untouched.
    // The report's own result is returned as this function's result, which ends the call.
    if (_node.GetParent() != nullptr && !_tree.HoldsNode(_node))
        return lua::impl::ReportRefusedCall(_host, "RemoveNode", "the node is another tree's");
    _tree.RemoveNode(_node);
    // Follows the Lua convention for C functions, where the returned int is the number of results.
    // Zero means the script gets none.
    return 0;
}

}  // namespace

// Shows the pattern that the other functions here follow: allocate the class, set its base, add
// constructors and members by chained calls, and return it as a GenericClass. The caller takes the
// object over; nothing here deletes it or keeps a pointer to it.
GenericClass* DeclareComboBoxWidget()
{
    auto* combo = new CustomClass<CComboBoxWidget>("CComboBoxWidget");
    // CWidget is named as the base, so its declaration belongs before this one; the registering
    // code keeps that order. The constructor takes id, layer and mask, the same last three
    // arguments that MakeEdit and MakeList end with.
    combo->Base<CWidget>()
        ->Constructor<const wstring&, unsigned int, int>()
        ->Method("ClearLines", &CComboBoxWidget::ClearLines)
        ->Method("EnumLines", &CComboBoxWidget::EnumLines)
        ->Method("AddLine", &CComboBoxWidget::AddLine)
        ->Method("GetLine", &CComboBoxWidget::GetLine)
        ->Method("FindLine", &CComboBoxWidget::FindLine)
        ->Method("SetLine", &CComboBoxWidget::SetLine)
        ->Method("RemoveLine", &CComboBoxWidget::RemoveLine)
        ->Method("SelectLine", &CComboBoxWidget::SelectLine)
        ->Method("GetSelectedLine", &CComboBoxWidget::GetSelectedLine)
        ->Method("ShowList", &CComboBoxWidget::ShowList);
    return combo;
}

// Built in three statements, not one chain, because AddFactory is a free function that returns
// nothing and needs the typed CustomClass pointer. Base comes before it and the methods after.
GenericClass* DeclareEditWidget()
{
    auto* edit = new CustomClass<CEditWidget>("CEditWidget");
    edit->Base<CWidget>();
    // The types must follow the parameters of MakeEdit one for one. CreateBy passes the fetched
    // values on by ordinary C++ conversion, so a slip such as int for unsigned int would still
    // compile and would quietly change the signature that the script constructor is registered
    // with.
    AddFactory<CEditWidget, &MakeEdit, const CImage&, const CImage&, const wstring&, const CFont*,
               const Insets<float>&, const wstring&, unsigned int, int>(edit);
    edit->Method("SetEditColors", &CEditWidget::SetEditColors)
        ->Method("SelectText", &CEditWidget::SelectText)
        ->Method("SetText", &CEditWidget::SetText)
        ->Method("GetText", &CEditWidget::GetText)
        ->Method("SetTextJustification", &CEditWidget::SetTextJustification)
        ->Method("SetMaxChars", &CEditWidget::SetMaxChars)
        ->Method("OnTextChanged", &CEditWidget::OnTextChanged);
    return edit;
}

GenericClass* DeclareListWidget()
{
    auto* list = new CustomClass<CListWidget>("CListWidget");
    list->Base<CWidget>();
    // The scroll bar is the second argument, so a script has to create a CScrollWidget before it
    // can create the list.
    AddFactory<CListWidget, &MakeList, const CImage&, boost::intrusive_ptr<CScrollWidget>&, const CFont*,
               const wstring&, unsigned int, int>(list);
    // The enumerators are cast to int, so scripts see plain numbers. The values are taken from the
    // C++ enum at compile time and follow it if it is renumbered, but a script that wrote the
    // number itself would not.
    list->Constant("ListColorTextNormal", static_cast<int>(CListWidget::ListColorTextNormal))
        ->Constant("ListColorTextSelected", static_cast<int>(CListWidget::ListColorTextSelected))
        ->Constant("ListColorTextOver", static_cast<int>(CListWidget::ListColorTextOver))
        ->Constant("ListColorSelection", static_cast<int>(CListWidget::ListColorSelection))
        ->Method("ClearLines", &CListWidget::ClearLines)
        ->Method("EnumLines", &CListWidget::EnumLines)
        ->Method("AddLine", &CListWidget::AddLine)
        ->Method("GetLine", &CListWidget::GetLine)
        ->Method("FindLine", &CListWidget::FindLine)
        ->Method("SetLine", &CListWidget::SetLine)
        ->Method("RemoveLine", &CListWidget::RemoveLine)
        ->Method("SelectLine", &CListWidget::SelectLine)
        ->Method("GetSelectedLine", &CListWidget::GetSelectedLine)
        ->Method("CalcHeightToFitLines", &CListWidget::CalcHeightToFitLines)
        ->Method("SetListHeight", &CListWidget::SetListHeight)
        ->Method("GetScrollWidth", &CListWidget::GetScrollWidth)
        ->Method("SetLineJustifications", &CListWidget::SetLineJustifications)
        ->Method("SetListColors", &CListWidget::SetListColors)
        ->Method("OnLineSelected", &CListWidget::OnLineSelected);
    return list;
}

GenericClass* DeclareTableWidget()
{
    auto* table = new CustomClass<CTableWidget>("CTableWidget");
    // The cast on GetCell picks the mutable overload that takes two int32_t indexes, and the
    // script gets that form alone. A method whose name is overloaded in C++ needs such a cast,
    // since its bare address does not say which one is meant.
    table->Base<CWidget>()
        ->Constructor<const wstring&, unsigned int, int>()
        ->Method("GetCell", static_cast<CWidget* (CTableWidget::*)(int32_t, int32_t)>(&CTableWidget::GetCell))
        ->Method("LoadRow", &CTableWidget::LoadRow)
        ->Method("FitCells", &CTableWidget::FitCells)
        ->Method("GetCellsCount", &CTableWidget::GetCellsCount)
        ->Method("ClearTable", &CTableWidget::ClearTable)
        ->Method("SelectRow", &CTableWidget::SelectRow)
        ->Method("GetSelectedRow", &CTableWidget::GetSelectedRow);
    return table;
}

GenericClass* DeclareTabWidget()
{
    auto* tab = new CustomClass<CTabWidget>("CTabWidget");
    // GetPanelContent is registered twice under one name, once with an int32_t index and once with
    // a wstring. Both forms are const and return a mutable CWidget pointer, so a panel's content
    // can be changed even through a tab widget that is only read.
    tab->Base<CWidget>()
        ->Constructor<const wstring&, unsigned int, int>()
        ->Method("EnumPanels", &CTabWidget::EnumPanels)
        ->Method("SelectPanel", &CTabWidget::SelectPanel)
        ->Method("GetSelectedPanel", &CTabWidget::GetSelectedPanel)
        ->Method("GetPanelContent", static_cast<CWidget* (CTabWidget::*)(int32_t) const>(&CTabWidget::GetPanelContent))
        ->Method("GetPanelContent",
                 static_cast<CWidget* (CTabWidget::*)(const wstring&) const>(&CTabWidget::GetPanelContent));
    return tab;
}

GenericClass* DeclareTreeWidget()
{
    auto* tree = new CustomClass<CTreeWidget>("CTreeWidget");
    // Method binds members of the class, while GlobalMethod binds the free functions above, whose
    // first parameter stands for the tree. A script calls both kinds alike. The constructor takes
    // no id, layer or mask, unlike the combo box, table and tab widgets.
    tree->Base<CWidget>()
        ->Constructor<>()
        ->Constant("EventNodeAdded", static_cast<int>(CTreeWidget::EventNodeAdded))
        ->Constant("EventNodeMoved", static_cast<int>(CTreeWidget::EventNodeMoved))
        ->Constant("EventNodeRemoved", static_cast<int>(CTreeWidget::EventNodeRemoved))
        ->Constant("EventCheckNodeParent", static_cast<int>(CTreeWidget::EventCheckNodeParent))
        ->Constant("EventIconClicked", static_cast<int>(CTreeWidget::EventIconClicked))
        ->Constant("EventTextDoubleClick", static_cast<int>(CTreeWidget::EventTextDoubleClick))
        ->Constant("EventOnNodeSelection", static_cast<int>(CTreeWidget::EventOnNodeSelection))
        ->GlobalMethod("SetEventHandler", &SetEventHandler)
        ->GlobalMethod("AddNode", &AddNodeUnder)
        ->GlobalMethod("AddNode", &AddNodeAtTop)
        ->Method("MoveNode", &CTreeWidget::MoveNode)
        ->Method("UpdateNodes", &CTreeWidget::UpdateNodes)
        ->Method("Clear", &CTreeWidget::Clear)
        ->Method("ScrollToNode", &CTreeWidget::ScrollToNode)
        ->GlobalMethod("FindNodeByPos", &FindNodeByPos)
        ->GlobalMethod("FindNodeByUserData", &FindNodeByUserData)
        ->Method("GetFirstNode", static_cast<CNode* (CTreeWidget::*)()>(&CTreeWidget::GetFirstNode))
        ->Method("GetFirstNode", static_cast<const CNode* (CTreeWidget::*)() const>(&CTreeWidget::GetFirstNode))
        ->Method("GetSelectedNodes", &CTreeWidget::GetSelectedNodes)
        ->Method("ClearSelection", &CTreeWidget::ClearSelection)
        ->Method("SetScrollValue", &CTreeWidget::SetScrollValue)
        ->Method("GetScrollValue", &CTreeWidget::GetScrollValue);
    // RemoveNode goes in by AddRaw because it needs the host and the Lua state to report a refused
    // node, and the other bindings do not receive both. Just CNode& is listed as an argument: the
    // host, the state and the tree itself are not script arguments.
    lua::AddRaw<CTreeWidget, &RemoveNode, CNode&>(tree, "RemoveNode", false);
    return tree;
}

Declarator* DeclareTreeWidgetNested()
{
    // No constructor is registered for nodes. Scripts receive them from the tree, through AddNode,
    // the Find functions or GetFirstNode, and so cannot make one that belongs to no tree.
    auto* node = new CustomClass<CNode>("CNode");
    // The walking calls are registered in pairs. The mutable form returns a mutable node and the
    // const form a const one, so access that starts read-only stays read-only from GetFirstNode
    // through GetFirstChild and GetNextSibling. A new walking method should come in both forms
    // too.
    node->Constant("FlagSelected", static_cast<int>(CNode::FlagSelected))
        ->Constant("FlagExpanded", static_cast<int>(CNode::FlagExpanded))
        ->Constant("FlagGroup", static_cast<int>(CNode::FlagGroup))
        ->Method("GetIcon", static_cast<const CImage& (CNode::*)() const>(&CNode::GetIcon))
        ->Method("GetIcon", static_cast<CImage& (CNode::*)()>(&CNode::GetIcon))
        ->Method("SetText", &CNode::SetText)
        ->Method("GetText", &CNode::GetText)
        ->GlobalMethod("SetUserData", &SetUserData)
        ->GlobalMethod("GetUserData", &GetUserData)
        ->Method("SetUserType", &CNode::SetUserType)
        ->Method("GetUserType", &CNode::GetUserType)
        ->Method("GetParent", static_cast<CNode* (CNode::*)()>(&CNode::GetParent))
        ->Method("GetParent", static_cast<const CNode* (CNode::*)() const>(&CNode::GetParent))
        ->Method("GetFirstChild", static_cast<CNode* (CNode::*)()>(&CNode::GetFirstChild))
        ->Method("GetFirstChild", static_cast<const CNode* (CNode::*)() const>(&CNode::GetFirstChild))
        ->Method("GetNextSibling", static_cast<CNode* (CNode::*)()>(&CNode::GetNextSibling))
        ->Method("GetNextSibling", static_cast<const CNode* (CNode::*)() const>(&CNode::GetNextSibling))
        ->Method("GetPrevSibling", static_cast<CNode* (CNode::*)()>(&CNode::GetPrevSibling))
        ->Method("GetPrevSibling", static_cast<const CNode* (CNode::*)() const>(&CNode::GetPrevSibling))
        ->GlobalMethod("RaiseFlag", &RaiseFlag)
        ->GlobalMethod("ReadFlag", &ReadFlag)
        ->GlobalMethod("ClearFlag", &ClearFlag);
    // Uses the same name as the class made by DeclareTreeWidget, which is why this declarator has
    // to be merged right after that class. Changing one name means changing the other.
    return tether::Declare("CTreeWidget")
        ->AddClass(node)
        ->Merge(tether::DeclareContainer<CTreeWidget::SelectedNodesT>("SelectedNodesT"));
}

GenericClass* DeclareTransformationWidget()
{
    using misc::Location;
    auto* transformation = new CustomClass<CTransformationWidget>("CTransformationWidget");
    transformation->Base<CWidget>();
    // With no types after the function, the argument pack is empty and this becomes the
    // constructor without arguments. The chain below adds the form that takes an id, so scripts
    // can use either.
    AddFactory<CTransformationWidget, &MakeTransformation>(transformation);
    transformation->Constructor<wstring>()
        ->Constant("FlagCanResize", static_cast<int>(CTransformationWidget::FlagCanResize))
        ->Constant("FlagCanRotate", static_cast<int>(CTransformationWidget::FlagCanRotate))
        ->Constant("FlagCanDistort", static_cast<int>(CTransformationWidget::FlagCanDistort))
        ->Constant("FlagMaintainRatio", static_cast<int>(CTransformationWidget::FlagMaintainRatio))
        ->Constant("NoDrag", static_cast<int>(CTransformationWidget::NoDrag))
        ->Constant("DragResizePoint", static_cast<int>(CTransformationWidget::DragResizePoint))
        ->Constant("DragRotatePoint", static_cast<int>(CTransformationWidget::DragRotatePoint))
        ->Constant("DragPivotPoint", static_cast<int>(CTransformationWidget::DragPivotPoint))
        ->Constant("DragAll", static_cast<int>(CTransformationWidget::DragAll))
        ->Method("SetLocation", &CTransformationWidget::SetLocation)
        ->Method("GetLocation", &CTransformationWidget::GetLocation)
        ->Method("AdaptTransformingLocations", &CTransformationWidget::AdaptTransformingLocations)
        ->Method("FitLocation", &CTransformationWidget::FitLocation)
        ->Method("SetPivot", &CTransformationWidget::SetPivot)
        ->Method("GetPivot", &CTransformationWidget::GetPivot)
        ->Method("PivotToCenter", &CTransformationWidget::PivotToCenter)
        ->Method("SetTransformFlags", &CTransformationWidget::SetTransformFlags)
        ->Method("GetTransformFlags", &CTransformationWidget::GetTransformFlags)
        ->Method("BeginMoving", &CTransformationWidget::BeginMoving)
        ->Method("EndMoving", &CTransformationWidget::EndMoving)
        ->Method("Move", &CTransformationWidget::Move)
        ->Method("ResetTransformingLocations", &CTransformationWidget::ResetTransformingLocations)
        ->Method("AddTransformingLocation", &CTransformationWidget::AddTransformingLocation)
        ->Method("GetFirstTransformingLocation", &CTransformationWidget::GetFirstTransformingLocation)
        ->Method("GetNextTransformingLocation", &CTransformationWidget::GetNextTransformingLocation)
        ->Method("GetDragType", &CTransformationWidget::GetDragType);
    return transformation;
}

GenericClass* DeclareTimeLineWidget()
{
    // No constructor is registered, so a script cannot create a time line and works on one that it
    // is given by other code.
    auto* time_line = new CustomClass<CTimeLineWidget>("CTimeLineWidget");
    // GetAnimationBars has a mutable and a const form that return different iterator types. Each
    // type needs a class of its own, and both are added in DeclareTimeLineWidgetNested, so a
    // change of iterator type here has to be matched there.
    time_line->Base<CWidget>()
        ->Method("GetCurrentFrame", &CTimeLineWidget::GetCurrentFrame)
        ->Method("SetCurrentFrame", &CTimeLineWidget::SetCurrentFrame)
        ->Method("GetFramesPerSecond", &CTimeLineWidget::GetFramesPerSecond)
        ->Method("GetTotalFrames", &CTimeLineWidget::GetTotalFrames)
        ->Method("IsDraggable", &CTimeLineWidget::IsDraggable)
        ->Method("SetDraggable", &CTimeLineWidget::SetDraggable)
        ->Method("FrameToTime", &CTimeLineWidget::FrameToTime)
        ->Method("TimeToFrame", &CTimeLineWidget::TimeToFrame)
        ->Method("GetFrameByPos", &CTimeLineWidget::GetFrameByPos)
        ->Method("GetPosByFrame", &CTimeLineWidget::GetPosByFrame)
        ->Method("EnumAnimationBars", &CTimeLineWidget::EnumAnimationBars)
        ->GlobalMethod("AddAnimationBar", &AddAnimationBar)
        ->GlobalMethod("GetAnimationBarByUserData", &GetAnimationBarByUserData)
        ->GlobalMethod("GetAnimationBarByUserData", &GetAnimationBarByUserDataConst)
        ->Method("GetSelectedKeyPoint", &CTimeLineWidget::GetSelectedKeyPoint)
        ->Method("GetSelectedAnimation", &CTimeLineWidget::GetSelectedAnimation)
        ->Method("RemoveAnimationBar", &CTimeLineWidget::RemoveAnimationBar)
        ->Method("Clear", &CTimeLineWidget::Clear)
        ->Method("GetAnimationBars", static_cast<CTimeLineWidget::AnimationBarIteratorT (CTimeLineWidget::*)()>(
                                         &CTimeLineWidget::GetAnimationBars))
        ->Method("GetAnimationBars",
                 static_cast<CTimeLineWidget::ConstAnimationBarIteratorT (CTimeLineWidget::*)() const>(
                     &CTimeLineWidget::GetAnimationBars))
        ->Method("SetScrollValue", &CTimeLineWidget::SetScrollValue)
        ->Method("GetScrollValue", &CTimeLineWidget::GetScrollValue);
    return time_line;
}

Declarator* DeclareTimeLineWidgetNested()
{
    // No base is named for the bar, the animation or the key point, so scripts reach just the
    // members listed for each, not those of CWidget.
    auto* bar = new CustomClass<CAnimationBarWidget>("CAnimationBarWidget");
    bar->Method("EnumKeyPoints", &CAnimationBarWidget::EnumKeyPoints)
        ->GlobalMethod("InsertKeyPoint", &InsertKeyPoint)
        ->GlobalMethod("RemoveKeyPoint", &RemoveKeyPoint)
        ->Method("GetKeyPoints", static_cast<CAnimationBarWidget::KeyPointIteratorT (CAnimationBarWidget::*)()>(
                                     &CAnimationBarWidget::GetKeyPoints))
        ->Method("GetKeyPoints",
                 static_cast<CAnimationBarWidget::ConstKeyPointIteratorT (CAnimationBarWidget::*)() const>(
                     &CAnimationBarWidget::GetKeyPoints))
        ->Method("GetKeyPointByFrame",
                 static_cast<CKeyPointWidget* (CAnimationBarWidget::*)(int32_t)>(&CAnimationBarWidget::GetKeyPointByFrame))
        ->Method("GetKeyPointByFrame", static_cast<const CKeyPointWidget* (CAnimationBarWidget::*)(int32_t) const>(
                                           &CAnimationBarWidget::GetKeyPointByFrame))
        ->Method("GetNearestKeyPointByFrame", static_cast<CKeyPointWidget* (CAnimationBarWidget::*)(int32_t)>(
                                                  &CAnimationBarWidget::GetNearestKeyPointByFrame))
        ->Method("GetNearestKeyPointByFrame",
                 static_cast<const CKeyPointWidget* (CAnimationBarWidget::*)(int32_t) const>(
                     &CAnimationBarWidget::GetNearestKeyPointByFrame))
        ->Method("IsKeyPointSelected", &CAnimationBarWidget::IsKeyPointSelected)
        ->Method("GetAnimations", static_cast<CAnimationBarWidget::AnimationIteratorT (CAnimationBarWidget::*)()>(
                                      &CAnimationBarWidget::GetAnimations))
        ->Method("GetAnimations",
                 static_cast<CAnimationBarWidget::ConstAnimationIteratorT (CAnimationBarWidget::*)() const>(
                     &CAnimationBarWidget::GetAnimations))
        ->Method("Clear", &CAnimationBarWidget::Clear)
        ->Method("GetSelectedKeyPoint", &CAnimationBarWidget::GetSelectedKeyPoint)
        ->Method("GetSelectedAnimation", &CAnimationBarWidget::GetSelectedAnimation)
        ->GlobalMethod("GetUserData", &GetBarUserData);

    auto* animation = new CustomClass<CAnimationWidget>("CAnimationWidget");
    // GetLeft and GetRight are bound in their const forms alone, so the key points at the ends of
    // an animation come back read-only. To move or restyle one, a script goes through the bar, for
    // example with the mutable GetKeyPointByFrame.
    animation->Method("SetAssigned", &CAnimationWidget::SetAssigned)
        ->Method("GetLeft", static_cast<const CKeyPointWidget* (CAnimationWidget::*)() const>(&CAnimationWidget::GetLeft))
        ->Method("GetRight",
                 static_cast<const CKeyPointWidget* (CAnimationWidget::*)() const>(&CAnimationWidget::GetRight));

    auto* key_point = new CustomClass<CKeyPointWidget>("CKeyPointWidget");
    // Nothing here creates or removes a key point. That is left to InsertKeyPoint and
    // RemoveKeyPoint on the bar.
    key_point->Method("SetInterpolate", &CKeyPointWidget::SetInterpolate)
        ->Method("IsInterpolate", &CKeyPointWidget::IsInterpolate)
        ->Method("SetFrame", &CKeyPointWidget::SetFrame)
        ->Method("GetFrame", &CKeyPointWidget::GetFrame)
        ->Method("SetLock", &CKeyPointWidget::SetLock)
        ->Method("IsLock", &CKeyPointWidget::IsLock)
        ->Method("IsSelected", &CKeyPointWidget::IsSelected)
        ->Method("SetState", &CKeyPointWidget::SetState)
        ->Method("AddStateImage", &CKeyPointWidget::AddStateImage)
        ->Method("ClearStates", &CKeyPointWidget::ClearStates);

    using Pair = CTimeLineWidget::AnimationBarPair;
    auto* pair = new CustomClass<Pair>("");
    // Property is given pointers to data members, not to functions, so scripts use first and
    // second as fields and without call brackets.
    pair->Constructor<>()->Property("first", &Pair::first)->Property("second", &Pair::second);

    // Gathers the helper types that the bindings above hand out: three widgets, the pair, three
    // pointer classes, and a mutable and a const iterator for key points, animations and bars. A
    // binding that returns a new pointer or iterator type needs its class added to this chain.
    return tether::Declare("CTimeLineWidget")
        ->AddClass(bar)
        ->AddClass(animation)
        ->AddClass(key_point)
        ->AddClass(pair)
        ->AddClass(DeclarePointer<CAnimationBarWidget>("CAnimationBarWidgetPtrT"))
        ->AddClass(DeclarePointer<CKeyPointWidget>("CKeyPointWidgetPtrT"))
        ->AddClass(DeclarePointer<CAnimationWidget>("CAnimationWidgetPtrT"))
        ->AddClass(misc::DeclareIterator<CAnimationBarWidget::KeyPointIteratorT>("KeyPointIteratorT"))
        ->AddClass(misc::DeclareConstIterator<CAnimationBarWidget::ConstKeyPointIteratorT>("ConstKeyPointIteratorT"))
        ->AddClass(misc::DeclareIterator<CAnimationBarWidget::AnimationIteratorT>("AnimationIteratorT"))
        ->AddClass(misc::DeclareConstIterator<CAnimationBarWidget::ConstAnimationIteratorT>("ConstAnimationIteratorT"))
        ->AddClass(misc::DeclareIterator<CTimeLineWidget::AnimationBarIteratorT>("AnimationBarIteratorT"))
        ->AddClass(misc::DeclareConstIterator<CTimeLineWidget::ConstAnimationBarIteratorT>(
            "ConstAnimationBarIteratorT"));
}

}  // namespace oxel::gui::script
