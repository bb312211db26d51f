// The clip widget: its clip placed over the widget, restarted when the widget gets a parent,
// resized with it, and drawn without children.
#include "framework/gui/ClipWidget.h"

#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/misc/animation/ClipObject.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

// Plays a small clip from a temporary library inside a clip widget and checks where it is drawn
// and when its time restarts. SetUp makes the image and writes the clip file before the library
// loads, since the clip refers to the one and the library reads the other. Make builds the widget
// through the factory and adds it to the window only on request, so a test can observe it without
// a parent. DrawWindow returns the draws recorded for one scene.
class ClipWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        MakeImages({{"logo", 40, 30}});
        // The clip stretches the 40 by 30 image over its full 200 by 100, so the area drawn shows
        // the clip's size and not the image's.
        Folder.Write("clips/wide.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     R"(<Clip id="wide" x="0" y="0" w="200" h="100">)"
                     R"(<image id="img" i_id="logo" vis="true" p="0 0" py="0 0 200 0 200 100 0 100" c="-1">)"
                     R"(<kp t="0" itpl="true" p="0 0"/><kp t="1000" p="0 0"/></image></Clip>)");
        misc::anim::g_ClipLibrary.Load();
    }

    boost::intrusive_ptr<CClipWidget> Make(const std::string& _element, bool _add)
    {
        boost::intrusive_ptr<CWidget> made(WidgetFactory::Instance().CreateObject(L"clip_widget"));
        boost::intrusive_ptr<CClipWidget> widget(dynamic_cast<CClipWidget*>(made.get()));
        EXPECT_NE(nullptr, widget);
        return Load(widget.get(), _element, "<GUITemplates/>", _add);
    }

    std::vector<test::CRecordingDX::Draw> DrawWindow()
    {
        graphics::CRenderer* renderer = Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        // Cleared after the scene has begun, so only draws made by the window are returned.
        Device->ClearRecords();
        Window->Draw(renderer);
        renderer->EndScene();
        return Device->Draws;
    }
};

TEST_F(ClipWidget, TheClipCoversTheWidgetAndItsChildrenAreNotDrawn)
{
    const auto widget = Make(R"(<clip_widget id="c" clip="wide" abs_pos="true" x="100" y="50"/>)", true);
    EXPECT_EQ(misc::Vector<float>(200, 100), widget->GetSize());
    boost::intrusive_ptr<CImageWidget> child(new CImageWidget(L"logo", L"child", 0, 0));
    // Far outside the clip's area, which ends at (300, 150) in the window, so drawing the child
    // would widen the covered area and fail the check.
    child->SetOffset(300, 300);
    widget->AddWidget(child);
    test::ExpectCovers(misc::Rect<float>(100, 50, 200, 100), DrawWindow());

    widget->SetSize(400, 200);
    // Resizing the widget scales the clip with it: twice the size covers twice the width and
    // height from the same corner.
    EXPECT_EQ(misc::Vector<float>(400, 200), widget->GetClip().GetSize());
    test::ExpectCovers(misc::Rect<float>(100, 50, 400, 200), DrawWindow());
}

TEST_F(ClipWidget, GettingAParentRestartsTheClip)
{
    const auto widget = Make(R"(<clip_widget id="c" clip="wide"/>)", false);
    // The same object is read before and after the widget gets its parent, so the restart has to
    // rewind it in place and not build a new one.
    const misc::anim::CClipObject* object = widget->GetClip().GetObjects().at(0);
    Advance(300);
    // Without a parent the window does not update the widget, so the elapsed 300 reach the clip
    // only through this direct call.
    widget->DoUpdate();
    EXPECT_EQ(300u, object->GetTime());
    Window->AddWidget(widget);
    EXPECT_EQ(misc::anim::CClipObject::AnimationStatePlaying, object->GetAnimationState());
    EXPECT_EQ(0u, object->GetTime());
}

TEST_F(ClipWidget, AnEmptyClipLeavesTheWidgetWithoutSize)
{
    const auto widget = Make(R"(<clip_widget id="c" clip=""/>)", true);
    // With no objects in the clip there is no size to take over, and the widget still loads.
    EXPECT_EQ(misc::Vector<float>(0, 0), widget->GetSize());
    EXPECT_TRUE(widget->GetClip().GetObjects().empty());
}

}  // namespace
}  // namespace oxel::gui
