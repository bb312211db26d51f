// The tooltip helper showing its text through the window once the pointer rested long enough,
// on a clock the test sets.
#include "framework/gui/ToolTipHelperWidget.h"

#include "framework/core/ResourceManager.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/Window.h"
#include "framework/misc/StringTable.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace oxel::gui {
namespace {

using misc::Vector;

// Runs the tooltip helper inside a real window on made-up time. SetUp builds a font, a string
// table, a window and a target widget, then hands TestTicks to the helper so that it reads g_Now.
// Move and UpdateAt set g_Now before they call the window, and the tests then compare the tooltip
// label with the helper's own state. g_Now keeps its value from one test to the next, so each test
// starts with a Move that sets the time.
uint32_t g_Now = 0;                             // what the helpers' clock reads
uint32_t TestTicks() { return g_Now; }

class ToolTipShow : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        WritePng("glyphs.png", 64, 32);
        std::string glyphs;
        // Five glyphs, a to e, each 8 pixels wide: a takes columns 0 to 8 of the image and e takes
        // 32 to 40. The text "bead" needs four of them, which makes it 4 * 8 = 32 wide.
        for (int i = 0; i < 5; ++i)
            glyphs += "<Char Code=\"" + std::string(1, static_cast<char>('a' + i)) + "\" Rect=\"" +
                      std::to_string(i * 8) + " 0 " + std::to_string(i * 8 + 8) + " 15\" Width=\"8\"/>";
        Folder.Write("tip.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><Font PixHeight=\"16\"/>" + glyphs +
                                    "</data>");
        Folder.Write("strings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<strings><string id=\"12\">bead</string></strings>");
        misc::CStringTable::Instance().SetFileName(L"strings.xml");
        MakeManager();
        // The font entry refers to this image by its id, so the image is loaded first.
        Manager->LoadResources(LoadSettings(R"(<Resources><image id="glyphs" file="glyphs.png"/></Resources>)"));
        Manager->LoadResources(LoadSettings(R"(<Fonts><font id="tip" file="tip.xml" image="glyphs"/></Fonts>)"));

        const core::CSettingsGroup& templates = LoadSettings(R"(<GUITemplates>
  <label_template id="tip" font="tip"/>
  <window_template id="main" label_template="tip"/>
</GUITemplates>)");
        m_Window.reset(new CWindow());
        m_Window->Load(LoadSettings(R"(<window window_template="main" width="300" height="200"/>)"), templates);
        m_Target.reset(new CWidget(L"target", CWidget::LayerTop, 0));
        m_Target->SetOffset(50, 40);
        m_Target->SetSize(100, 50);
        m_Window->AddWidget(m_Target);
        // $12 refers to string 12 of strings.xml, so the label is expected to read "bead".
        m_Target->AddToolTip(L"$12");
        m_Helper = boost::dynamic_pointer_cast<CToolTipHelperWidget>(m_Target->GetWidget(L"ToolTipHelperWidget", false));
        ASSERT_TRUE(m_Helper);
        // Set before the first move, so that no hover start is taken from the real clock.
        m_Helper->SetTickSource(&TestTicks);
        Application->GetGUI().SetMainWindow(m_Window);
        Application->GetGUI().Update();
        m_Label = m_Window->GetToolTipLabel();
        ASSERT_NE(nullptr, m_Label);
    }
    void TearDown() override
    {
        Application->GetGUI().ReleaseWindows();
        m_Helper.reset();
        m_Target.reset();
        m_Window.reset();
        CResourceFixture::TearDown();
    }

    // Both passes of a move, in window coordinates, at a time.
    void Move(int _x, int _y, uint32_t _now)
    {
        g_Now = _now;
        // The helper notices the pointer leaving in the broadcast pass, the call with true, so a
        // move needs both calls.
        m_Window->OnMouseMove(Vector<int>(_x, _y), 0, false);
        m_Window->OnMouseMove(Vector<int>(_x, _y), 0, true);
    }
    void UpdateAt(uint32_t _now)
    {
        g_Now = _now;
        m_Window->Update();
    }
    // Looks at the label itself; the helper's IsShown can differ from it, as under a modal child.
    bool Shown() const { return !(m_Label->GetFlags() & CBaseWidget::FlagHidden); }

    boost::intrusive_ptr<CWindow> m_Window;
    boost::intrusive_ptr<CWidget> m_Target;
    boost::intrusive_ptr<CToolTipHelperWidget> m_Helper;
    CLabelWidget* m_Label = nullptr;
};

TEST_F(ToolTipShow, ShowsOnceAfterMoreThanHalfASecond30PixelsBelowTheRestingPoint)
{
    Move(60, 50, 1000);
    UpdateAt(1400);
    UpdateAt(1500);                             // exactly 500 ms is not enough
    EXPECT_FALSE(Shown());
    UpdateAt(1501);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(L"bead", m_Label->GetText());
    // Centred under (60, 50) + 30: "bead" is 32 wide.
    EXPECT_EQ(Vector<float>(60 - 16, 80), m_Label->GetOffset());

    // Moving on inside the parent leaves it where it is.
    Move(90, 70, 1600);
    // 900 ms after the second move, well past the delay, the label is still at 60 - 16 = 44.
    UpdateAt(2500);
    EXPECT_EQ(Vector<float>(44, 80), m_Label->GetOffset());
    EXPECT_TRUE(m_Helper->IsShown());
}

TEST_F(ToolTipShow, LeavingAndComingBackStartsTheDelayAgain)
{
    Move(60, 50, 1000);
    UpdateAt(1600);
    ASSERT_TRUE(Shown());
    Move(250, 150, 1700);                       // outside the target
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(m_Helper->IsShown());

    Move(70, 60, 5000);
    // 400 ms after coming back. Had the first hover start at 1000 been kept, the label would show
    // here already.
    UpdateAt(5400);
    EXPECT_FALSE(Shown());
    UpdateAt(5600);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Vector<float>(70 - 16, 90), m_Label->GetOffset());
}

TEST_F(ToolTipShow, NothingShowsUnderAModalChildWindow)
{
    Move(60, 50, 1000);
    boost::intrusive_ptr<CWindow> modal(new CWindow());
    modal->SetSize(100, 100);
    // The child window arrives while the hover is running; at 2000 the pointer has rested for 1000
    // ms, twice the delay.
    m_Window->AddChildWindow(modal);
    UpdateAt(2000);
    EXPECT_FALSE(Shown());
    // It counts as shown until the pointer leaves, so it does not come later either.
    EXPECT_TRUE(m_Helper->IsShown());
    m_Window->RemoveChildWindow();
    UpdateAt(3000);
    EXPECT_FALSE(Shown());
}

}  // namespace
}  // namespace oxel::gui
