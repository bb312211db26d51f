// Layout boxes: the tree of vbox, hbox and spacer boxes and child widgets that sizes and places
// a widget's children.
#pragma once

#include "framework/gui/BaseWidget.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace oxel::gui {

// "Main" is the width in a horizontal box and the height in a vertical one, "cross" the other.
class CBaseWidget::CLayoutBox
{
public:
    enum Packs : uint32_t
    {
        PackStart = 0,
        PackCenter = 1,
        PackEnd = 2,
    };

    enum Aligns : uint32_t
    {
        AlignStretch = 0,
        AlignStart = 1,
        AlignCenter = 2,
        AlignEnd = 3,
    };

    using BoxList = std::vector<boost::shared_ptr<CLayoutBox>>;

    // How much the passes did since the program began, for tests and benchmarks: preferred sizes
    // asked of boxes and widgets, and boxes and cells sized or placed.
    struct Counts
    {
        uint64_t Measures = 0;
        uint64_t Placements = 0;
    };
    static Counts& GetCounts();

    // Preferred sizes the boxes and tables measured are kept for the rest of the outermost
    // session, until something below them changes size: a label's text or a table's rows may
    // change between sessions without telling the layout. Layout calls and table loads open one.
    class CSession
    {
    public:
        CSession();
        ~CSession();
        CSession(const CSession&) = delete;
        CSession& operator=(const CSession&) = delete;
    };
    // Drops what the open session kept: code ran that may change what widgets measure (a script).
    static void ForgetMeasures();
    // Marks a measure kept now, for a widget: the stamp to give MeasureHolds later.
    static uint64_t KeepMeasure();
    // True while a measure of _widget kept at _stamp still holds.
    static bool MeasureHolds(const CBaseWidget& _widget, uint64_t _stamp, uint64_t _session);
    static uint64_t Session();

    // Null for a box that stands for no widget (vbox, hbox, spacer).
    explicit CLayoutBox(CBaseWidget* _widget);

    // Reads the box keys and the child elements; child widgets are made by the widget factory,
    // loaded and added to the owner. Unknown element names are skipped.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates, CBaseWidget* _owner);

    // The size the box would like; changes nothing.
    misc::Vector<float> CalcPreferredSize() const;
    // Measuring pass: fits the boxes to their contents from the leaves up.
    void UpdateSize();
    // Distributing pass: hands this box's free space to its children.
    void UpdateChildrenSizes();
    // Placing pass from (x, y); the root of a pass does not move its own widget.
    void UpdateOffsets(float _x, float _y, bool _root);

    void SetHorizontal(bool _horizontal) { m_Horizontal = _horizontal; }
    // The minimum only grows; the box grows to it.
    void SetMinSize(float _width, float _height);
    // Raised to the minimum; a box with a widget resizes the widget and takes its size back.
    void SetSize(float _width, float _height);
    // For a box with a widget, the widget's size and insets.
    const misc::Vector<float>& GetSize() const;
    const Insets<float>& GetInsets() const;
    void SetInsets(const Insets<float>& _insets);
    // Removes the box wherever it occurs below this one.
    void RemoveBox(const boost::shared_ptr<CLayoutBox>& _box);
    void AddBox(const boost::shared_ptr<CLayoutBox>& _box) { m_Children.push_back(_box); }

private:
    float Main(const misc::Vector<float>& _size) const { return m_Horizontal ? _size.X : _size.Y; }
    float Cross(const misc::Vector<float>& _size) const { return m_Horizontal ? _size.Y : _size.X; }
    // A size from its main and cross lengths.
    misc::Vector<float> FromMainCross(float _main, float _cross) const;
    // CalcPreferredSize without what was kept.
    misc::Vector<float> MeasurePreferredSize() const;
    // The measuring formula over the children's sizes (one per child, in order); false when
    // no child counts.
    bool Measure(const std::vector<misc::Vector<float>>& _sizes, misc::Vector<float>& _result) const;

    CBaseWidget* m_Widget;                      // not counted; null for vbox, hbox and spacer
    BoxList m_Children;                         // in document order
    mutable misc::Vector<float> m_Size;         // refreshed from the widget when read
    misc::Vector<float> m_MinSize;
    bool m_Horizontal = true;
    bool m_Absolute = false;                    // the parent box neither sizes nor places it
    uint32_t m_Pack = PackStart;
    uint32_t m_Align = AlignStretch;
    uint32_t m_Flex = 0;                        // share of the parent's free main length
    mutable Insets<float> m_Insets;             // refreshed from the widget when read
    // For a box with a widget: its preferred size as last measured, and when.
    mutable misc::Vector<float> m_Preferred;
    mutable uint64_t m_PreferredAt = 0;
    mutable uint64_t m_PreferredSession = 0;
};

}  // namespace oxel::gui
