// The scroll bar: its value rules, the thumb's length and place, and dragging, paging, the
// arrows and the wheel through window messages.
#include "framework/gui/ScrollWidget.h"

#include "framework/graphics/Image.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

using misc::Vector;

const char* const Templates = R"(<GUITemplates>
  <scroll_template id="v" thumb_image="thumb" back_image="track" top_image="arrow" bottom_image="arrow"
                   sound_on_drag_and_drop="drag" sound_on_button_press="step" sound_on_set_value="page"/>
  <scroll_template id="h" vertical="false" thumb_image="thumb" back_image="htrack" top_image="arrow"
                   bottom_image="arrow"/>
</GUITemplates>)";

class ScrollWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        // Arrows 16 by 16, a thumb 16 by 20, tracks 16 by 100 and 100 by 16.
        MakeImages({{"arrow", 64, 16}, {"thumb", 64, 20}, {"track", 16, 100}, {"htrack", 100, 16}});
    }

    // A vertical bar at (200, 100): arrows at y 0 and 116, the track from y 16 to 116.
    boost::intrusive_ptr<CScrollWidget> MakeBar(const std::string& _values, const std::string& _template = "v")
    {
        const auto bar = Load(static_cast<CScrollWidget*>(WidgetFactory::Instance().CreateObject(L"scroll_widget")),
                              "<scroll_widget scroll_template=\"" + _template + "\" x=\"200\" y=\"100\" " +
                                  _values + "/>",
                              Templates);
        Window->Actions.clear();
        return bar;
    }
};

TEST_F(ScrollWidget, KeepsTheValueBetweenZeroAndTheLastPageAndReportsEverySet)
{
    const auto bar = MakeBar("max_value=\"10\" page_size=\"4\"");
    ASSERT_TRUE(bar->IsVertical());
    ASSERT_EQ(Vector<float>(16, 132), bar->GetSize());
    bar->SetValue(8);
    EXPECT_EQ(6.0f, bar->GetValue());
    bar->SetValue(-3);
    EXPECT_EQ(0.0f, bar->GetValue());
    EXPECT_EQ(2u, CountActions(L"value_changed"));

    bar->SetValue(3);
    Window->Actions.clear();
    bar->SetMaxValue(20);
    EXPECT_EQ(6.0f, bar->GetValue());
    EXPECT_TRUE(Window->Actions.empty());
    bar->SetMaxValue(0.5f);
    EXPECT_EQ(1.0f, bar->GetMaxValue());
    EXPECT_EQ(1.0f, bar->GetPageSize());

    // A page larger than the maximum fills the track.
    bar->SetMaxValue(10);
    bar->SetPageSize(20);
    EXPECT_EQ(10.0f, bar->GetPageSize());
    EXPECT_EQ(100.0f, bar->GetThumb()->GetSize().Y);
}

TEST_F(ScrollWidget, GivesTheThumbThePagesShareOfTheTrackRoundedUp)
{
    const auto bar = MakeBar("max_value=\"7\" page_size=\"3\"");
    EXPECT_EQ(43.0f, bar->GetThumb()->GetSize().Y);    // 42.857 rounded up
    bar->SetValue(4);
    EXPECT_EQ(16.0f + 100.0f * 4.0f / 7.0f, bar->GetThumb()->GetOffset().Y);

    const auto wide = MakeBar("max_value=\"7\" page_size=\"3\"", "h");
    EXPECT_FALSE(wide->IsVertical());
    EXPECT_EQ(Vector<float>(132, 16), wide->GetSize());
    EXPECT_EQ(43.0f, wide->GetThumb()->GetSize().X);
}

TEST_F(ScrollWidget, KeepsItsWidthWhenResized)
{
    const auto bar = MakeBar("");
    bar->SetSize(50, 300);
    EXPECT_EQ(Vector<float>(16, 300), bar->GetSize());
    EXPECT_EQ(268.0f, bar->GetTrack()->GetSize().Y);   // the track stretches, the arrows stay at the ends
    EXPECT_EQ(284.0f, bar->GetMoreButton()->GetOffset().Y);
}

TEST_F(ScrollWidget, TheWheelMovesByTheNotchesTimesItsFactor)
{
    const auto bar = MakeBar("max_value=\"20\" page_size=\"4\" value=\"10\" mouse_wheel_k=\"2\"");
    Wheel(3, 208, 160);
    EXPECT_EQ(4.0f, bar->GetValue());
    Wheel(-1, 208, 160);
    EXPECT_EQ(6.0f, bar->GetValue());
}

TEST_F(ScrollWidget, ATrackClickMovesByAPageWithItsSoundBeforeTheEvent)
{
    const auto bar = MakeBar("max_value=\"10\" page_size=\"4\"");
    std::vector<size_t> sounds_at_event;
    Window->OnAction = [&](const std::wstring& _action) {
        if (_action == L"value_changed")
            sounds_at_event.push_back(test::CountSoundPlays(L"page"));
    };
    Click(208, 190);                                    // below the thumb (y 16 to 56)
    EXPECT_EQ(4.0f, bar->GetValue());
    EXPECT_EQ(std::vector<size_t>{1}, sounds_at_event);
    Click(208, 120);                                    // above the thumb, now at y 56
    EXPECT_EQ(0.0f, bar->GetValue());
    EXPECT_EQ(2u, test::CountSoundPlays(L"page"));
}

TEST_F(ScrollWidget, AnArrowStepsOnceWhenReleasedOverItselfAndNotElsewhere)
{
    const auto bar = MakeBar("max_value=\"10\" page_size=\"4\" value=\"5\"");
    Click(208, 108);
    EXPECT_EQ(4.0f, bar->GetValue());
    EXPECT_EQ(1u, test::CountSoundPlays(L"step"));
    // The arrow's own "pressed" passes through the bar before the bar's event.
    EXPECT_EQ((std::vector<std::wstring>{L"pressed", L"value_changed"}), Window->Actions);

    Press(208, 108);
    Move(500, 500);
    Release(500, 500);
    EXPECT_EQ(4.0f, bar->GetValue());
    EXPECT_EQ(1u, test::CountSoundPlays(L"step"));

    Click(208, 230);                                    // the more arrow
    EXPECT_EQ(5.0f, bar->GetValue());
}

TEST_F(ScrollWidget, TheThumbIsDraggedAlsoOutsideTheBar)
{
    const auto bar = MakeBar("max_value=\"10\" page_size=\"4\"");
    ASSERT_EQ(40.0f, bar->GetThumb()->GetSize().Y);
    Press(208, 126);                                    // 10 below the thumb's top
    EXPECT_EQ(1u, test::CountSoundPlays(L"drag"));
    Move(600, 156);                                     // 30 further down, far to the right
    EXPECT_EQ(3.0f, bar->GetValue());                   // 30 of the 60 free pixels, of 6
    Move(600, 900);
    EXPECT_EQ(6.0f, bar->GetValue());
    Release(600, 900);
    EXPECT_EQ(CButtonWidget::StateNormal, bar->GetThumb()->GetButtonState());
    EXPECT_EQ(1u, test::CountSoundPlays(L"drag"));       // released off the thumb: no second sound
    Move(600, 156);
    EXPECT_EQ(6.0f, bar->GetValue());

    // Released over the thumb, the drag ends with the sound.
    Press(208, 120 + 60);
    Release(208, 120 + 60);
    EXPECT_EQ(3u, test::CountSoundPlays(L"drag"));
}

}  // namespace
}  // namespace oxel::gui
