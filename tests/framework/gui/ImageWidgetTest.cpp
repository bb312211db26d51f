// The image widget: its size from the image, the stretched image, and clicks falling through.
#include "framework/gui/ImageWidget.h"

#include "framework/gui/WidgetFactory.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace oxel;
using gui::CImageWidget;
using misc::Rect;

namespace {

class ImageWidgetTest : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        // The order matters: the file has to be on disk before the resources that name it are
        // loaded, and the widget types have to be registered before LoadWidget asks the factory
        // for one.
        WritePng("logo.png", 40, 30);
        MakeManager().LoadResources(LoadSettings(R"(<Resources><image id="logo" file="logo.png"/></Resources>)"));
        gui::RegisterStandardWidgets();
    }

    // A widget of the factory loaded from one element.
    boost::intrusive_ptr<CImageWidget> LoadWidget(const std::string& _element)
    {
        // The element is wrapped in a root so that it can be taken as the root's first child,
        // which is the group the widget loads from.
        const core::CSettingsGroup& root = LoadSettings("<GUI>" + _element + "</GUI>");
        boost::intrusive_ptr<gui::CWidget> widget(gui::WidgetFactory::Instance().CreateObject(L"image_widget"));
        widget->Load(*root.GetChildren().front(), core::CSettingsGroup::GetEmptyGroup());
        // The cast gives null if the factory made another type; the calling test checks for that
        // before it uses the widget.
        return boost::intrusive_ptr<CImageWidget>(dynamic_cast<CImageWidget*>(widget.get()));
    }
};

}  // namespace

// The constructor takes its size from the image, 40 by 30. The widget starts with the disabled
// flag set, so input passes it by and can reach what lies under it.
TEST_F(ImageWidgetTest, TakesTheImagesSizeAndStartsOutOfTheInputDispatch)
{
    boost::intrusive_ptr<CImageWidget> widget(new CImageWidget(L"logo", L"w", 0, 0));
    EXPECT_EQ(misc::Vector<float>(40, 30), widget->GetSize());
    EXPECT_EQ(Rect<float>(0, 0, 40, 30), widget->GetImage().GetRect());
    EXPECT_NE(0, widget->GetFlags() & gui::CBaseWidget::FlagDisabled);

    // A new size also resizes the rectangle the image is drawn in, which stretches the image
    // instead of leaving it at 40 by 30.
    widget->SetSize(80, 10);
    EXPECT_EQ(Rect<float>(0, 0, 80, 10), widget->GetImage().GetRect());

    // Built from an image object instead of a name, the widget keeps the colour set on that
    // object, and its size still comes from the image.
    graphics::CImage copy(std::wstring(L"logo"));
    copy.SetColor(graphics::Color(0x80FFFFFFu));
    boost::intrusive_ptr<CImageWidget> from_copy(new CImageWidget(copy, L"c", 0, 0));
    EXPECT_EQ(graphics::Color(0x80FFFFFFu), from_copy->GetImage().GetColor());
    EXPECT_EQ(misc::Vector<float>(40, 30), from_copy->GetSize());
}

TEST_F(ImageWidgetTest, LoadsItsImageAndFillsAMissingSizeFromIt)
{
    // Each missing dimension is filled by itself: with a width of 200 given, only the height of 30
    // comes from the image. The last case has no image, so it keeps the size from its element and
    // has no texture.
    struct Case { const char* Element; misc::Vector<float> Size; bool HasTexture; };
    const Case cases[] = {
        {R"(<image_widget id="a" image="logo" width="200"/>)", {200, 30}, true},
        {R"(<image_widget id="b" image="logo"/>)", {40, 30}, true},
        {R"(<image_widget id="c" image="logo" width="10" height="20"/>)", {10, 20}, true},
        {R"(<image_widget id="d" width="5" height="6"/>)", {5, 6}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Element);
        boost::intrusive_ptr<CImageWidget> widget = LoadWidget(c.Element);
        ASSERT_NE(nullptr, widget);
        EXPECT_EQ(c.Size, widget->GetSize());
        // The image's rectangle has to follow the widget's size even where there is no texture to
        // draw.
        EXPECT_EQ(Rect<float>(0, 0, c.Size.X, c.Size.Y), widget->GetImage().GetRect());
        EXPECT_EQ(c.HasTexture, widget->GetImage().GetTexture() != nullptr);
    }
}
