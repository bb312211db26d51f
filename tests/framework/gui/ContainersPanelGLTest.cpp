// The sample game's containers panel drawn on the OpenGL device from the staged data: the table's
// frame and grid come from its strip of lines.
#include "framework/graphics/dx/DX.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/TabWidget.h"
#include "framework/gui/TableWidget.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace oxel::gui {
namespace {

constexpr int ChannelTolerance = 40;
constexpr int LineSearch = 2;                   // pixels either side of where a line's middle falls
const graphics::Color LineColor(255, 89, 51, 20);

bool Near(uint32_t _pixel, const graphics::Color& _color)
{
    return std::abs(static_cast<int>((_pixel >> 16) & 0xFF) - _color.Red) <= ChannelTolerance &&
           std::abs(static_cast<int>((_pixel >> 8) & 0xFF) - _color.Green) <= ChannelTolerance &&
           std::abs(static_cast<int>(_pixel & 0xFF) - _color.Blue) <= ChannelTolerance;
}

class ContainersPanelGL : public test::CGuiFixture
{
protected:
    void SetUp() override { ShowStagedWindowOnOpenGL(L"containers"); }

    // Whether a pixel of the line colour lies within a few pixels of the point, across the line.
    bool LineNear(int _x, int _y, bool _vertical) const
    {
        for (int step = -LineSearch; step <= LineSearch; ++step)
        {
            if (Near(PixelAt(_vertical ? _x + step : _x, _vertical ? _y : _y + step), LineColor))
                return true;
        }
        return false;
    }
};

TEST_F(ContainersPanelGL, DrawsTheTablesFrameAndGridFromItsStrip)
{
    CTabWidget* pages = Find<CTabWidget>(L"pages");
    CTableWidget* table = Find<CTableWidget>(L"scores");
    ASSERT_NE(nullptr, pages);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(3u, pages->EnumPanels());
    EXPECT_EQ(0, pages->GetSelectedPanel());
    ASSERT_EQ(misc::Vector<int>(3, 12), table->GetCellsCount());
    ASSERT_NE(nullptr, table->GetLineImage(0)) << "the strip is cut";
    ASSERT_NE(nullptr, table->GetScrollBar());
    EXPECT_FALSE(table->GetScrollBar()->GetFlags() & CBaseWidget::FlagHidden) << "twelve rows, six shown";

    DrawAndReadBack();
    const misc::Vector<float> origin = table->GetAbsPos(true);
    const int x = static_cast<int>(origin.X);
    const int y = static_cast<int>(origin.Y);
    const std::vector<float>& widths = table->GetColumnWidths();
    const std::vector<float>& heights = table->GetRowHeights();
    const int column_line = x + static_cast<int>(widths[0]);
    const int title_line = y + static_cast<int>(heights[0]);
    EXPECT_TRUE(LineNear(column_line, title_line + static_cast<int>(heights[1]) / 2, true))
        << "between the first two columns";
    EXPECT_TRUE(LineNear(x + static_cast<int>(widths[0]) / 2, title_line, false)) << "under the title row";
    // The frame runs along the table's edge, with nothing of the cells outside it.
    EXPECT_TRUE(LineNear(x + static_cast<int>(widths[0]) / 2, y + 1, false)) << "the top edge";
    EXPECT_TRUE(LineNear(x + 1, title_line + static_cast<int>(heights[1]) / 2, true)) << "the left edge";
    const graphics::Color cell(255, 245, 235, 209);
    EXPECT_FALSE(Near(PixelAt(x + static_cast<int>(widths[0]) / 2, y), cell)) << "above the top edge";
    EXPECT_FALSE(Near(PixelAt(x, title_line + static_cast<int>(heights[1]) / 2), cell)) << "left of the left edge";
}

}  // namespace
}  // namespace oxel::gui
