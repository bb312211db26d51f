// The table widget: rows of cells, their layout and scrolling, selection, drawing and loading.
#include "framework/gui/TableWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LayoutBox.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace oxel::gui {

namespace {

// Builds a grid of cells from settings, lays it out, and draws it with lines cut from one strip
// image. Load clears the old rows, appends the new ones through LoadRow and calls FitCells, which
// hands the preferred size to SetSize. SetSize measures the cells, shares the spare width among
// the flexible columns and ends in UpdateScrollBar, which places the cells through PositionCells.
// Scrolling and drawing work from the row heights and column widths stored by the last SetSize, so
// changed cells need a new layout. Selecting a row swaps its back images and tells the parent.
constexpr int BarAnchors = CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr float BarButtonStep = 35.0f;
constexpr float WheelPageShare = 0.2f;
// A part keeps one pixel of its cell on either side, so a pitch below 3 leaves nothing to draw.
constexpr int32_t SmallestPitch = 3;

void MakeBoxImage(CImageWidget& _widget)
{
    graphics::CImage& image = _widget.GetImage();
    image.SetFlags(image.GetFlags() | graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
}

// A padding cell, or content without a layout box, measures as zero and so adds nothing to its row
// or column.
misc::Vector<float> CellPreferredSize(const CTableWidget::Cell& _cell)
{
    if (!_cell.Content || !_cell.Content->GetLayoutBox())
        return misc::Vector<float>();
    ++CBaseWidget::CLayoutBox::GetCounts().Measures;
    return _cell.Content->GetLayoutBox()->CalcPreferredSize();
}

// Adds the first _count values and stops early at the end of the list, so a count above the number
// of laid out rows is harmless. For {20, 30, 40} a count of 2 gives 50, and a count of 5 gives 90.
float Sum(const std::vector<float>& _values, size_t _count)
{
    float sum = 0.0f;
    for (size_t i = 0; i < _count && i < _values.size(); ++i)
        sum += _values[i];
    return sum;
}

}  // namespace

CTableWidget::CTableWidget(const std::wstring& _id, int32_t _layer, int32_t _broadcast_mask)
    : CWidget(_id, static_cast<uint32_t>(_layer), _broadcast_mask)
{
    // DoDraw paints the rows outside the shown height as well, so the table depends on clipping to
    // hide them.
    AddFlags(FlagClipDraw);
}

CTableWidget::~CTableWidget() = default;

// ---- Cells ----

CWidget* CTableWidget::GetCell(int32_t _row, int32_t _column)
{
    // Shares the bounds checks of the const version. Casting the const away is sound because this
    // object is not const here.
    return const_cast<CWidget*>(static_cast<const CTableWidget*>(this)->GetCell(_row, _column));
}

const CWidget* CTableWidget::GetCell(int32_t _row, int32_t _column) const
{
    // Negative indices are turned away before the cast to size_t, where -1 would become the
    // largest index.
    if (_row < 0 || _column < 0 || _row >= static_cast<int32_t>(m_Cells.size()))
        return nullptr;
    const Row& row = m_Cells[static_cast<size_t>(_row)];
    if (_column >= static_cast<int32_t>(row.size()))
        return nullptr;
    return row[static_cast<size_t>(_column)].Content.get();
}

CImageWidget* CTableWidget::GetCellBackImage(int32_t _row, int32_t _column) const
{
    if (_row < 0 || _column < 0 || _row >= static_cast<int32_t>(m_Cells.size()))
        return nullptr;
    const Row& row = m_Cells[static_cast<size_t>(_row)];
    if (_column >= static_cast<int32_t>(row.size()))
        return nullptr;
    return row[static_cast<size_t>(_column)].BackImage.get();
}

// Valid indices run from 0 to 14, as CutLines leaves either the full set of parts or none.
const graphics::CImage* CTableWidget::GetLineImage(int _index) const
{
    if (_index < 0 || _index >= static_cast<int>(m_Lines.size()))
        return nullptr;
    return &m_Lines[static_cast<size_t>(_index)];
}

void CTableWidget::PadRows()
{
    for (Row& row : m_Cells)
    {
        // Rows only grow here. In a table of 3 columns, a row of 2 cells gets a third one with
        // null widgets and flex 0, which is why the loops over cells test Content and BackImage.
        if (static_cast<int32_t>(row.size()) < m_Columns)
            row.resize(static_cast<size_t>(m_Columns));
    }
}

void CTableWidget::LoadRow(const core::CSettingsGroup& _row, const core::CSettingsGroup& _templates)
{
    // The row is built apart and joins m_Cells once it is complete, so a cell's Load hook cannot
    // meet a half-filled row in the table.
    Row row;
    // A copy, which holds the cells: a cell's Load hook may change the row.
    const std::vector<boost::shared_ptr<core::CSettingsGroup>> elements = _row.GetChildren();
    for (const boost::shared_ptr<core::CSettingsGroup>& element : elements)
    {
        if (element->GetName() != L"cell")
            continue;
        // A refused cell ends the row but does not discard it: the cells admitted so far are still
        // appended below.
        if (!CWidgetLoad::AdmitChild())
            break;
        Cell cell;
        cell.Content.reset(new CWidget(std::wstring(), 0, 0));
        cell.Content->Load(*element, _templates);
        cell.Content->AddFlags(FlagHidden);
        cell.BackImageName = element->GetValue(L"back_image");
        // The default must be known before a row loads, so Load reads it ahead of the rows. The
        // name is kept in the cell because SelectRow needs it to restore the picture.
        if (cell.BackImageName.empty())
            cell.BackImageName = m_DefaultBackImage;
        cell.BackImage.reset(new CImageWidget(cell.BackImageName, std::wstring(), 0, 0));
        cell.BackImage->AddFlags(FlagHidden);
        MakeBoxImage(*cell.BackImage);
        cell.Flex = element->GetIntValue(L"flex");
        // The row gets a copy of the cell, but both hold the same two widgets, so the local cell
        // can still be used to add them as children.
        row.push_back(cell);
        AddWidget(cell.BackImage);
        AddWidget(cell.Content);
    }
    // The size is read before the row is moved away. A row of 3 cells joining a table of 2 columns
    // raises the count to 3, and PadRows then widens the earlier rows.
    m_Columns = std::max(m_Columns, static_cast<int32_t>(row.size()));
    m_Cells.push_back(std::move(row));
    ++m_Rows;
    PadRows();
    LayoutChanged();
}

void CTableWidget::FitCells()
{
    // GetPreferredSize and SetSize both go through Measure; one session around them lets the
    // second reuse what the first has kept.
    const CLayoutBox::CSession session;
    const misc::Vector<float> preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);
}

// Drops the cells, the counts and the selection without sending "row_selected". The stored row
// copies and the templates stay, so ReloadRow can still fill the table afterwards.
void CTableWidget::ClearTable()
{
    if (!m_Cells.empty())
    {
        // A focused field inside a cell must not keep the focus once its cell goes.
        if (m_Parent != nullptr)
            m_Parent->SetChildFocused(nullptr);
        for (const Row& row : m_Cells)
        {
            for (const Cell& cell : row)
            {
                // The widgets are taken out of the child list while m_Cells still holds them;
                // clearing the cells first would leave no pointers to remove them by.
                RemoveWidget(cell.Content.get());
                RemoveWidget(cell.BackImage.get());
            }
        }
    }
    m_Cells.clear();
    m_Columns = 0;
    m_Rows = 0;
    m_SelectedRow = -1;
    LayoutChanged();
}

void CTableWidget::RemoveRow(int32_t _row)
{
    if (_row < 0 || _row >= m_Rows)
        return;
    for (const Cell& cell : m_Cells[static_cast<size_t>(_row)])
    {
        RemoveWidget(cell.Content.get());
        RemoveWidget(cell.BackImage.get());
    }
    m_Cells.erase(m_Cells.begin() + _row);
    --m_Rows;
    // The widest row may be the one just removed, so the count is taken again from the rows left.
    // It ends at 0 when there are none.
    m_Columns = 0;
    for (const Row& row : m_Cells)
        m_Columns = std::max(m_Columns, static_cast<int32_t>(row.size()));
    // Keeps the selection on the same row, whose index shifts when an earlier one goes. With row 4
    // selected, removing row 2 gives 3, removing row 4 gives -1 and removing row 6 changes
    // nothing. The parent is not told.
    if (m_SelectedRow == _row)
        m_SelectedRow = -1;
    else if (m_SelectedRow > _row)
        --m_SelectedRow;
    LayoutChanged();
    PositionCells();
}

// The index counts the rows as Load stored them, not the rows now in the table. RemoveRow leaves
// the stored list alone, so after a removal the two can differ.
void CTableWidget::ReloadRow(int32_t _index)
{
    // Before the first Load there are no templates, and the call does nothing.
    if (_index < 0 || _index >= static_cast<int32_t>(m_StoredRows.size()) || !m_Templates)
        return;
    // Held: the row copies may be replaced while the row loads.
    const boost::shared_ptr<const core::CSettingsGroup> row = m_StoredRows[static_cast<size_t>(_index)];
    const boost::shared_ptr<const core::CSettingsGroup> templates = m_Templates;
    LoadRow(*row, *templates);
}

void CTableWidget::SetCellBack(Cell& _cell, const std::wstring& _name)
{
    // Padding cells have no back image to change.
    if (!_cell.BackImage)
        return;
    _cell.BackImage->SetImage(_name);
    // The flags are applied after SetImage so that they act on the picture now in place.
    MakeBoxImage(*_cell.BackImage);
}

// Restores the old row's back images, marks the new row and then notifies. An index outside the
// table, the row already selected and the title row are ignored, so a repeated press sends no
// second "row_selected".
void CTableWidget::SelectRow(int32_t _row)
{
    if (_row < 0 || _row >= m_Rows || _row == m_SelectedRow || (_row == 0 && m_HasTitle))
        return;
    if (m_SelectedRow >= 0 && m_SelectedRow < static_cast<int32_t>(m_Cells.size()))
    {
        for (Cell& cell : m_Cells[static_cast<size_t>(m_SelectedRow)])
            SetCellBack(cell, cell.BackImageName);
    }
    m_SelectedRow = _row;
    for (Cell& cell : m_Cells[static_cast<size_t>(_row)])
        SetCellBack(cell, m_SelectionBack);
    // Comes last because the parent's handler may select, remove or clear rows. By now
    // GetSelectedRow gives the new row, and nothing after this call touches the cells.
    OnRowSelected();
}

void CTableWidget::OnRowSelected()
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"row_selected", this);
}

// ---- Layout ----

void CTableWidget::Measure(std::vector<float>& _heights, std::vector<float>& _widths,
                           std::vector<int32_t>& _flexes) const
{
    const CLayoutBox::CSession session;
    // While the kept sizes hold, they are copied out and no cell is asked again. This matters with
    // nested tables, where measuring a cell can mean measuring a whole table.
    if (CLayoutBox::MeasureHolds(*this, m_MeasuredAt, m_MeasuredSession))
    {
        _heights = m_MeasuredHeights;
        _widths = m_MeasuredWidths;
        _flexes = m_MeasuredFlexes;
        return;
    }
    _heights.assign(m_Cells.size(), 0.0f);
    _widths.assign(static_cast<size_t>(m_Columns), 0.0f);
    _flexes.assign(static_cast<size_t>(m_Columns), 0);
    for (size_t r = 0; r < m_Cells.size(); ++r)
    {
        for (size_t c = 0; c < m_Cells[r].size() && c < _widths.size(); ++c)
        {
            const Cell& cell = m_Cells[r][c];
            if (!cell.Content)
                continue;
            const misc::Vector<float> preferred = CellPreferredSize(cell);
            // A row is as high as its highest cell, a column as wide as its widest, and a column's
            // flex is the largest among its cells. Cells of 40 by 20 and 60 by 10, one above the
            // other, give a column width of 60 and row heights of 20 and 10.
            _heights[r] = std::max(_heights[r], preferred.Y);
            _widths[c] = std::max(_widths[c], preferred.X);
            _flexes[c] = std::max(_flexes[c], cell.Flex);
        }
    }
    // SetSize passes in m_ColumnWidths itself and then overwrites its flexible entries. These
    // separate copies keep the measured widths, so a later reuse does not start from stretched
    // ones. They are mutable because GetPreferredSize is const.
    m_MeasuredHeights = _heights;
    m_MeasuredWidths = _widths;
    m_MeasuredFlexes = _flexes;
    m_MeasuredAt = CLayoutBox::KeepMeasure();
    m_MeasuredSession = CLayoutBox::Session();
}

// Uses the heights of the last SetSize. Rows of 20, 30 and 40 give 50 for a table height of 2, and
// 90 for 0 or for 3.
float CTableWidget::VisibleHeight() const
{
    if (m_TableHeight > 0 && m_TableHeight < m_Rows)
        return Sum(m_RowHeights, static_cast<size_t>(m_TableHeight));
    return Sum(m_RowHeights, m_RowHeights.size());
}

misc::Vector<float> CTableWidget::GetPreferredSize() const
{
    std::vector<float> heights;
    std::vector<float> widths;
    std::vector<int32_t> flexes;
    Measure(heights, widths, flexes);
    float fixed = 0.0f;
    float flexible = 0.0f;
    int32_t flex_sum = 0;
    for (int32_t flex : flexes)
        flex_sum += flex;
    for (size_t c = 0; c < widths.size(); ++c)
    {
        if (flexes[c] == 0)
            fixed += widths[c];
        else
            flexible = std::max(flexible, widths[c] * static_cast<float>(flex_sum) / static_cast<float>(flexes[c]));
    }
    float width = flexible + fixed;
    // The bar's width counts even while the bar is disabled, so the preferred width stays the same
    // when the number of rows begins or ceases to need scrolling.
    if (m_ScrollBar)
        width += m_ScrollBar->GetSize().X;
    // Works on the heights just measured rather than on m_RowHeights, which may be empty or out of
    // date before SetSize has run.
    const size_t shown = m_TableHeight > 0 && m_TableHeight < m_Rows ? static_cast<size_t>(m_TableHeight)
                                                                      : heights.size();
    return misc::Vector<float>(width, Sum(heights, shown));
}

void CTableWidget::SetSize(float _width, float _height)
{
    // Laid out again even at the same size: the cells' new sizes may change what they measure.
    const CLayoutBox::CSession session;
    CWidget::SetSize(_width, _height);
    float available = _width;
    // A disabled bar takes no room, and the columns may use the full width.
    if (m_ScrollBar && !(m_ScrollBar->GetFlags() & FlagDisabled))
        available -= m_ScrollBar->GetSize().X;
    std::vector<int32_t> flexes;
    // Fills the stored heights and widths with the measured ones. The fixed columns keep theirs,
    // and the flexible ones are replaced below.
    Measure(m_RowHeights, m_ColumnWidths, flexes);
    float fixed = 0.0f;
    int32_t flex_sum = 0;
    for (size_t c = 0; c < flexes.size(); ++c)
    {
        flex_sum += flexes[c];
        if (flexes[c] == 0)
            fixed += m_ColumnWidths[c];
    }
    for (size_t c = 0; c < flexes.size(); ++c)
    {
        // Flexible columns share what the fixed ones leave, in proportion to their flex. With 300
        // available, 60 fixed and flexes of 1 and 2, they get 80 and 160. The test for 0 keeps the
        // fixed columns out.
        if (flexes[c] != 0)
            m_ColumnWidths[c] = static_cast<float>(flexes[c]) * (available - fixed) / static_cast<float>(flex_sum);
    }
    for (size_t r = 0; r < m_Cells.size(); ++r)
    {
        for (size_t c = 0; c < m_Cells[r].size() && c < m_ColumnWidths.size(); ++c)
        {
            const Cell& cell = m_Cells[r][c];
            ++CLayoutBox::GetCounts().Placements;
            if (cell.BackImage)
                cell.BackImage->SetSize(m_ColumnWidths[c], m_RowHeights[r]);
            if (cell.Content)
                cell.Content->SetSize(m_ColumnWidths[c], m_RowHeights[r]);
        }
    }
    // Must follow the measuring, since the scroll range is computed from m_RowHeights. It also
    // places the cells, so SetSize has no need to call PositionCells itself.
    UpdateScrollBar();
}

void CTableWidget::UpdateScrollBar()
{
    if (m_Columns <= 0 || m_Rows <= 0)
        return;
    if (m_ScrollBar)
    {
        if (m_TableHeight < 1 || m_Rows <= m_TableHeight)
        {
            m_ScrollBar->SetMaxValue(0.0f);
            m_ScrollBar->SetPageSize(0.0f);
            // FlagDisabled does more than stop input: SetSize reads it to decide whether the bar
            // takes width, and DoDraw to decide whether the lines scroll.
            m_ScrollBar->AddFlags(FlagHidden | FlagDisabled);
        }
        else
        {
            float total = Sum(m_RowHeights, m_RowHeights.size());
            float page = Sum(m_RowHeights, static_cast<size_t>(m_TableHeight));
            // The title does not scroll, so its height leaves both the range and the page, and the
            // bar starts below it. Five rows of 20 with a title and a table height of 3 give a
            // total of 80, a page of 40 and a bar beginning at 20.
            const float title = m_HasTitle && !m_RowHeights.empty() ? m_RowHeights[0] : 0.0f;
            total -= title;
            page -= title;
            m_ScrollBar->RemFlags(FlagHidden | FlagDisabled);
            m_ScrollBar->SetMaxValue(total);
            m_ScrollBar->SetPageSize(page);
            // One fifth of a page for the wheel: a page of 40 gives 8.
            m_ScrollBar->SetMouseWheelK(page * WheelPageShare);
            const float bar_width = m_ScrollBar->GetSize().X;
            m_ScrollBar->SetOffset(m_Size.X - bar_width, title);
            m_ScrollBar->SetSize(bar_width, m_Size.Y - title);
        }
    }
    PositionCells();
}

// Places the cells from the stored sizes and the bar's value without measuring, which keeps
// scrolling cheap.
void CTableWidget::PositionCells()
{
    const float scroll = m_ScrollBar ? m_ScrollBar->GetValue() : 0.0f;
    float y = -scroll;
    for (size_t r = 0; r < m_Cells.size(); ++r)
    {
        float x = 0.0f;
        // The title is pinned to the top, yet its height still advances y. With heights of 20, 30
        // and 30 and a scroll of 10, the title is at 0 and the next rows are at 10 and 40.
        const float row_y = r == 0 && m_HasTitle ? 0.0f : y;
        for (size_t c = 0; c < m_Cells[r].size(); ++c)
        {
            const Cell& cell = m_Cells[r][c];
            ++CLayoutBox::GetCounts().Placements;
            if (cell.BackImage)
                cell.BackImage->SetOffset(x, row_y);
            if (cell.Content)
                cell.Content->SetOffset(x, row_y);
            // Columns and rows added since the last SetSize have no stored size yet and advance
            // the position by nothing.
            if (c < m_ColumnWidths.size())
                x += m_ColumnWidths[c];
        }
        if (r < m_RowHeights.size())
            y += m_RowHeights[r];
    }
}

// ---- Input ----

void CTableWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    // Holds the table while the action is passed on, since a handler may drop the last other
    // reference and the members are read afterwards.
    const boost::intrusive_ptr<CTableWidget> self(this);
    CWidget::OnChildAction(_action, _child);
    // Compares the sender with the table's own bar, so a scroll bar inside a cell does not move
    // the rows.
    if (_child != nullptr && _child == m_ScrollBar.get() && _action == L"value_changed")
        PositionCells();
}

bool CTableWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    const boost::intrusive_ptr<CTableWidget> self(this);
    if (m_EnableSelection)
    {
        // Rows scrolled out of view are tested too; the clip hides them, not their rectangles.
        for (size_t r = 0; r < m_Cells.size(); ++r)
        {
            for (size_t c = 0; c < m_Cells[r].size(); ++c)
            {
                // Holds the content, because the handler behind SelectRow may remove the row it
                // belongs to.
                const boost::intrusive_ptr<CWidget> content = m_Cells[r][c].Content;
                if (content && content->GetPoly().IsPointInside(_point.X, _point.Y))
                    SelectRow(static_cast<int32_t>(r));
                // SelectRow's notification may have shortened the table. The inner loop's
                // condition reads m_Cells[r] again, so it must not be reached once that row is
                // gone.
                if (r >= m_Cells.size())
                    break;
            }
        }
    }
    // The press goes on to the base class after the selection, so widgets inside the cells can
    // still receive it.
    return CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
}

// Works whether or not selection is enabled, and skips the title. The action carries the table and
// not the row, so a receiver that wants the row has to ask for the selected one.
bool CTableWidget::OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    const boost::intrusive_ptr<CTableWidget> self(this);
    for (size_t r = 0; r < m_Cells.size(); ++r)
    {
        if (r == 0 && m_HasTitle)
            continue;
        for (size_t c = 0; c < m_Cells[r].size(); ++c)
        {
            const boost::intrusive_ptr<CWidget> content = m_Cells[r][c].Content;
            if (content && content->GetPoly().IsPointInside(_point.X, _point.Y) && m_Parent != nullptr)
                m_Parent->OnChildAction(L"table_double_click", this);
            if (r >= m_Cells.size())
                break;
        }
    }
    return CWidget::OnDoubleClick(_point, _modifiers, _broadcast);
}

bool CTableWidget::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    // The base class comes first, so a child that takes the wheel, such as a list inside a cell,
    // keeps the table from scrolling.
    if (CWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast))
        return true;
    if (!m_ScrollBar)
        return false;
    m_ScrollBar->OnMouseWheel(_point, _steps, _modifiers, _broadcast);
    // With a bar present the wheel counts as taken, whatever the bar itself answered.
    return true;
}

// ---- Drawing ----

void CTableWidget::CutLines(const std::wstring& _image_name)
{
    // Cleared before the checks, so a missing or too narrow strip leaves no parts. DoDraw then
    // paints the cells without lines.
    m_Lines.clear();
    graphics::CImage strip(_image_name);
    strip.SetFlags(graphics::CImage::FlagIntDest);
    const misc::Vector<int> size = strip.GetTextureSize();
    const int32_t pitch = size.X / LineImageCount;
    if (strip.GetTexture() == nullptr || pitch < SmallestPitch)
        return;
    for (int i = 0; i < LineImageCount; ++i)
    {
        graphics::CImage part(strip);
        // Leaves out the pixel on either side of each part. A strip 150 wide has a pitch of 10, so
        // part 3 starts at 31 and is 8 wide. Pixels left over by the division, at the right end,
        // go unused.
        part.SetSourceRect(misc::Rect<int>(1 + i * pitch, 0, pitch - 2, size.Y));
        m_Lines.push_back(part);
    }
}

void CTableWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    CWidget::DoDraw(_renderer);
    if (_renderer == nullptr)
        return;
    const auto draw_cell = [&](const Cell& _cell) {
        if (_cell.BackImage)
            _cell.BackImage->Draw(_renderer);
        if (_cell.Content)
            _cell.Content->Draw(_renderer);
    };
    const bool has_parts = m_Lines.size() == LineImageCount;
    const misc::Vector<int> part_size =
        has_parts ? misc::Vector<int>(m_Lines[0].GetSourceRect().Width, m_Lines[0].GetSourceRect().Height)
                  : misc::Vector<int>();
    const auto pw = static_cast<float>(part_size.X);
    const auto ph = static_cast<float>(part_size.Y);
    // The index is the part's place in the strip. Parts 0 to 3 are the corners: top left, top
    // right, bottom left, bottom right. Parts 4 to 7 join inner lines to the left, top, right and
    // bottom edges, and 8 is the inner crossing. Parts 9 to 12 are the top, bottom, left and right
    // edges, 13 a line between rows and 14 one between columns.
    const auto line = [&](int _index, float _x, float _y, float _width, float _height) {
        if (has_parts)
            m_Lines[static_cast<size_t>(_index)].Draw(_renderer, misc::Rect<float>(_x, _y, _width, _height));
    };

    const float total_width = Sum(m_ColumnWidths, m_ColumnWidths.size());
    const float total_height = Sum(m_RowHeights, m_RowHeights.size());
    const float visible_height = VisibleHeight();
    const float title_height = m_RowHeights.empty() ? 0.0f : m_RowHeights[0];
    // Negated here, so it is added to positions below.
    const float scroll =
        m_ScrollBar && !(m_ScrollBar->GetFlags() & FlagDisabled) ? -m_ScrollBar->GetValue() : 0.0f;
    std::vector<float> column_lines;
    for (int32_t c = 0; c + 1 < m_Columns; ++c)
        column_lines.push_back(-pw / 2.0f + Sum(m_ColumnWidths, static_cast<size_t>(c) + 1));
    std::vector<float> row_lines;
    for (int32_t r = 0; r + 1 < m_Rows; ++r)
        row_lines.push_back(scroll - ph / 2.0f + Sum(m_RowHeights, static_cast<size_t>(r) + 1));

    // The separate title pass is needed only when rows can scroll beneath it. The condition also
    // means there are at least two rows, so m_Cells[0] exists.
    const bool title_case = m_HasTitle && m_TableHeight >= 1 && m_TableHeight < m_Rows;
    std::unique_ptr<graphics::CRenderStateGuard> clip;
    if (title_case)
    {
        for (const Cell& cell : m_Cells[0])
            draw_cell(cell);
        // The title's lines are drawn now because the clip set below cuts off later drawing above
        // title_height.
        line(9, 0.0f, 0.0f, total_width, ph);
        line(11, 0.0f, 0.0f, pw, visible_height);
        line(12, total_width - pw, 0.0f, pw, visible_height);
        line(13, 0.0f, title_height - ph / 2.0f, total_width, ph);
        for (float x : column_lines)
        {
            line(14, x, 0.0f, pw, title_height);
            line(8, x, title_height - ph / 2.0f, pw, ph);
        }
        line(4, 0.0f, title_height - ph / 2.0f, pw, ph);
        line(6, total_width - pw, title_height - ph / 2.0f, pw, ph);
        // The guard lives until the end of the function, so the clip also applies to the lines and
        // the frame drawn after the rows.
        clip = std::make_unique<graphics::CRenderStateGuard>(_renderer);
        _renderer->SetClipPoly(misc::Poly4FromPoints(
            misc::Vector<float>(0.0f, title_height), misc::Vector<float>(total_width, title_height),
            misc::Vector<float>(total_width, visible_height), misc::Vector<float>(0.0f, visible_height)));
    }

    const size_t first_row = title_case ? 1 : 0;
    // Draws from the bottom row up, so content that reaches over a row's lower edge lies on top of
    // the next row. Counting r down to first_row and using r - 1 avoids an unsigned index going
    // below 0.
    for (size_t r = m_Cells.size(); r > first_row; --r)
    {
        for (const Cell& cell : m_Cells[r - 1])
            draw_cell(cell);
    }

    // Inner lines come after the cells, then the crossings over them, then the frame, its joints
    // and last the corners, each covering the ends of what was drawn before.
    for (float y : row_lines)
        line(13, 0.0f, y, total_width, ph);
    for (float x : column_lines)
        line(14, x, scroll, pw, total_height);
    for (float x : column_lines)
    {
        for (float y : row_lines)
            line(8, x, y, pw, ph);
    }

    // The frame ignores the scroll and encloses the visible height, while the joints on its sides
    // follow the row lines.
    line(9, 0.0f, 0.0f, total_width, ph);
    line(10, 0.0f, visible_height - ph, total_width, ph);
    line(11, 0.0f, 0.0f, pw, visible_height);
    line(12, total_width - pw, 0.0f, pw, visible_height);
    for (float x : column_lines)
    {
        line(5, x, 0.0f, pw, ph);
        line(7, x, visible_height - ph, pw, ph);
    }
    for (float y : row_lines)
    {
        line(4, 0.0f, y, pw, ph);
        line(6, total_width - pw, y, pw, ph);
    }
    line(0, 0.0f, 0.0f, pw, ph);
    line(1, total_width - pw, 0.0f, pw, ph);
    line(3, total_width - pw, visible_height - ph, pw, ph);
    line(2, 0.0f, visible_height - ph, pw, ph);
}

// ---- Loading ----

void CTableWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    // One session for the rows and the tables nested in them: each table measures its cells
    // once, not once for every table around it.
    const CLayoutBox::CSession session;
    // A table may be loaded again, so the old cells go before the new settings are read.
    ClearTable();
    m_Templates = CWidgetLoad::TemplatesCopy(_templates);

    const core::CSettingsGroup& table_template =
        CWidgetLoad::Template(_element, _templates, L"table_template");
    table_template.ReadValue(L"default_back_image", m_DefaultBackImage);
    CutLines(table_template.GetValue(L"lines_image"));

    _element.ReadValue(L"table_height", m_TableHeight);
    _element.ReadValue(L"has_title", m_HasTitle);
    _element.ReadValue(L"enable_selection", m_EnableSelection);
    _element.ReadValue(L"selection_back", m_SelectionBack);
    if (m_SelectionBack.empty())
        m_SelectionBack = table_template.GetValue(L"default_selection_back");

    if (!table_template.GetValue(L"scroll_template").empty())
    {
        // The old bar is taken out of the children before the pointer is replaced; afterwards the
        // table could no longer name it.
        if (m_ScrollBar)
            RemoveWidget(m_ScrollBar.get());
        const graphics::CImage none;
        m_ScrollBar.reset(new CScrollWidget(none, none, none, none, true, std::wstring(), 0, 0));
        m_ScrollBar->Load(table_template, _templates);
        // The bar starts out of use until UpdateScrollBar finds more rows than the table height.
        m_ScrollBar->AddFlags(FlagHidden | FlagDisabled);
        m_ScrollBar->SetButtonValue(BarButtonStep);
    }

    // Emptied here and not in ClearTable, which is what lets ReloadRow work on a cleared table.
    m_StoredRows.clear();
    // A copy of the list, which holds the rows: a cell's Load hook may change the element. Each
    // row loads from the copy kept of it, where a table nested in it finds its own rows copied.
    const std::vector<boost::shared_ptr<core::CSettingsGroup>> rows = _element.GetNamedChild(L"rows").GetChildren();
    for (const boost::shared_ptr<core::CSettingsGroup>& row : rows)
    {
        if (row->GetName() != L"row")
            continue;
        const boost::shared_ptr<const core::CSettingsGroup> copy = CWidgetLoad::KeptCopy(row);
        m_StoredRows.push_back(copy);
        LoadRow(*copy, _templates);
        // True right after the first row has loaded. Other rows can scroll to the title's place,
        // so its widgets get the top layer.
        if (m_HasTitle && m_Cells.size() == 1)
        {
            for (const Cell& cell : m_Cells[0])
            {
                if (cell.Content)
                    cell.Content->SetLayer(LayerAlwaysOnTop);
                if (cell.BackImage)
                    cell.BackImage->SetLayer(LayerAlwaysOnTop);
            }
        }
    }
    PadRows();
    FitCells();

    if (m_ScrollBar)
    {
        m_ScrollBar->SetValue(0.0f);
        m_ScrollBar->SetAnchors(BarAnchors);
        // Uses the size FitCells has just set. The bar first spans the full height, and
        // UpdateScrollBar then shortens it below the title if the table scrolls.
        m_ScrollBar->SetOffset(m_Size.X - m_ScrollBar->GetSize().X, 0.0f);
        m_ScrollBar->SetSize(m_ScrollBar->GetSize().X, m_Size.Y);
        AddWidget(m_ScrollBar);
        UpdateScrollBar();
    }
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
