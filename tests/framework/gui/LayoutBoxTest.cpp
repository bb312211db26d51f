// Loading widgets from XML and laying them out in vbox, hbox and spacer boxes.
#include "framework/gui/LayoutBox.h"

#include "framework/core/Settings.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/ToolTipHelperWidget.h"
#include "framework/gui/Widget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace oxel::gui {
namespace {

using misc::Vector;

// Adds nothing to CWidget but a default constructor, so the layouts below are measured on a widget
// with no text or behaviour of its own.
class CPlainWidget : public CWidget
{
public:
    CPlainWidget() : CWidget(std::wstring(), 0, 0) {}
};

// Registers the type when the program starts, before any test runs. Without it the loader would
// skip every plain_widget element as an unknown type.
const WidgetRegistrar<CPlainWidget> PlainRegistrar(L"plain_widget");

class LayoutBox : public testing::Test
{
protected:
    // Loads a window from the XML text of its element and lays it out.
    boost::intrusive_ptr<CBaseWindow> LoadWindow(const std::string& _element, bool _lay_out = true)
    {
        // The counter gives each load within a test its own file, so a second one does not
        // overwrite the first.
        const auto path = m_Folder.Write("gui" + std::to_string(m_Files++) + ".xml",
                                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + _element);
        EXPECT_TRUE(m_Settings.LoadXml(path.wstring()));
        // Each loaded file adds its root element behind those loaded before, so the last child is
        // the one just read.
        const core::CSettingsGroup* element = m_Settings.GetChildren().back().get();
        boost::intrusive_ptr<CBaseWindow> window(new CBaseWindow(L""));
        window->Load(*element, core::CSettingsGroup::GetEmptyGroup());
        if (_lay_out)
            window->UpdateLayout();
        return window;
    }

    // Offsets are relative to the window even for widgets inside nested boxes, because a box only
    // arranges widgets and is not a parent in the tree.
    static void ExpectPlace(const CBaseWidget& _window, const wchar_t* _id, float _x, float _y, float _width,
                            float _height)
    {
        // Narrows the id character by character, which is enough for the plain ASCII ids used
        // here.
        SCOPED_TRACE(testing::Message() << "widget " << std::string(_id, _id + wcslen(_id)));
        const auto widget = _window.GetWidget(_id, true);
        ASSERT_TRUE(widget);
        EXPECT_FLOAT_EQ(_x, widget->GetOffset().X);
        EXPECT_FLOAT_EQ(_y, widget->GetOffset().Y);
        EXPECT_FLOAT_EQ(_width, widget->GetSize().X);
        EXPECT_FLOAT_EQ(_height, widget->GetSize().Y);
    }

    test::CTempDir m_Folder;
    core::CSettings m_Settings;
    int m_Files = 0;
};

// The fixed child takes 50 of 350, which leaves 300 for a total flex of 3: 100 for "one" and 200
// for "two". No align is given, so the children are stretched to the box's height of 40.
TEST_F(LayoutBox, FlexibleChildrenShareTheFreeLengthByTheirFlex)
{
    const auto window = LoadWindow(
        "<window><hbox width=\"350\" height=\"40\">"
        "<plain_widget id=\"fixed\" width=\"50\"/>"
        "<plain_widget id=\"one\" flex=\"1\"/>"
        "<plain_widget id=\"two\" flex=\"2\"/>"
        "</hbox></window>");
    ExpectPlace(*window, L"fixed", 0, 0, 50, 40);
    ExpectPlace(*window, L"one", 50, 0, 100, 40);
    ExpectPlace(*window, L"two", 150, 0, 200, 40);
    EXPECT_EQ(Vector<float>(350, 40), window->GetSize());
}

TEST_F(LayoutBox, PackAndAlignPlaceChildrenOnBothAxes)
{
    // In the first box 300 - 40 - 60 = 200 is free and half of it comes first, so "a" starts at
    // 100; across, (100 - 40) / 2 = 30. In the second, the child is packed against the end at 300
    // + 300 - 40 = 560, and without align its height of 40 is stretched to 100.
    const auto window = LoadWindow(
        "<window>"
        "<hbox width=\"300\" height=\"100\" pack=\"center\" align=\"center\">"
        "<plain_widget id=\"a\" width=\"40\" height=\"40\"/>"
        "<plain_widget id=\"b\" width=\"60\" height=\"40\"/>"
        "</hbox>"
        "<hbox width=\"300\" height=\"100\" pack=\"end\">"
        "<plain_widget id=\"stretched\" width=\"40\" height=\"40\"/>"
        "</hbox>"
        "</window>");
    // The window's own box is horizontal: the second hbox starts at x 300.
    ExpectPlace(*window, L"a", 100, 30, 40, 40);
    ExpectPlace(*window, L"b", 140, 30, 60, 40);
    ExpectPlace(*window, L"stretched", 560, 0, 40, 100);
}

TEST_F(LayoutBox, MeasuringKeepsEveryFlexibleChildAtLeastAsLongAsItWas)
{
    // 30 with flex 1 and 50 with flex 2 of 3: the larger of 30 * 3 / 1 and 50 * 3 / 2.
    const auto window = LoadWindow(
        "<window><plain_widget id=\"a\" width=\"30\" flex=\"1\"/>"
        "<plain_widget id=\"b\" width=\"50\" flex=\"2\"/></window>");
    EXPECT_FLOAT_EQ(90.0f, window->GetSize().X);
    // Measuring again after the layout must not let the window grow: "b" is now 60 long, and 60 *
    // 3 / 2 is 90 once more.
    EXPECT_FLOAT_EQ(90.0f, window->GetLayoutBox()->CalcPreferredSize().X);
    ExpectPlace(*window, L"a", 0, 0, 30, 0);
    ExpectPlace(*window, L"b", 30, 0, 60, 0);
}

TEST_F(LayoutBox, OrientOverridesTheBoxNameAndSpacersTakeTheirLength)
{
    const auto window = LoadWindow(
        "<window orient=\"vertical\">"
        "<vbox orient=\"horizontal\" align=\"start\">"
        "<plain_widget id=\"a\" width=\"10\" height=\"10\"/>"
        "<spacer width=\"20\"/>"
        "<plain_widget id=\"b\" width=\"10\" height=\"10\"/>"
        "</vbox>"
        "<plain_widget id=\"below\" width=\"5\" height=\"5\"/>"
        "</window>");
    ExpectPlace(*window, L"a", 0, 0, 10, 10);
    ExpectPlace(*window, L"b", 30, 0, 10, 10);
    // The row above is 10 + 20 + 10 = 40 long, and that sets the width of the column. This widget
    // is stretched to it from its own 5.
    ExpectPlace(*window, L"below", 0, 10, 40, 5);

    // A spacer alone prefers nothing, its minimum not counted.
    CBaseWidget::CLayoutBox spacer(nullptr);
    spacer.SetMinSize(20, 0);
    EXPECT_EQ(Vector<float>(0, 0), spacer.CalcPreferredSize());
}

TEST_F(LayoutBox, UnknownTypesAreSkippedAndAbsoluteChildrenKeepTheirPlace)
{
    const auto window = LoadWindow(
        "<window>"
        "<plain_widget id=\"first\" width=\"10\"/>"
        "<no_such_widget id=\"ghost\" width=\"1000\"/>"
        "<plain_widget id=\"abs\" abs_pos=\"true\" x=\"7\" y=\"9\" width=\"500\" height=\"3\"/>"
        "<plain_widget id=\"last\" width=\"10\"/>"
        "</window>");
    // An unknown element makes no widget and takes no room, so its width of 1000 shows up nowhere
    // below.
    EXPECT_FALSE(window->GetWidget(L"ghost", true));
    ExpectPlace(*window, L"first", 0, 0, 10, 0);
    ExpectPlace(*window, L"last", 10, 0, 10, 0);
    ExpectPlace(*window, L"abs", 7, 9, 500, 3);
    // Just the 10 + 10 of the children in the row. The absolute child's 500 does not widen the
    // window, nor does it push "last" away from "first".
    EXPECT_FLOAT_EQ(20.0f, window->GetSize().X);
}

TEST_F(LayoutBox, LoadReadsTheCommonKeysAndInsetsInTheirXmlOrder)
{
    const auto window = LoadWindow(
        "<window id=\"main\" x=\"12.5\" y=\"-4\" color=\"#128 255 0 0\">"
        "<named_object name=\"insets\"><insets left=\"4\" top=\"6\" right=\"7\" bottom=\"8\"/></named_object>"
        "<plain_widget id=\"child\" width=\"10\" height=\"10\" layer=\"-1\" tool_tip_text=\"hello\"/>"
        "</window>");
    EXPECT_EQ(L"main", window->GetId());
    EXPECT_EQ(Vector<float>(12.5f, -4.0f), window->GetOffset());
    // The four numbers are decimal with alpha first, so 128 is the opacity and 255 is red.
    EXPECT_EQ(graphics::Color(128, 255, 0, 0), window->GetColor());
    EXPECT_EQ(Insets<float>(4, 6, 7, 8), window->GetInsets());
    EXPECT_FLOAT_EQ(4.0f, window->GetInsets().Left);
    EXPECT_FLOAT_EQ(7.0f, window->GetInsets().Right);
    ExpectPlace(*window, L"child", 4, 6, 10, 10);
    // The insets enclose the content: 4 + 10 + 7 = 21 wide and 6 + 10 + 8 = 24 high.
    EXPECT_EQ(Vector<float>(21, 24), window->GetSize());

    const auto child = window->GetWidget(L"child", false);
    // A layer of -1 in the XML stands for the always-on-top layer.
    EXPECT_EQ(CWidget::LayerAlwaysOnTop, child->GetLayer());
    // The tool_tip_text key gives the widget a helper child, found under this fixed id. It starts
    // hidden and has the size of the widget it belongs to.
    const auto tool_tip = boost::dynamic_pointer_cast<CToolTipHelperWidget>(child->GetWidget(L"ToolTipHelperWidget", false));
    ASSERT_TRUE(tool_tip);
    EXPECT_EQ(L"hello", tool_tip->GetToolTip());
    EXPECT_TRUE(tool_tip->GetFlags() & CBaseWidget::FlagHidden);
    EXPECT_EQ(Vector<float>(10, 10), tool_tip->GetSize());
}

TEST_F(LayoutBox, LoadDoesNotLayOutAndWidgetsAddedLaterAreNotInTheLayout)
{
    const auto window = LoadWindow(
        "<window><plain_widget id=\"a\" width=\"10\" height=\"10\"/>"
        "<plain_widget id=\"b\" width=\"10\" height=\"10\"/></window>",
        false);
    // Loading has read the sizes, but both children still sit at the origin; only UpdateLayout
    // moves "b" behind "a".
    ExpectPlace(*window, L"b", 0, 0, 10, 10);

    boost::intrusive_ptr<CWidget> outsider(new CPlainWidget());
    outsider->SetOffset(3, 3);
    // AddWidget puts the widget into the tree but not into the layout box, which is filled from
    // the XML. It therefore keeps its offset and takes no room in the row.
    window->AddWidget(outsider);
    window->UpdateLayout();
    ExpectPlace(*window, L"b", 10, 0, 10, 10);
    EXPECT_EQ(Vector<float>(3, 3), outsider->GetOffset());

    // A dead child leaves the layout at the next update.
    window->GetWidget(L"a", false)->AddFlags(CBaseWidget::FlagDead);
    // Update has to come first, as it drops the dead child. The offsets computed after it then
    // close the gap, and "b" moves from 10 back to 0.
    window->Update();
    window->UpdateLayoutOffsets();
    ExpectPlace(*window, L"b", 0, 0, 10, 10);
}

TEST_F(LayoutBox, ResizingAWindowLaysItsBoxOutAgain)
{
    const auto window = LoadWindow(
        "<window><plain_widget id=\"fixed\" width=\"50\"/><plain_widget id=\"rest\" flex=\"1\"/></window>");
    // Setting the size is enough to lay the box out again, with no call of UpdateLayout: 200 - 50
    // = 150 goes to the flexible child, and both are stretched to 30.
    window->SetSize(200, 30);
    ExpectPlace(*window, L"rest", 50, 0, 150, 30);

    window->RemoveAllWidgets();
    // With every widget removed the window ends up without a layout box, so resizing and laying
    // out must both cope with having none.
    window->SetSize(400, 30);
    window->UpdateLayout();
    EXPECT_FALSE(window->GetLayoutBox());
}

}  // namespace
}  // namespace oxel::gui
