// The widget factory: registration order, the standard types and unknown names.
#include "framework/gui/WidgetFactory.h"

#include "framework/gui/ButtonWidget.h"
#include "framework/gui/CheckboxWidget.h"
#include "framework/gui/ComboBoxWidget.h"
#include "framework/gui/EditWidget.h"
#include "framework/gui/ImageBoxWidget.h"
#include "framework/gui/ListWidget.h"
#include "framework/gui/LuaWidget.h"
#include "framework/gui/ProgressBarWidget.h"
#include "framework/gui/RadioButtonGroupWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/SliderWidget.h"
#include "framework/gui/TabWidget.h"
#include "framework/gui/TableWidget.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/gui/ToolbarWidget.h"
#include "framework/gui/TransformationWidget.h"
#include "framework/gui/TreeWidget.h"

#include <gtest/gtest.h>

#include <string>

namespace oxel::gui {
namespace {

// Stands for a type a later layer registers during static initialisation.
class CStaticWidget : public CWidget
{
public:
    // Takes no arguments because the registrar gets just the class and a name, so it has nothing
    // to pass on.
    CStaticWidget() : CWidget(L"static", 0, 0) {}
};

// At namespace scope, so the name is registered before main runs, ahead of any test's call to
// RegisterStandardWidgets.
const WidgetRegistrar<CStaticWidget> StaticRegistrar(L"static_test_widget");

// True when the object made for the name is a T or derives from T. An unknown name doesn't give
// false: CreateObject throws, and the exception ends the calling test as a failure.
template <typename T>
bool Makes(const std::wstring& _name)
{
    // The smart pointer holds the new widget for the length of the check and drops it on return,
    // whichever way the cast goes.
    boost::intrusive_ptr<CWidget> widget(WidgetFactory::Instance().CreateObject(_name));
    return dynamic_cast<T*>(widget.get()) != nullptr;
}

TEST(WidgetFactory, StaticRegistrationsWorkBeforeTheStandardOnesAndTheFirstNameWins)
{
    // Has to come before RegisterStandardWidgets, or it would not show that a static registration
    // works by itself.
    EXPECT_TRUE(Makes<CStaticWidget>(L"static_test_widget"));
    RegisterStandardWidgets();
    EXPECT_TRUE(Makes<CStaticWidget>(L"static_test_widget"));
    // A second registration of a standard name changes nothing.
    EXPECT_FALSE(WidgetFactory::Instance().Register(L"tab_widget", [] { return static_cast<CWidget*>(new CStaticWidget()); }));
    // The refused creator would have made a CStaticWidget, so the cast tells which of the two
    // registrations is in use.
    EXPECT_TRUE(Makes<CTabWidget>(L"tab_widget"));
}

TEST(WidgetFactory, TheStandardTypesMakeTheirClassesUnloaded)
{
    // Each test makes this call itself, so it passes when run alone. After an earlier test the
    // names are already taken, and the first registration stays.
    RegisterStandardWidgets();
    EXPECT_TRUE(Makes<CListWidget>(L"list_widget"));
    EXPECT_TRUE(Makes<CComboBoxWidget>(L"combobox_widget"));
    EXPECT_TRUE(Makes<CEditWidget>(L"edit_widget"));
    EXPECT_TRUE(Makes<CTableWidget>(L"table_widget"));
    EXPECT_TRUE(Makes<CTreeWidget>(L"tree_widget"));
    EXPECT_TRUE(Makes<CLuaWidget>(L"lua_widget"));
    EXPECT_TRUE(Makes<CTimeLineWidget>(L"time_line_widget"));

    // Nothing calls Load on these widgets, so the values checked below are the ones construction
    // leaves.
    boost::intrusive_ptr<CWidget> combo(WidgetFactory::Instance().CreateObject(L"combobox_widget"));
    // Compares the whole mask, so an extra broadcast bit fails as a missing one does.
    EXPECT_EQ(CWidget::BroadcastOnMouseDown, combo->GetBroadcastMask());
    boost::intrusive_ptr<CWidget> tool(WidgetFactory::Instance().CreateObject(L"transformation_widget"));
    EXPECT_EQ(CWidget::BroadcastOnMouseMove | CWidget::BroadcastOnMouseUp, tool->GetBroadcastMask());
    EXPECT_EQ(7, boost::static_pointer_cast<CTransformationWidget>(tool)->GetTransformFlags());
    EXPECT_EQ(L"", tool->GetId());
    EXPECT_EQ(0u, tool->GetLayer());
}

TEST(WidgetFactory, TheSimpleWidgetsAreMadeUnloadedAndTheScrollBarVertical)
{
    RegisterStandardWidgets();
    EXPECT_TRUE(Makes<CButtonWidget>(L"button_widget"));
    EXPECT_TRUE(Makes<CCheckboxWidget>(L"checkbox_widget"));
    EXPECT_TRUE(Makes<CScrollWidget>(L"scroll_widget"));
    EXPECT_TRUE(Makes<CSliderWidget>(L"slider_widget"));
    EXPECT_TRUE(Makes<CImageBoxWidget>(L"image_box_widget"));
    EXPECT_TRUE(Makes<CRadioButtonGroupWidget>(L"radio_group_widget"));
    EXPECT_TRUE(Makes<CProgressBarWidget>(L"progress_bar_widget"));
    EXPECT_TRUE(Makes<CToolbarWidget>(L"toolbar_widget"));

    boost::intrusive_ptr<CWidget> scroll(WidgetFactory::Instance().CreateObject(L"scroll_widget"));
    // The static cast checks nothing at run time; the CScrollWidget check above covers the type.
    EXPECT_TRUE(boost::static_pointer_cast<CScrollWidget>(scroll)->IsVertical());
    boost::intrusive_ptr<CWidget> toolbar(WidgetFactory::Instance().CreateObject(L"toolbar_widget"));
    EXPECT_EQ(CWidget::BroadcastOnMouseMove | CWidget::BroadcastOnMouseUp, toolbar->GetBroadcastMask());
    EXPECT_EQ(L"", toolbar->GetId());
}

TEST(WidgetFactory, AnUnknownNameThrowsTheFactorysError)
{
    RegisterStandardWidgets();
    for (const wchar_t* name : {L"no_such_widget", L"vbox", L"hbox", L"spacer", L""})
    {
        // The try block sits inside the loop, so one name's exception doesn't keep the next from
        // being tried.
        try
        {
            WidgetFactory::Instance().CreateObject(name);
            // Reached only if CreateObject returned. The failure is non-fatal, so the remaining
            // names still run.
            ADD_FAILURE() << "no error for an unknown name";
        }
        catch (const WidgetFactoryError& error)
        {
            // Compares the characters, where EXPECT_EQ would compare two pointers.
            EXPECT_STREQ("Unknown Type", error.what());
        }
    }
}

}  // namespace
}  // namespace oxel::gui
