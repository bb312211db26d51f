// The simple widgets of the GUI unit: image, label, clip, button, checkbox, tooltip, scroll bar,
// slider, Flash, radio group, progress bar, toolbar and the Lua-scripted widget.
#include "framework/lua/RegisterGuiClasses.h"

#include "framework/graphics/Flash.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/CheckboxWidget.h"
#include "framework/gui/ClipWidget.h"
#include "framework/gui/FlashWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/LuaWidget.h"
#include "framework/gui/ProgressBarWidget.h"
#include "framework/gui/RadioButtonGroupWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/SliderWidget.h"
#include "framework/gui/ToolTipHelperWidget.h"
#include "framework/gui/ToolbarWidget.h"
#include "framework/misc/Color.h"

#include <string>

namespace oxel::gui::script {

namespace {

using graphics::CFont;
using graphics::CImage;
using std::wstring;

// The widgets keep the font they are given without changing it; scripts hold fonts read-only.
CLabelWidget* MakeLabel(const CFont* _font, const wstring& _text, const wstring& _id, unsigned int _layer,
                        int _mask)
{
    // Casting here keeps the const font in the script signature, although the label's constructor
    // asks for a mutable pointer. Binding that constructor directly would demand a mutable font,
    // which scripts do not hold.
    return new CLabelWidget(const_cast<CFont*>(_font), _text, _id, _layer, _mask);
}

// Takes the box image before the check image. Both have the same type, so swapping them would
// compile without a word and show up just on screen.
CCheckboxWidget* MakeCheckbox(const CImage& _box, const CImage& _check, const CFont* _font, const wstring& _text,
                              const wstring& _id, unsigned int _layer, int _mask)
{
    return new CCheckboxWidget(_box, _check, const_cast<CFont*>(_font), _text, _id, _layer, _mask);
}

// The two texts come first and the font third, unlike MakeLabel, where the font leads. The
// argument list in DeclareRadioButtonGroupWidget repeats this order and has to change along with
// it.
CRadioButtonGroupWidget* MakeRadioGroup(const wstring& _first, const wstring& _second, const CFont* _font,
                                        const wstring& _id, unsigned int _layer, int _mask)
{
    return new CRadioButtonGroupWidget(_first, _second, const_cast<CFont*>(_font), _id, _layer, _mask);
}

// Returns an int, the type in which the State constants are registered, so a script can compare
// the result with them directly.
int GetButtonStateInt(CButtonWidget& _button)
{
    return _button.GetButtonStateInt();
}

const char* GetOverloadTable(const CLuaWidget& _widget)
{
    // A c_str pointer is good only until its string is changed or destroyed, so the result has to
    // be used at once and not kept across a later SetOverloadTable. The text is also read as
    // ending at its first zero byte.
    return _widget.GetOverloadTable().c_str();
}

}  // namespace

GenericClass* DeclareImageWidget()
{
    auto* image = new CustomClass<CImageWidget>("CImageWidget");
    // The two constructors differ in the first argument alone, a wstring or a ready CImage, and
    // SetImage offers the same choice later. The casts on SetImage and GetImage pick the overloads
    // one by one, as a bare address would be ambiguous.
    image->Base<CWidget>()
        ->Constructor<const wstring&, const wstring&, unsigned int, int>()
        ->Constructor<const CImage&, const wstring&, unsigned int, int>()
        ->Method("SetImage", static_cast<void (CImageWidget::*)(const wstring&)>(&CImageWidget::SetImage))
        ->Method("SetImage", static_cast<void (CImageWidget::*)(const CImage&)>(&CImageWidget::SetImage))
        ->Method("GetImage", static_cast<const CImage& (CImageWidget::*)() const>(&CImageWidget::GetImage))
        ->Method("GetImage", static_cast<CImage& (CImageWidget::*)()>(&CImageWidget::GetImage));
    return image;
}

GenericClass* DeclareLabelWidget()
{
    auto* label = new CustomClass<CLabelWidget>("CLabelWidget");
    // A label can be made empty through the default constructor or complete through MakeLabel. The
    // chain stops here because AddFactory returns nothing to continue it.
    label->Base<CWidget>()->Constructor<>();
    AddFactory<CLabelWidget, &MakeLabel, const CFont*, const wstring&, const wstring&, unsigned int, int>(label);
    label->Method("ResizeToFitText", &CLabelWidget::ResizeToFitText)
        ->Method("SetText", &CLabelWidget::SetText)
        ->Method("GetText", &CLabelWidget::GetText)
        ->Method("SetJustifications", &CLabelWidget::SetJustifications)
        ->Method("SetFontScale", &CLabelWidget::SetFontScale)
        ->Method("SetWordBreak", &CLabelWidget::SetWordBreak);
    return label;
}

GenericClass* DeclareClipWidget()
{
    auto* clip = new CustomClass<CClipWidget>("CClipWidget");
    // Only the mutable GetClip is bound, so a script needs a mutable widget to reach the clip. It
    // then works on the widget's own clip by reference, and changes made there apply to the
    // widget.
    clip->Base<CWidget>()
        ->Constructor<const wstring&, unsigned int, int>()
        ->Method("GetClip", static_cast<misc::anim::CClip& (CClipWidget::*)()>(&CClipWidget::GetClip));
    return clip;
}

GenericClass* DeclareButtonWidget()
{
    auto* button = new CustomClass<CButtonWidget>("CButtonWidget");
    // The label is taken as a counted pointer by non-const reference, so a script makes the
    // CLabelWidget first and passes it in. A script makes its text and font choices on that label,
    // since no font is among the arguments here.
    button->Base<CWidget>()
        ->Constructor<const CImage&, boost::intrusive_ptr<CLabelWidget>&, const wstring&, unsigned int, int>()
        ->Constant("StateNormal", static_cast<int>(CButtonWidget::StateNormal))
        ->Constant("StateOver", static_cast<int>(CButtonWidget::StateOver))
        ->Constant("StatePressed", static_cast<int>(CButtonWidget::StatePressed))
        ->Constant("StateDisabled", static_cast<int>(CButtonWidget::StateDisabled))
        ->Method("SetText", &CButtonWidget::SetText)
        ->Method("GetText", &CButtonWidget::GetText)
        ->Method("SetLabelColor", &CButtonWidget::SetLabelColor)
        ->Method("GetButtonState", &CButtonWidget::GetButtonState)
        ->GlobalMethod("GetButtonStateInt", &GetButtonStateInt)
        ->Method("DisableButton", &CButtonWidget::DisableButton)
        ->Method("OnButtonPressed", &CButtonWidget::OnButtonPressed)
        ->Method("OnMouseMove", &CButtonWidget::OnMouseMove);
    return button;
}

GenericClass* DeclareCheckboxWidget()
{
    auto* checkbox = new CustomClass<CCheckboxWidget>("CCheckboxWidget");
    checkbox->Base<CWidget>();
    // The types repeat the parameters of MakeCheckbox in order. AddFactory also records them as
    // the constructor's signature, so this list decides what a script may pass.
    AddFactory<CCheckboxWidget, &MakeCheckbox, const CImage&, const CImage&, const CFont*, const wstring&,
               const wstring&, unsigned int, int>(checkbox);
    checkbox->Method("Check", &CCheckboxWidget::Check)
        ->Method("IsChecked", &CCheckboxWidget::IsChecked)
        ->Method("SetUnspecifiedState", &CCheckboxWidget::SetUnspecifiedState)
        ->Method("OnCheckChanged", &CCheckboxWidget::OnCheckChanged);
    return checkbox;
}

GenericClass* DeclareToolTipHelperWidget()
{
    auto* tool_tip = new CustomClass<CToolTipHelperWidget>("CToolTipHelperWidget");
    // Here the whole class fits in one chain: the constructor takes no arguments, and besides what
    // CWidget offers there is a single method to stop the tooltip.
    tool_tip->Base<CWidget>()->Constructor<>()->Method("StopShowToolTip", &CToolTipHelperWidget::StopShowToolTip);
    return tool_tip;
}

GenericClass* DeclareScrollWidget()
{
    auto* scroll = new CustomClass<CScrollWidget>("CScrollWidget");
    // Four images of one type are followed by a bool, so their order cannot be checked by the
    // compiler. A scroll bar made this way is also what the CListWidget constructor expects as its
    // second argument.
    scroll->Base<CWidget>()
        ->Constructor<const CImage&, const CImage&, const CImage&, const CImage&, bool, const wstring&, unsigned int,
                      int>()
        ->Method("SetValue", &CScrollWidget::SetValue)
        ->Method("GetValue", &CScrollWidget::GetValue)
        ->Method("SetMaxValue", &CScrollWidget::SetMaxValue)
        ->Method("GetMaxValue", &CScrollWidget::GetMaxValue)
        ->Method("SetPageSize", &CScrollWidget::SetPageSize)
        ->Method("GetPageSize", &CScrollWidget::GetPageSize)
        ->Method("OnValueChanged", &CScrollWidget::OnValueChanged)
        ->Method("SetButtonValue", &CScrollWidget::SetButtonValue);
    return scroll;
}

GenericClass* DeclareSliderWidget()
{
    auto* slider = new CustomClass<CSliderWidget>("CSliderWidget");
    // Close to the scroll bar but smaller: two images, no bool, and no binding for a maximum or a
    // page size, so scripts cannot set those on a slider.
    slider->Base<CWidget>()
        ->Constructor<const CImage&, const CImage&, const wstring&, unsigned int, int>()
        ->Method("SetValue", &CSliderWidget::SetValue)
        ->Method("GetValue", &CSliderWidget::GetValue)
        ->Method("OnValueChanged", &CSliderWidget::OnValueChanged);
    return slider;
}

GenericClass* DeclareFlashWidget()
{
    using graphics::CFlash;
    auto* flash = new CustomClass<CFlashWidget>("CFlashWidget");
    // GetFlash is bound in a const and a mutable form. Both return a reference, so a script works
    // on the widget's own movie object and not on a copy.
    flash->Base<CWidget>()
        ->Constructor<const wstring&, unsigned int, unsigned int, const wstring&, const wstring&, unsigned int, int>()
        ->Method("LoadMovie", &CFlashWidget::LoadMovie)
        ->Method("GetFlash", static_cast<const CFlash& (CFlashWidget::*)() const>(&CFlashWidget::GetFlash))
        ->Method("GetFlash", static_cast<CFlash& (CFlashWidget::*)()>(&CFlashWidget::GetFlash));
    return flash;
}

GenericClass* DeclareRadioButtonGroupWidget()
{
    auto* group = new CustomClass<CRadioButtonGroupWidget>("CRadioButtonGroupWidget");
    group->Base<CWidget>();
    // This class has no other constructor, so a script has to name both texts and a font to make a
    // group.
    AddFactory<CRadioButtonGroupWidget, &MakeRadioGroup, const wstring&, const wstring&, const CFont*,
               const wstring&, unsigned int, int>(group);
    group->Method("GetChecked", &CRadioButtonGroupWidget::GetChecked)
        ->Method("Check", &CRadioButtonGroupWidget::Check)
        ->Method("OnChangeChecked", &CRadioButtonGroupWidget::OnChangeChecked);
    return group;
}

GenericClass* DeclareProgressBarWidget()
{
    auto* progress = new CustomClass<CProgressBarWidget>("CProgressBarWidget");
    // The bar can be made with no arguments or with id, layer and mask. Neither form takes
    // pictures, so a script supplies them afterwards through SetImages.
    progress->Base<CWidget>()
        ->Constructor<>()
        ->Constructor<const wstring&, unsigned int, int>()
        ->Method("SetImages", &CProgressBarWidget::SetImages)
        ->Method("SetValue", &CProgressBarWidget::SetValue);
    return progress;
}

GenericClass* DeclareToolbarWidget()
{
    auto* toolbar = new CustomClass<CToolbarWidget>("CToolbarWidget");
    // Registers no constructor and no method. A script cannot create a toolbar, but one that it is
    // given still has its own type and the members of CWidget.
    toolbar->Base<CWidget>();
    return toolbar;
}

GenericClass* DeclareLuaWidget()
{
    auto* lua_widget = new CustomClass<CLuaWidget>("CLuaWidget");
    // GetOverloadTable goes through the free function above because the member returns a string
    // object, while the script is given a const char*. SetLua and SetOverloadTable need no such
    // step and are bound directly.
    lua_widget->Base<CWidget>()
        ->Constructor<const wstring&, unsigned int, int>()
        ->Method("SetLua", &CLuaWidget::SetLua)
        ->Method("SetOverloadTable", &CLuaWidget::SetOverloadTable)
        ->GlobalMethod("GetOverloadTable", &GetOverloadTable);
    return lua_widget;
}

}  // namespace oxel::gui::script
