// The table widget: widgets in a grid of rows and columns, framed and ruled from one strip
// image, with row selection, an optional fixed title row and a vertical scroll bar.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::gui {

class CImageWidget;
class CScrollWidget;

// Main thread only. The cells' widgets are hidden children: the table draws them in its own
// order, while input still reaches them. Reports "row_selected" and "table_double_click" to
// its parent and passes every child action on.
class CTableWidget : public CWidget
{
public:
    static constexpr int LineImageCount = 15;

    struct Cell
    {
        boost::intrusive_ptr<CWidget> Content;          // empty in a cell that only pads a row
        boost::intrusive_ptr<CImageWidget> BackImage;   // likewise
        int32_t Flex = 0;
        std::wstring BackImageName;                     // shown while the row is not selected
    };
    using Row = std::vector<Cell>;

    CTableWidget(const std::wstring& _id, int32_t _layer, int32_t _broadcast_mask);
    ~CTableWidget() override;

    void SetSize(float _width, float _height) override;
    misc::Vector<float> GetPreferredSize() const override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;
    // Sends "row_selected" to the parent.
    virtual void OnRowSelected();

    // Null outside the table and for a cell without content.
    CWidget* GetCell(int32_t _row, int32_t _column);
    const CWidget* GetCell(int32_t _row, int32_t _column) const;
    CImageWidget* GetCellBackImage(int32_t _row, int32_t _column) const;
    // Appends a row; the sizes follow at the next FitCells or SetSize.
    void LoadRow(const core::CSettingsGroup& _row, const core::CSettingsGroup& _templates);
    void FitCells();
    // (columns, rows).
    misc::Vector<int> GetCellsCount() const { return misc::Vector<int>(m_Columns, m_Rows); }
    void ClearTable();
    void SelectRow(int32_t _row);
    int32_t GetSelectedRow() const { return m_SelectedRow; }
    void RemoveRow(int32_t _row);
    // Appends the loaded row of that index again, built from the table's own copies.
    void ReloadRow(int32_t _index);

    CScrollWidget* GetScrollBar() const { return m_ScrollBar.get(); }
    const std::vector<float>& GetColumnWidths() const { return m_ColumnWidths; }
    const std::vector<float>& GetRowHeights() const { return m_RowHeights; }
    // Null when the strip gave no parts.
    const graphics::CImage* GetLineImage(int _index) const;

private:
    // Row heights, column widths and column flexes from the cells' preferred sizes.
    void Measure(std::vector<float>& _heights, std::vector<float>& _widths, std::vector<int32_t>& _flexes) const;
    // The sum of the first "table_height" rows, or of all of them.
    float VisibleHeight() const;
    void PadRows();
    void UpdateScrollBar();
    void PositionCells();
    void CutLines(const std::wstring& _image_name);
    void SetCellBack(Cell& _cell, const std::wstring& _name);

    std::vector<Row> m_Cells;
    std::wstring m_DefaultBackImage;
    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    std::vector<float> m_ColumnWidths;          // as the last SetSize laid them out
    std::vector<float> m_RowHeights;
    int32_t m_TableHeight = 0;                  // rows shown; 0 or less shows all and never scrolls
    boost::intrusive_ptr<CScrollWidget> m_ScrollBar;    // a child; empty without a scroll template
    bool m_HasTitle = false;                    // row 0 stays in place and cannot be selected
    bool m_EnableSelection = false;
    std::wstring m_SelectionBack;
    int32_t m_SelectedRow = -1;
    std::vector<graphics::CImage> m_Lines;      // the 15 parts, or none
    // Copies of the loaded rows and of the templates, so that the window's settings may go first.
    std::vector<boost::shared_ptr<const core::CSettingsGroup>> m_StoredRows;
    boost::shared_ptr<const core::CSettingsGroup> m_Templates;     // may be shared by the tables of a load
    // The cells' sizes as last measured, and when (the layout box's bookkeeping).
    mutable std::vector<float> m_MeasuredHeights;
    mutable std::vector<float> m_MeasuredWidths;
    mutable std::vector<int32_t> m_MeasuredFlexes;
    mutable uint64_t m_MeasuredAt = 0;
    mutable uint64_t m_MeasuredSession = 0;
};

}  // namespace oxel::gui
