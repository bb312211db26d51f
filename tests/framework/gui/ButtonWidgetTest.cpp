// The push button, driven by window messages through the GUI root: presses, hovering, the
// cross-fade, sounds and what the element and the template each give.
#include "framework/gui/ButtonWidget.h"

#include "framework/graphics/Image.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace oxel::gui {
namespace {

using misc::Vector;

// Loads buttons from XML into the fixture's window, moves and clicks the pointer over them, and
// reads back their state, the actions the window received, the sounds played and the alpha of the
// state images. SetUp makes the image before a template can name it, MakeButton joins a template
// with extra element attributes, and Advance lets time pass so that hovering and fades take
// effect. The first button template has sounds but no fade, the second a label and a fade time of
// 200, so most tests pick a template by which of these they need.
const char* const Templates = R"(<GUITemplates>
  <label_template id="caption"/>
  <button_template id="plain" image="button" sound_on_press="click" sound_on_over="hover"
                   sound_on_disabled_press="denied"/>
  <button_template id="labelled" image="button" label_template="caption" image_fade_time="200"
                   color_normal="#255 0 0 0" color_over="#255 200 100 51" color_pressed="#255 9 9 9"/>
</GUITemplates>)";

class ButtonWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        // One image holds the four states side by side: 160 / 4 gives the 40 by 40 button that the
        // coordinates in the tests count on.
        MakeImages({{"button", 160, 40}});
    }

    // A button of the template at (100, 100); the image makes it 40 by 40.
    boost::intrusive_ptr<CButtonWidget> MakeButton(const std::string& _template, const std::string& _extra = "")
    {
        // The constructor gets an empty image and no label, so what the loaded button shows comes
        // from the element and its template.
        return Load(new CButtonWidget(graphics::CImage(), nullptr, std::wstring(), 0, 0),
                    "<button_widget button_template=\"" + _template + "\" x=\"100\" y=\"100\" " + _extra + "/>",
                    Templates);
    }
};

TEST_F(ButtonWidget, CountsAPressOnlyWhenReleasedOverItselfAfterAPressOnItself)
{
    const auto button = MakeButton("plain");
    // Asserted first because the rest relies on the button covering 100 to 140 in both directions.
    ASSERT_EQ(Vector<float>(40, 40), button->GetSize());

    Press(110, 110);
    EXPECT_EQ(CButtonWidget::StatePressed, button->GetButtonState());
    Move(300, 300);                                     // out: the press holds
    EXPECT_EQ(CButtonWidget::StatePressed, button->GetButtonState());
    Move(120, 120);
    Release(120, 120);
    // Leaving and coming back with the button held still makes one press, counted at the release.
    EXPECT_EQ(1u, CountActions(L"pressed"));
    EXPECT_EQ(1u, test::CountSoundPlays(L"click"));
    EXPECT_EQ(CButtonWidget::StateOver, button->GetButtonState());

    Press(110, 110);
    Move(300, 300);
    // The press began on the button but the release falls outside, so the counts stay at 1 from
    // the first half.
    Release(300, 300);
    EXPECT_EQ(1u, CountActions(L"pressed"));
    EXPECT_EQ(1u, test::CountSoundPlays(L"click"));
    EXPECT_EQ(CButtonWidget::StateNormal, button->GetButtonState());
}

TEST_F(ButtonWidget, ADisabledButtonRaisesNothingAndPlaysOnlyTheDisabledSound)
{
    const auto button = MakeButton("plain", "disabled=\"true\"");
    ASSERT_EQ(CButtonWidget::StateDisabled, button->GetButtonState());
    Move(110, 110);
    Click(110, 110);
    EXPECT_TRUE(Window->Actions.empty());
    EXPECT_EQ(0u, test::CountSoundPlays(L"click"));
    EXPECT_EQ(0u, test::CountSoundPlays(L"hover"));
    // The release inside reaches it in both passes.
    EXPECT_EQ(2u, test::CountSoundPlays(L"denied"));
    // The visible state image is the one without FlagHidden, so disabling swaps the images at load
    // and needs no update first.
    EXPECT_FALSE(button->GetStateImage(CButtonWidget::StateDisabled)->GetFlags() & CBaseWidget::FlagHidden);
    EXPECT_TRUE(button->GetStateImage(CButtonWidget::StateNormal)->GetFlags() & CBaseWidget::FlagHidden);

    // Only "true" exactly disables.
    EXPECT_EQ(CButtonWidget::StateNormal, MakeButton("plain", "disabled=\"True\"")->GetButtonState());
}

TEST_F(ButtonWidget, HoveringSendsOveredAndLostOverOnceAndAsksForTheHand)
{
    const auto button = MakeButton("plain");
    Move(110, 110);
    // A second move within the button must not repeat the action or the sound; the second move
    // outside below checks the same for leaving.
    Move(115, 115);
    EXPECT_EQ(CCursor::CursorHand, CCursor::Instance().GetCursor());
    EXPECT_EQ(1u, CountActions(L"overed"));
    EXPECT_EQ(1u, test::CountSoundPlays(L"hover"));
    Move(300, 300);
    Move(310, 300);
    EXPECT_EQ(1u, CountActions(L"lost_over"));
    EXPECT_EQ(CCursor::CursorPointer, CCursor::Instance().GetCursor());
    EXPECT_EQ(CButtonWidget::StateNormal, button->GetButtonState());
}

TEST_F(ButtonWidget, CutsFourStateImagesFromOneAndAddsThemDisabledFirst)
{
    const auto button = MakeButton("plain");
    // The state number is also the position in the image: state 3, the disabled one, starts at x =
    // 120 and ends at 160.
    for (int state = 0; state < 4; ++state)
    {
        SCOPED_TRACE(state);
        const CImageWidget* image = button->GetStateImage(state);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(misc::Rect<int>(state * 40, 0, 40, 40), image->GetImage().GetSourceRect());
        EXPECT_EQ(15, image->GetAnchors());
        const uint32_t flags = graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest;
        // Masked because only these two flags are required; others may be set as well.
        EXPECT_EQ(flags, image->GetImage().GetFlags() & flags);
    }
    // The normal image was added last, so it is in front.
    auto children = button->GetWidgets();
    EXPECT_EQ(button->GetStateImage(CButtonWidget::StateNormal), children.Get().get());

    // Made in code, the button shows its over image until a move finds the pointer outside.
    const boost::intrusive_ptr<CButtonWidget> made(
        new CButtonWidget(graphics::CImage(L"button"), nullptr, L"made", 0, 0));
    EXPECT_EQ(Vector<float>(40, 40), made->GetSize());
    // A button has to hear of moves and releases that happen elsewhere, or it could not tell that
    // the pointer left or that a press ended outside it.
    EXPECT_EQ(CWidget::BroadcastOnMouseMove | CWidget::BroadcastOnMouseUp, made->GetBroadcastMask());
    Window->AddWidget(made);
    Advance(16);
    EXPECT_EQ(0, made->GetStateImage(CButtonWidget::StateNormal)->GetColor().Alpha);
    EXPECT_EQ(255, made->GetStateImage(CButtonWidget::StateOver)->GetColor().Alpha);
}

TEST_F(ButtonWidget, FadesBetweenTheImagesAndTheLabelColours)
{
    const auto button = MakeButton("labelled", "text=\"Go\"");
    ASSERT_NE(nullptr, button->GetLabel());
    EXPECT_EQ(L"Go", button->GetText());
    // Longer than the fade time of 200, so the fade under test starts from a settled state.
    Advance(250);                                       // rested on the normal image
    const CImageWidget* normal = button->GetStateImage(CButtonWidget::StateNormal);
    const CImageWidget* over = button->GetStateImage(CButtonWidget::StateOver);
    EXPECT_EQ(255, normal->GetColor().Alpha);
    EXPECT_EQ(0, over->GetColor().Alpha);

    Move(110, 110);
    Advance(100);
    // Halfway through the fade the normal image is at 255 * 100 / 200 = 127.5, cut to 127. The
    // over image has full alpha from the start: only the image being left fades, and it lies in
    // front.
    EXPECT_EQ(127, normal->GetColor().Alpha);
    EXPECT_EQ(255, over->GetColor().Alpha);
    const graphics::Color label = button->GetLabel()->GetColor();
    EXPECT_EQ(100, label.Red);                          // halfway from 0 to 200, truncated
    EXPECT_EQ(50, label.Green);
    // Half of 51 is 25.5, which is cut to 25, not rounded up.
    EXPECT_EQ(25, label.Blue);

    // 300 have now passed in all, beyond the fade time, so both image and label rest at their
    // final values.
    Advance(200);
    EXPECT_EQ(0, normal->GetColor().Alpha);
    EXPECT_EQ(200, button->GetLabel()->GetColor().Red);
}

TEST_F(ButtonWidget, LabelColoursAtTheEndsOfTheIntRangeFadeWithinTheChannelRange)
{
    // A script may set any int: the step between the two colours does not fit an int.
    const int32_t low = std::numeric_limits<int32_t>::min();
    const int32_t high = std::numeric_limits<int32_t>::max();
    const auto button = MakeButton("labelled", "text=\"Go\"");
    ASSERT_NE(nullptr, button->GetLabel());
    // From the lowest int up to 0 is a step of 2147483648, one more than an int can hold. Halfway,
    // the first two components are near -1073741824 and clamp to 0, the last two near 1073741823
    // and clamp to 255.
    button->SetLabelColor(CButtonWidget::StateNormal, graphics::Color(low, low, high, high));
    button->SetLabelColor(CButtonWidget::StateOver, graphics::Color(0, 0, 0, 0));
    // Lets any running fade finish, so that the halfway point below is measured from the normal
    // colour.
    Advance(250);
    Move(110, 110);
    Advance(100);
    EXPECT_EQ(graphics::Color(0, 0, 255, 255), button->GetLabel()->GetColor()) << "half way, clamped";
}

TEST_F(ButtonWidget, WithoutAFadeTimeHoveringSwitchesAtOnce)
{
    const auto button = MakeButton("plain");
    Advance(16);
    EXPECT_EQ(255, button->GetStateImage(CButtonWidget::StateNormal)->GetColor().Alpha);
    Move(110, 110);
    // A single short frame is enough: with a fade time of 0 no intermediate alpha is shown.
    Advance(16);
    EXPECT_EQ(0, button->GetStateImage(CButtonWidget::StateNormal)->GetColor().Alpha);
    EXPECT_EQ(255, button->GetStateImage(CButtonWidget::StateOver)->GetColor().Alpha);
}

TEST_F(ButtonWidget, TakesTemplateKeysFromTheTemplateAndElementKeysFromTheElement)
{
    // Without a label template the text is ignored; template keys in the element count for nothing.
    const auto plain = MakeButton("plain", "text=\"Go\" image_fade_time=\"300\" label_template=\"caption\"");
    // The element names a label template and a fade time of 300, yet the label is null and the
    // time 0, since the button's own template sets neither.
    EXPECT_EQ(nullptr, plain->GetLabel());
    EXPECT_EQ(L"", plain->GetText());
    EXPECT_EQ(0.0f, plain->GetImageFadeTime());

    // An element without "text" leaves the label empty.
    const auto labelled = MakeButton("labelled");
    // The label exists as soon as the template names one; only its text depends on the element.
    ASSERT_NE(nullptr, labelled->GetLabel());
    EXPECT_EQ(L"", labelled->GetText());
    EXPECT_EQ(200.0f, labelled->GetImageFadeTime());

    // The factory returns a button that has not been loaded, so it has no size and no state
    // images. Callers of GetStateImage have to expect null at this stage.
    const auto made = boost::intrusive_ptr<CButtonWidget>(
        static_cast<CButtonWidget*>(WidgetFactory::Instance().CreateObject(L"button_widget")));
    EXPECT_EQ(Vector<float>(0, 0), made->GetSize());
    EXPECT_EQ(nullptr, made->GetStateImage(CButtonWidget::StateNormal));
}

TEST_F(ButtonWidget, ScriptsAndOwnersClickItAndDisableIt)
{
    const auto button = MakeButton("plain");
    // Called directly, this does what a completed click does, sound and action included, without
    // any mouse message.
    button->OnButtonPressed();
    EXPECT_EQ(1u, CountActions(L"pressed"));
    EXPECT_EQ(1u, test::CountSoundPlays(L"click"));
    button->DisableButton(true);
    EXPECT_EQ(3, button->GetButtonStateInt());
    // Enabling again returns the button to the normal state and hides the disabled image at once,
    // with no update in between.
    button->DisableButton(false);
    EXPECT_EQ(CButtonWidget::StateNormal, button->GetButtonState());
    EXPECT_TRUE(button->GetStateImage(CButtonWidget::StateDisabled)->GetFlags() & CBaseWidget::FlagHidden);
}

}  // namespace
}  // namespace oxel::gui
