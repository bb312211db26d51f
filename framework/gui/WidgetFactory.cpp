// The framework's standard widget types.
#include "framework/gui/WidgetFactory.h"

#include "framework/graphics/Image.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/CheckboxWidget.h"
#include "framework/gui/ComboBoxWidget.h"
#include "framework/gui/EditWidget.h"
#include "framework/gui/FlashWidget.h"
#include "framework/gui/ImageBoxWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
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

namespace oxel::gui {

namespace {

// Each creator passes the emptiest values; everything else comes from the widget's Load.
constexpr int32_t TimeLineFramesPerSecond = 10;
constexpr float TimeLineStepLine = 5.0f;

// The creators here are plain functions without parameters, so that their addresses fit the
// factory's creator type. Each returns a raw pointer to a new widget without a parent, and the
// code that asked the factory for it has to take hold of it and load it.
CWidget* CreateLabelWidget() { return new CLabelWidget(); }
CWidget* CreateImageWidget() { return new CImageWidget(std::wstring(), std::wstring(), 0, 0); }
CWidget* CreateButtonWidget() { return new CButtonWidget(graphics::CImage(), nullptr, std::wstring(), 0, 0); }
// Vertical unless its template says otherwise.
CWidget* CreateScrollWidget()
{
    // One empty image fills all four image arguments. The true after them is the vertical default,
    // the only setting here that is not empty or zero.
    const graphics::CImage none;
    return new CScrollWidget(none, none, none, none, true, std::wstring(), 0, 0);
}
CWidget* CreateCheckboxWidget()
{
    return new CCheckboxWidget(graphics::CImage(), graphics::CImage(), nullptr, std::wstring(), std::wstring(), 0, 0);
}
CWidget* CreateSliderWidget() { return new CSliderWidget(graphics::CImage(), graphics::CImage(), std::wstring(), 0, 0); }
CWidget* CreateImageBoxWidget() { return new CImageBoxWidget(std::wstring(), std::wstring(), 0, 0); }
CWidget* CreateRadioGroupWidget() { return new CRadioButtonGroupWidget(std::wstring(), 0, 0); }
CWidget* CreateProgressBarWidget() { return new CProgressBarWidget(std::wstring(), 0, 0); }
CWidget* CreateToolbarWidget() { return new CToolbarWidget(); }
CWidget* CreateListWidget()
{
    return new CListWidget(graphics::CImage(), nullptr, nullptr, std::wstring(), 0, 0);
}
CWidget* CreateComboBoxWidget() { return new CComboBoxWidget(std::wstring(), 0, 0); }
CWidget* CreateEditWidget()
{
    // The null pointer and the value-initialised insets stand for "nothing set yet", so the widget
    // must be loaded before it is of use.
    return new CEditWidget(graphics::CImage(), graphics::CImage(), std::wstring(), nullptr, Insets<float>(), std::wstring(),
                           0, 0);
}
CWidget* CreateTabWidget() { return new CTabWidget(std::wstring(), 0, 0); }
CWidget* CreateTableWidget() { return new CTableWidget(std::wstring(), 0, 0); }
CWidget* CreateTreeWidget() { return new CTreeWidget(); }
CWidget* CreateLuaWidget() { return new CLuaWidget(std::wstring(), 0, 0); }
CWidget* CreateTransformationWidget() { return new CTransformationWidget(std::wstring()); }
// Unlike the other creators, this one passes numbers other than zero: the time line starts with 10
// and 5.0 from the constants above.
CWidget* CreateTimeLineWidget() { return new CTimeLineWidget(std::wstring(), 0, TimeLineFramesPerSecond, TimeLineStepLine); }
CWidget* CreateFlashWidget() { return new CFlashWidget(std::wstring(), 0, 0, std::wstring(), std::wstring(), 0, 0); }

}  // namespace

// Fills the process-wide factory with pairs of type name and creator, and has to run before one of
// these names is asked for. The results of Register are ignored: a name that a WidgetRegistrar
// took earlier keeps its creator, and a second call of this function changes nothing.
void RegisterStandardWidgets()
{
    // Must be a reference, since the entries have to go into the shared factory itself. Instance()
    // makes it here if no registrar has done so before.
    auto& factory = WidgetFactory::Instance();
    // Names are compared as whole strings, case included: "label_widget" finds this creator, while
    // "Label_Widget" makes CreateObject throw.
    factory.Register(L"label_widget", &CreateLabelWidget);
    factory.Register(L"image_widget", &CreateImageWidget);
    factory.Register(L"button_widget", &CreateButtonWidget);
    factory.Register(L"checkbox_widget", &CreateCheckboxWidget);
    factory.Register(L"scroll_widget", &CreateScrollWidget);
    factory.Register(L"list_widget", &CreateListWidget);
    factory.Register(L"combobox_widget", &CreateComboBoxWidget);
    factory.Register(L"edit_widget", &CreateEditWidget);
    factory.Register(L"slider_widget", &CreateSliderWidget);
    factory.Register(L"tab_widget", &CreateTabWidget);
    factory.Register(L"table_widget", &CreateTableWidget);
    factory.Register(L"image_box_widget", &CreateImageBoxWidget);
    // The key is shorter than the class name: "radio_group_widget" makes a
    // CRadioButtonGroupWidget.
    factory.Register(L"radio_group_widget", &CreateRadioGroupWidget);
    factory.Register(L"tree_widget", &CreateTreeWidget);
    factory.Register(L"progress_bar_widget", &CreateProgressBarWidget);
    factory.Register(L"toolbar_widget", &CreateToolbarWidget);
    factory.Register(L"lua_widget", &CreateLuaWidget);
    factory.Register(L"transformation_widget", &CreateTransformationWidget);
    factory.Register(L"time_line_widget", &CreateTimeLineWidget);
    // A new standard type needs both a creator above and a line here, under a name not yet used in
    // this list.
    factory.Register(L"flash_widget", &CreateFlashWidget);
}

}  // namespace oxel::gui
