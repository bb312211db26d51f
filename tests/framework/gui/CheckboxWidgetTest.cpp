// The check box: clicks, the fade of the check mark, the unspecified state, notifications and
// the caption's place, through window messages.
#include "framework/gui/CheckboxWidget.h"

#include "framework/graphics/Image.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

using misc::Vector;

// Clicks check boxes loaded from templates and compares the checked state, the visibility or alpha
// of the mark, the sounds and the actions sent to the window. The two templates take different
// paths: without a check time the mark is switched by its hidden flag, with one it stays unhidden
// and its alpha follows the time passed by Advance. MakeCheckbox loads a box into the window,
// after SetUp has made the images that the templates name.
const char* const Templates = R"(<GUITemplates>
  <checkbox_template id="c" box_image="box" check_image="check" gray_box_image="gray_box"
                     gray_check_image="gray_check" sound_on_check="tick" sound_on_check_true="on"
                     sound_on_check_false="off" text_loc="center"/>
  <checkbox_template id="fading" box_image="box" check_image="check" check_time="300"/>
</GUITemplates>)";

class CheckboxWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        // The sizes decide the expected offsets: a mark of 12 centred on a box of 20 sits at (20 -
        // 12) / 2 = 4.
        MakeImages({{"box", 20, 20}, {"check", 12, 12}, {"gray_box", 20, 20}, {"gray_check", 12, 12}});
    }

    // A check box of the template at (100, 100), 20 by 20 without a caption font.
    boost::intrusive_ptr<CCheckboxWidget> MakeCheckbox(const std::string& _template, const std::string& _extra = "")
    {
        const auto checkbox = Load(new CCheckboxWidget(graphics::CImage(), graphics::CImage(), nullptr, L"", L"", 0, 0),
                                   "<checkbox_widget checkbox_template=\"" + _template + "\" x=\"100\" y=\"100\" " +
                                       _extra + "/>",
                                   Templates);
        // Drops whatever loading reported, so the counts in a test start from its own steps.
        Window->Actions.clear();
        return checkbox;
    }

    static bool Hidden(const CBaseWidget* _widget) { return (_widget->GetFlags() & CBaseWidget::FlagHidden) != 0; }
};

TEST_F(CheckboxWidget, AClickChecksAnUnspecifiedBoxWithBothSounds)
{
    const auto checkbox = MakeCheckbox("c");
    ASSERT_EQ(Vector<float>(20, 20), checkbox->GetSize());
    EXPECT_EQ(Vector<float>(4, 4), checkbox->GetCheckMark()->GetOffset());     // centred on the box
    // The unspecified state reads as not checked and hides the mark, so the next click leads to
    // checked.
    checkbox->SetUnspecifiedState();
    EXPECT_FALSE(checkbox->IsChecked());
    EXPECT_TRUE(Hidden(checkbox->GetCheckMark()));

    Click(110, 110);
    EXPECT_TRUE(checkbox->IsChecked());
    EXPECT_FALSE(Hidden(checkbox->GetCheckMark()));
    // One sound goes with every change and a second depends on the new state, so two clicks give
    // two ticks but one "on" and one "off".
    EXPECT_EQ(1u, test::CountSoundPlays(L"tick"));
    EXPECT_EQ(1u, test::CountSoundPlays(L"on"));
    EXPECT_EQ(0u, test::CountSoundPlays(L"off"));
    EXPECT_EQ(1u, CountActions(L"check_changed"));

    Click(110, 110);
    EXPECT_FALSE(checkbox->IsChecked());
    EXPECT_TRUE(Hidden(checkbox->GetCheckMark()));
    EXPECT_EQ(2u, test::CountSoundPlays(L"tick"));
    EXPECT_EQ(1u, test::CountSoundPlays(L"off"));

    // A press of the broadcast pass never toggles.
    EXPECT_FALSE(checkbox->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, true));
    EXPECT_FALSE(checkbox->IsChecked());
}

TEST_F(CheckboxWidget, WithACheckTimeTheMarkFadesInAndOut)
{
    const auto checkbox = MakeCheckbox("fading", "checked=\"false\"");
    Advance(50);
    EXPECT_EQ(0, checkbox->GetCheckMark()->GetColor().Alpha);
    Click(110, 110);
    Advance(150);
    EXPECT_FALSE(Hidden(checkbox->GetCheckMark()));
    // Half of the check time of 300 has passed: 255 * 150 / 300 = 127.5, cut to 127.
    EXPECT_EQ(127, checkbox->GetCheckMark()->GetColor().Alpha);
    Advance(300);
    EXPECT_EQ(255, checkbox->GetCheckMark()->GetColor().Alpha);
    Click(110, 110);
    Advance(100);
    // Fading out counts the time down: 255 * 200 / 300 = 170.
    EXPECT_EQ(170, checkbox->GetCheckMark()->GetColor().Alpha);   // 200 of 300 ms left
    Advance(300);
    EXPECT_EQ(0, checkbox->GetCheckMark()->GetColor().Alpha);
    // A faded mark is invisible through its alpha alone; the hidden flag does not tell here
    // whether the box is checked.
    EXPECT_FALSE(Hidden(checkbox->GetCheckMark()));
}

TEST_F(CheckboxWidget, CheckTellsTheParentOnlyWhenAskedAndThenAlways)
{
    const auto checkbox = MakeCheckbox("c", "checked=\"true\"");
    EXPECT_TRUE(checkbox->IsChecked());
    // The second argument decides whether the parent is told. The repeat below with true reports a
    // change even though the box is already unchecked.
    checkbox->Check(false, false);
    EXPECT_FALSE(checkbox->IsChecked());
    EXPECT_TRUE(Window->Actions.empty());
    checkbox->Check(false, true);
    EXPECT_EQ(1u, CountActions(L"check_changed"));
    // The attribute has to be exactly "true"; another spelling leaves the box unchecked.
    EXPECT_FALSE(MakeCheckbox("c", "checked=\"True\"")->IsChecked());
}

TEST_F(CheckboxWidget, TellsThePointerComingAndGoingOnce)
{
    MakeCheckbox("c");
    Move(105, 105);
    Move(110, 110);
    Move(300, 300);
    Move(310, 300);
    Move(110, 110);
    // Five moves give three actions: only crossing the edge counts, not moving on within the box
    // or outside it.
    EXPECT_EQ((std::vector<std::wstring>{L"overed", L"lost_over", L"overed"}), Window->Actions);
}

TEST_F(CheckboxWidget, PutsTheCaptionOnEitherSideOnly)
{
    const auto checkbox = MakeCheckbox("c");
    EXPECT_EQ(1, checkbox->GetTextLocation());         // "center" kept the right
    checkbox->SetIndent(6);
    // Caption on the right: box width 20 plus indent 6. The caption has no width here, so the
    // whole widget is 26 wide as well.
    EXPECT_EQ(26.0f, checkbox->GetLabel()->GetOffset().X);
    EXPECT_EQ(Vector<float>(26, 20), checkbox->GetSize());
    // Neither side has the number 2, so the call leaves the location as it was.
    checkbox->SetTextLocation(2);
    EXPECT_EQ(1, checkbox->GetTextLocation());
    checkbox->SetTextLocation(0);
    EXPECT_EQ(0.0f, checkbox->GetLabel()->GetOffset().X);
    // Caption on the left: the box moves behind the empty caption and the indent of 6, and the
    // mark keeps its 4 within the box, giving 10.
    EXPECT_EQ(6.0f, checkbox->GetBox()->GetOffset().X);
    EXPECT_EQ(10.0f, checkbox->GetCheckMark()->GetOffset().X);
}

}  // namespace
}  // namespace oxel::gui
