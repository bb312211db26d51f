// The slider: values from presses, clicks and drags, the thumb's travel inside the insets.
#include "framework/gui/SliderWidget.h"

#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

using misc::Vector;

const char* const Templates = R"(<GUITemplates>
  <slider_template id="s" slider_image="track" thumb_image="thumb" sound="slide">
    <named_object name="insets"><insets left="10" right="10"/></named_object>
  </slider_template>
</GUITemplates>)";

class SliderWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        MakeImages({{"track", 200, 10}, {"thumb", 20, 30}});
    }

    // A slider at (100, 100), its thumb travelling from x 10 to x 170. Loaded after the
    // factory's thumb without texture, it is as high as its track: 200 by 10.
    boost::intrusive_ptr<CSliderWidget> MakeSlider(const std::string& _extra = "")
    {
        const auto slider = Load(static_cast<CSliderWidget*>(WidgetFactory::Instance().CreateObject(L"slider_widget")),
                                 "<slider_widget slider_template=\"s\" x=\"100\" y=\"100\" " + _extra + "/>", Templates);
        Window->Actions.clear();
        return slider;
    }
};

TEST_F(SliderWidget, APressOnTheTrackSetsTheValueUnderThePointersMiddle)
{
    const auto slider = MakeSlider();
    ASSERT_EQ(Vector<float>(200, 10), slider->GetSize());
    EXPECT_EQ(10.0f, slider->GetThumb()->GetOffset().X);
    Click(200, 105);                                    // x 100: (100 - 10 - 10) / 160
    EXPECT_EQ(0.5f, slider->GetValue());
    EXPECT_EQ(90.0f, slider->GetThumb()->GetOffset().X);
    EXPECT_EQ(1u, CountActions(L"value_changed"));
    EXPECT_EQ(1u, test::CountSoundPlays(L"slide"));
    Click(105, 105);                                    // x 5, before the track's travel
    EXPECT_EQ(0.0f, slider->GetValue());
    EXPECT_FALSE(slider->IsDragging());
}

TEST_F(SliderWidget, ADragFollowsThePointerOutsideAndEndsAtAnyRelease)
{
    const auto slider = MakeSlider();
    Press(120, 105);                                    // on the thumb (x 10 to 30)
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_EQ(0.0f, slider->GetValue());
    Move(200, 400);
    EXPECT_EQ(0.5f, slider->GetValue());
    Move(600, 400);
    Release(600, 400);
    EXPECT_EQ(1.0f, slider->GetValue());
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(2u, test::CountSoundPlays(L"slide"));      // the press and the release
    Move(200, 105);
    EXPECT_EQ(1.0f, slider->GetValue());
}

TEST_F(SliderWidget, ClampsValuesAndKeepsItsPreferredHeight)
{
    const auto slider = MakeSlider("value=\"0.25\"");
    EXPECT_EQ(0.25f, slider->GetValue());
    slider->SetValue(1.5f, false);
    EXPECT_EQ(1.0f, slider->GetValue());
    EXPECT_EQ(170.0f, slider->GetThumb()->GetOffset().X);
    EXPECT_TRUE(Window->Actions.empty());
    slider->SetSize(300, 80);
    EXPECT_EQ(Vector<float>(300, 30), slider->GetSize());
    EXPECT_EQ(270.0f, slider->GetThumb()->GetOffset().X);
    EXPECT_EQ(300.0f, slider->GetTrack()->GetSize().X);
}

}  // namespace
}  // namespace oxel::gui
