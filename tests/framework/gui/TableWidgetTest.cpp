// The table widget on the application's window with injected input: column widths, the title
// row and the scroll bar, row selection, double clicks, and the frame and grid it draws from its strip.
#include "framework/gui/TableWidget.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/RecordingDX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace oxel::gui {
namespace {

// Shows a window with one table built from markup and checks column widths, scrolling, selection,
// reloading of rows and the lines drawn. ShowTable puts the template name, attributes and rows
// into the window's element and returns the loaded table. Tests then inject clicks and wheel steps
// at window positions or call the table directly, and look at its cells, its scroll bar and the
// actions the window recorded. The drawing test reads the recording device instead. Rows are
// mostly 20 high and cells 50 wide, so offsets and click positions follow from the indices.
constexpr int TableX = 100;
constexpr int TableY = 100;
constexpr float VertexTolerance = 1.0f;         // the half-pixel shift of the device

// These name images by id only. The strips strip45 and strip44 are added just by the test that
// cuts them, before it shows its table.
const char* const TableTemplates = R"(
  <table_template id="plain" lines_image="strip" default_back_image="white" default_selection_back="sel"/>
  <table_template id="strip45" lines_image="strip45"/>
  <table_template id="strip44" lines_image="strip44"/>
  <table_template id="scrolled" lines_image="strip" default_back_image="white" default_selection_back="sel"
                  scroll_template="test"/>)";

// Rows of one or more cells of 50 by 20.
std::string Rows(int _rows, int _cells = 1)
{
    std::string rows;
    for (int r = 0; r < _rows; ++r)
    {
        rows += "<row>";
        for (int c = 0; c < _cells; ++c)
            rows += "<cell width=\"50\" height=\"20\"/>";
        rows += "</row>";
    }
    return rows;
}

class TableWidget : public test::CGuiFixture
{
protected:
    void SetUp() override
    {
        CGuiFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the images would be added to a half-prepared fixture.
        if (HasFatalFailure())
            return;
        AddImage("strip", 150, 8, 0xFF102030u);
        AddImage("sel", 16, 16, 0xFF0000FFu);
    }

    // A table at (100, 100) of the template, with the element keys and rows given.
    CTableWidget& ShowTable(const std::string& _template, const std::string& _keys, const std::string& _rows,
                            int _x = TableX, int _y = TableY)
    {
        // The keys land inside the table element's tag and the rows inside its rows list, so both
        // must be well-formed markup.
        ShowWindow(R"(<window width="1024" height="768">
  <table_widget id="table" table_template=")" + _template + "\" " + _keys + " abs_pos=\"true\" x=\"" +
                       std::to_string(_x) + "\" y=\"" + std::to_string(_y) + R"(">
    <named_object name="rows"><rows>)" + _rows + R"(</rows></named_object>
  </table_widget>
</window>)",
                   TableTemplates);
        CTableWidget* table = Find<CTableWidget>(L"table");
        EXPECT_NE(nullptr, table);
        return *table;
    }

    const graphics::CAnimatedTexture* Texture(const wchar_t* _id) const
    {
        return m_Application->GetResourceManager()->GetTexture(_id);
    }
};

TEST_F(TableWidget, SharesTheWidthLeftByFixedColumnsByFlex)
{
    CTableWidget& table = ShowTable("plain", "", R"(<row>
  <cell width="50" height="20"/><cell flex="1" width="30" height="20"/><cell flex="2" width="30" height="20"/>
</row>)");
    // A flexible column asks for its width times the flex total over its own flex: 30 * 3 / 1 = 90
    // and 30 * 3 / 2 = 45. The larger, 90, serves both, and the fixed 50 makes 140.
    EXPECT_EQ(140.0f, table.GetPreferredSize().X) << "50 fixed and 90, where 30 is a third of the flexible width";
    // The fixed column takes 50 of the 290; the other 240 split 1 to 2 into 80 and 160, so the
    // third column starts at 130.
    table.SetSize(290.0f, 20.0f);
    EXPECT_EQ((std::vector<float>{50.0f, 80.0f, 160.0f}), table.GetColumnWidths());
    EXPECT_EQ(misc::Vector<float>(80.0f, 20.0f), table.GetCell(0, 1)->GetSize());
    EXPECT_EQ(misc::Vector<float>(130.0f, 0.0f), table.GetCell(0, 2)->GetOffset());
    EXPECT_TRUE(table.GetFlags() & CBaseWidget::FlagClipDraw);
}

TEST_F(TableWidget, ScrollsTheBodyUnderAFixedTitleRow)
{
    CTableWidget& table = ShowTable("scrolled", R"(table_height="4" has_title="true")", Rows(10));
    CScrollWidget* bar = table.GetScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_FALSE(bar->GetFlags() & (CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled));
    // The title row is left out of both figures: 9 * 20 = 180 for the range and (4 - 1) * 20 = 60
    // for the page.
    EXPECT_EQ(180.0f, bar->GetMaxValue()) << "rows 1 to 9";
    EXPECT_EQ(60.0f, bar->GetPageSize()) << "rows 1 to 3";
    EXPECT_EQ(80.0f, table.GetPreferredSize().Y) << "rows 0 to 3";
    EXPECT_EQ(20.0f, bar->GetOffset().Y) << "below the title row";
    EXPECT_EQ(table.GetSize().Y - 20.0f, bar->GetSize().Y);
    // The title needs the top layer because scrolled rows move up behind it, as row 1 does below.
    EXPECT_EQ(CWidget::LayerAlwaysOnTop, static_cast<CWidget*>(table.GetCell(0, 0))->GetLayer());

    Wheel(-1, TableX + 10, TableY + 50);        // one step towards the user
    EXPECT_EQ(12.0f, bar->GetValue()) << "a fifth of the page per step";

    // A body row stands at its index * 20 less the value: row 1 at 20 - 25 = -5, row 5 at 100 - 25
    // = 75. The title stays at 0, and a cell's back image moves with the cell.
    bar->SetValue(25.0f);
    EXPECT_EQ(0.0f, table.GetCell(0, 0)->GetOffset().Y);
    EXPECT_EQ(-5.0f, table.GetCell(1, 0)->GetOffset().Y);
    EXPECT_EQ(75.0f, table.GetCell(5, 0)->GetOffset().Y);
    EXPECT_EQ(75.0f, table.GetCellBackImage(5, 0)->GetOffset().Y);
}

TEST_F(TableWidget, KeepsTheBarHiddenWhenEveryRowFits)
{
    CTableWidget& table = ShowTable("scrolled", R"(table_height="4")", Rows(4));
    CScrollWidget* bar = table.GetScrollBar();
    ASSERT_NE(nullptr, bar);
    // Comparing the masked flags with both bits demands that both are set; a plain truth test
    // would pass with one.
    EXPECT_EQ(CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled,
              bar->GetFlags() & (CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled));
    // A page as long as the maximum leaves the bar no travel.
    EXPECT_EQ(1.0f, bar->GetMaxValue());
    EXPECT_EQ(1.0f, bar->GetPageSize());
}

TEST_F(TableWidget, SelectsEachBodyRowOnceAndSwitchesItsBackImages)
{
    CTableWidget& table = ShowTable("plain", R"(has_title="true" enable_selection="true")", Rows(4, 2));
    // Row 0 is the title, 4 is one past the last of four rows, and -1 is below the first; none can
    // be selected.
    for (int32_t row : {0, 4, -1})
    {
        table.SelectRow(row);
        EXPECT_EQ(-1, table.GetSelectedRow()) << row;
    }
    table.SelectRow(2);
    // Selecting the same row again must not send a second row_selected.
    table.SelectRow(2);
    EXPECT_EQ(1u, m_Window->Find("row_selected").size());
    EXPECT_EQ(Texture(L"sel"), table.GetCellBackImage(2, 1)->GetImage().GetTexture());
    EXPECT_TRUE(table.GetCellBackImage(2, 1)->GetImage().GetFlags() & graphics::CImage::FlagBoxImage);

    // y 70 falls in row 3, which spans 60 to 80. The click is in the second column and the check
    // below looks at the first, so the back images change across the whole row, while row 2 gets
    // its default back.
    Click(TableX + 60, TableY + 70);            // row 3, second column
    EXPECT_EQ(3, table.GetSelectedRow());
    EXPECT_EQ(2u, m_Window->Find("row_selected").size());
    EXPECT_EQ(Texture(L"white"), table.GetCellBackImage(2, 1)->GetImage().GetTexture());
    EXPECT_EQ(Texture(L"sel"), table.GetCellBackImage(3, 0)->GetImage().GetTexture());
}

TEST_F(TableWidget, AButtonInACellWorksWhetherRowsCanBeSelectedOrNot)
{
    struct Case { const char* Keys; size_t Selections; };
    // The number is both the expected count of row_selected and, when 0, the sign that no row is
    // selected at the end.
    const Case cases[] = {{R"(enable_selection="false")", 0}, {R"(enable_selection="true")", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Keys);
        CTableWidget& table = ShowTable("plain", c.Keys, R"(<row><cell width="50" height="20"/></row>
<row><cell width="50" height="20"><button_widget id="go" button_template="test"/></cell></row>)");
        ASSERT_NE(nullptr, Find<CWidget>(L"go"));
        // y 30 lies in row 1, where the button is, so the same click can press the button and
        // select the row.
        Click(TableX + 10, TableY + 30);
        EXPECT_EQ(c.Selections, m_Window->Find("row_selected").size());
        EXPECT_EQ(1u, m_Window->Find("pressed").size()) << "the hidden cell still passes the press on";
        EXPECT_EQ(c.Selections == 0 ? -1 : 1, table.GetSelectedRow());
    }
}

TEST_F(TableWidget, ReportsDoubleClicksOnBodyCellsOnly)
{
    ShowTable("plain", R"(has_title="true")", Rows(3));
    DoubleClick(TableX + 10, TableY + 10);
    EXPECT_TRUE(m_Window->Find("table_double_click").empty()) << "the title row";
    // y 50 lies in row 2, a body row.
    DoubleClick(TableX + 10, TableY + 50);
    const std::vector<test::RecordedAction> clicks = m_Window->Find("table_double_click");
    ASSERT_EQ(1u, clicks.size());
    EXPECT_EQ(Find<CTableWidget>(L"table"), clicks[0].Child);
}

TEST_F(TableWidget, PadsShortRowsWithEmptyCells)
{
    // The longest row sets the number of columns, so the second row with its two cells is filled
    // up to three.
    CTableWidget& table =
        ShowTable("plain", "", Rows(1, 3) + R"(<row><cell width="50" height="20"/><cell width="50" height="20"/></row>)");
    EXPECT_EQ(misc::Vector<int>(3, 2), table.GetCellsCount());
    EXPECT_NE(nullptr, table.GetCell(1, 1));
    // Column 2 is inside the table, yet null comes back just as for an index outside it. A caller
    // has to expect null even within GetCellsCount.
    EXPECT_EQ(nullptr, table.GetCell(1, 2)) << "the padding cell";
    EXPECT_EQ(nullptr, table.GetCellBackImage(1, 2));
    EXPECT_EQ(nullptr, table.GetCell(2, 0));
    EXPECT_EQ(nullptr, table.GetCell(0, -1));
}

TEST_F(TableWidget, ReloadsARowFromItsOwnCopiesAfterTheWindowsSettingsAreGone)
{
    CTableWidget& table = ShowTable("plain", "", Rows(1) + R"(<row><cell width="50" height="20">
  <button_widget id="go" button_template="test"/></cell></row>)");
    core::CSettings& settings = m_Application->GetSettings();
    // Looks the child up anew on each pass, since the one found before has been removed, and goes
    // on until no child of that name is left.
    while (settings.GetChildRef(L"GUITemplates") != nullptr)
        settings.RemoveChild(settings.GetChildRef(L"GUITemplates"));
    while (settings.GetChildRef(L"window") != nullptr)
        settings.RemoveChild(settings.GetChildRef(L"window"));
    // Reloading appends a fresh copy at the end and leaves the old row in place, so the table
    // grows from 2 rows to 3.
    table.ReloadRow(1);
    // The index counts the rows as loaded from the element, not those now in the table. Row 2
    // exists by now as the appended copy, but only 0 and 1 were loaded, so the call adds nothing.
    table.ReloadRow(2);                         // no such loaded row
    ASSERT_EQ(misc::Vector<int>(1, 3), table.GetCellsCount());
    const boost::intrusive_ptr<CWidget> button = table.GetCell(2, 0)->GetWidget(L"go", false);
    ASSERT_NE(nullptr, button);
    ASSERT_NE(nullptr, dynamic_cast<CButtonWidget*>(button.get()));
    EXPECT_NE(nullptr, static_cast<CButtonWidget*>(button.get())->GetStateImage(CButtonWidget::StateNormal))
        << "the button found its template";
}

// A table in a table keeps its rows inside the copy the outer one kept: both reload whole.
TEST_F(TableWidget, NestedTablesReloadTheirRowsAfterTheWindowsSettingsAreGone)
{
    // The inner table has three rows of its own, and the last holds a button that needs its
    // template when the row is made again.
    CTableWidget& outer = ShowTable("plain", "", R"(<row><cell width="120" height="60">
  <table_widget id="inner" table_template="plain">
    <named_object name="rows"><rows>)" + Rows(2) + R"(<row><cell width="50" height="20">
      <button_widget id="go" button_template="test"/></cell></row></rows></named_object>
  </table_widget></cell></row>)");
    core::CSettings& settings = m_Application->GetSettings();
    while (settings.GetChildRef(L"GUITemplates") != nullptr)
        settings.RemoveChild(settings.GetChildRef(L"GUITemplates"));
    while (settings.GetChildRef(L"window") != nullptr)
        settings.RemoveChild(settings.GetChildRef(L"window"));

    // Gives null for a missing cell, and also when the widget found is absent or not a table. The
    // result is a plain pointer and does not keep the inner table alive.
    const auto inner_of = [](CWidget* _cell) {
        return _cell ? dynamic_cast<CTableWidget*>(_cell->GetWidget(L"inner", false).get()) : nullptr;
    };
    CTableWidget* inner = inner_of(outer.GetCell(0, 0));
    ASSERT_NE(nullptr, inner);
    // The inner table's loaded row 2 is appended as row 3.
    inner->ReloadRow(2);
    EXPECT_EQ(misc::Vector<int>(1, 4), inner->GetCellsCount());
    EXPECT_NE(nullptr, inner->GetCell(3, 0)->GetWidget(L"go", false));

    // Builds a second inner table in a new outer row. It starts with the three rows first loaded,
    // not the four its elder sibling has by now.
    outer.ReloadRow(0);
    ASSERT_EQ(misc::Vector<int>(1, 2), outer.GetCellsCount());
    CTableWidget* again = inner_of(outer.GetCell(1, 0));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(misc::Vector<int>(1, 3), again->GetCellsCount()) << "the rows as they were loaded";
    // The new inner table must have kept row copies of its own, or this could not bring it from 3
    // rows to 4.
    again->ReloadRow(0);
    EXPECT_EQ(misc::Vector<int>(1, 4), again->GetCellsCount());
}

TEST_F(TableWidget, CutsFifteenPartsFromTheStripDroppingAPixelEachSide)
{
    struct Case { const char* Template; uint32_t Width; int PartWidth; };
    // The pitch is the strip's width / 15 rounded down, and a part is 2 narrower: 150 gives 10 and
    // 8, 45 gives 3 and 1, 44 gives 2 and 0.
    const Case cases[] = {
        {"plain", 150, 8},
        {"strip45", 45, 1},
        {"strip44", 44, 0},                     // a pitch of 2 leaves nothing: no parts at all
    };
    // The widths must match the table of cases above, from which the pitch is worked out.
    AddImage("strip45", 45, 8, 0xFF102030u);
    AddImage("strip44", 44, 8, 0xFF102030u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "strip width " << c.Width);
        CTableWidget& table = ShowTable(c.Template, "", Rows(2, 2));
        if (c.PartWidth == 0)
        {
            EXPECT_EQ(nullptr, table.GetLineImage(0));
            continue;
        }
        const int pitch = static_cast<int>(c.Width) / 15;
        for (int i = 0; i < CTableWidget::LineImageCount; ++i)
        {
            const graphics::CImage* part = table.GetLineImage(i);
            ASSERT_NE(nullptr, part) << i;
            // Each part starts one pixel into its pitch. On the 150 strip, part 14 begins at 1 +
            // 14 * 10 = 141 and ends at 149, inside the image.
            EXPECT_EQ(misc::Rect<int>(1 + i * pitch, 0, c.PartWidth, 8), part->GetSourceRect()) << i;
            EXPECT_EQ(graphics::CImage::FlagIntDest, part->GetFlags());
        }
    }
}

TEST_F(TableWidget, DrawsTheGridAndTheFrameFromTheStrip)
{
    // Placed at (0, 0), so the rectangles expected below are in table and window coordinates
    // alike.
    CTableWidget& table = ShowTable("plain", "", Rows(2, 2), 0, 0);
    ASSERT_EQ(misc::Vector<float>(100.0f, 40.0f), table.GetSize());
    auto* device = static_cast<test::CRecordingDX*>(graphics::g_DX);
    graphics::CRenderer* renderer = m_Application->GetRenderer();
    device->ClearRecords();
    ASSERT_TRUE(renderer->BeginScene());
    table.DoDraw(renderer);                     // without the table's clip, which cuts quads apart
    // Hands the quads still gathered in the batch to the device before the scene ends, so that
    // they are among the recorded draws.
    renderer->GetBatch()->Flush();
    renderer->EndScene();

    // Every quad drawn, as its bounding rectangle.
    std::vector<misc::Rect<float>> quads;
    for (const test::CRecordingDX::Draw& draw : device->Draws)
    {
        // Six vertices, two triangles, make a quad. Taking the smallest and largest coordinates
        // makes the order of the corners irrelevant.
        for (size_t first = 0; first + 6 <= draw.Vertices.size(); first += 6)
        {
            float left = draw.Vertices[first].X, top = draw.Vertices[first].Y, right = left, bottom = top;
            for (size_t i = first; i < first + 6; ++i)
            {
                left = std::min(left, draw.Vertices[i].X);
                top = std::min(top, draw.Vertices[i].Y);
                right = std::max(right, draw.Vertices[i].X);
                bottom = std::max(bottom, draw.Vertices[i].Y);
            }
            quads.emplace_back(left, top, right - left, bottom - top);
        }
    }
    // Asks whether at least one quad matches in place and size; further quads, such as cell backs,
    // do no harm.
    const auto drawn = [&](const misc::Rect<float>& _rect) {
        return std::any_of(quads.begin(), quads.end(), [&](const misc::Rect<float>& _quad) {
            return std::fabs(_quad.X - _rect.X) <= VertexTolerance && std::fabs(_quad.Y - _rect.Y) <= VertexTolerance &&
                   std::fabs(_quad.Width - _rect.Width) <= VertexTolerance &&
                   std::fabs(_quad.Height - _rect.Height) <= VertexTolerance;
        });
    };
    // The strip's parts are 8 wide and an inner line is centred on its border: columns meet at x
    // 50, so it starts at 50 - 4 = 46, and rows meet at y 20, so it starts at 16.
    EXPECT_TRUE(drawn(misc::Rect<float>(46, 0, 8, 40))) << "the line between the columns";
    EXPECT_TRUE(drawn(misc::Rect<float>(46, 16, 8, 8))) << "the crossing";
    // The frame lies wholly inside the table, so the corner starts at 100 - 8 = 92 and 40 - 8 =
    // 32.
    EXPECT_TRUE(drawn(misc::Rect<float>(92, 32, 8, 8))) << "the bottom-right corner";
    EXPECT_TRUE(drawn(misc::Rect<float>(0, 16, 100, 8))) << "the line between the rows";
    EXPECT_TRUE(drawn(misc::Rect<float>(0, 32, 100, 8))) << "the bottom edge";
}

}  // namespace
}  // namespace oxel::gui
