// The list widget: one-line texts over a background image, one of them selected by the mouse,
// the one under the pointer highlighted, scrolled by an optional vertical scroll bar.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/graphics/ResourceHold.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/Widget.h"
#include "framework/misc/Color.h"
#include "framework/misc/Insets.h"
#include "framework/misc/Rect.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxel::graphics { struct CFont; }

namespace oxel::gui {

class CImageWidget;
class CScrollWidget;

// Main thread only. The line labels are not children: the list lays them out and draws them.
class CListWidget : public CWidget
{
public:
    enum ListColors : int32_t
    {
        ListColorTextNormal = 0,
        ListColorTextSelected = 1,
        ListColorTextOver = 2,
        ListColorSelection = 3,
    };

    static constexpr uint32_t NoLine = 0xFFFFFFFF;      // FindLine without a match

    // The scroll bar may be empty and the font null (the font is not owned).
    CListWidget(const graphics::CImage& _background, const boost::intrusive_ptr<CScrollWidget>& _scroll_bar,
                graphics::CFont* _font, const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CListWidget() override;

    void SetSize(float _width, float _height) override;
    misc::Vector<float> GetPreferredSize() const override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;
    // Sends "line_selected" to the parent.
    virtual void OnLineSelected();

    // Without a font nothing is added.
    void AddLine(const std::wstring& _text);
    void RemoveLine(uint32_t _index);
    // Keeps the selected index.
    void ClearLines();
    uint32_t EnumLines() const { return static_cast<uint32_t>(m_Lines.size()); }
    std::wstring GetLine(uint32_t _index) const;
    void SetLine(uint32_t _index, const std::wstring& _text);
    uint32_t FindLine(const std::wstring& _text) const;
    // -1 or an existing line; anything else is ignored.
    void SelectLine(int32_t _index, bool _notify);
    int32_t GetSelectedLine() const { return m_SelectedLine; }
    void SetLineJustifications(CLabelWidget::JustificationH _horizontal, CLabelWidget::JustificationV _vertical);
    void SetListColors(ListColors _which, const graphics::Color& _color) { m_Colors[_which] = _color; }
    // Opaque white for a colour never set.
    graphics::Color GetListColor(ListColors _which) const;
    float GetScrollWidth() const;
    // Lines the preferred size shows; below 1 gives 5.
    void SetListHeight(int32_t _lines);
    int32_t GetListHeight() const { return m_ListHeight; }
    float CalcHeightToFitLines(uint32_t _lines) const;
    // In lines; only while the bar is enabled.
    void SetScrollValue(int32_t _value);
    int32_t GetScrollValue() const;

    int32_t GetOverLine() const { return m_OverLine; }
    float GetScrollOffset() const { return m_ScrollOffset; }
    graphics::CFont* GetFont() const { return m_Font; }
    CScrollWidget* GetScrollBar() const { return m_ScrollBar.get(); }
    CImageWidget* GetBackground() const { return m_Background.get(); }
    CLabelWidget* GetLineLabel(uint32_t _index) const;

private:
    // A font with a positive line height; without one nothing is laid out.
    bool CanLayOut() const;
    float LineHeight() const;
    float VisibleLineCount() const;
    // The line's label rectangle moved right by the left inset, where its highlight lies.
    misc::Rect<float> LineRect(uint32_t _index) const;
    // The first line whose rectangle holds the point, -1 for none.
    int32_t HitLine(const misc::Vector<int>& _point) const;
    bool IsBarShown() const;
    void UpdateScrollBar();
    void ArrangeLines();
    void UpdateLineColors();
    void ResetOverLine();
    // Lays the background (and the bar, when there is one) over the list's size as children.
    void PlaceChildren(float _background_width);

    boost::intrusive_ptr<CScrollWidget> m_ScrollBar;    // a child; may be empty
    boost::intrusive_ptr<CImageWidget> m_Background;    // a child
    graphics::CResourceHold<graphics::CFont> m_Font;
    std::vector<boost::intrusive_ptr<CLabelWidget>> m_Lines;
    std::map<ListColors, graphics::Color> m_Colors;
    int32_t m_ListHeight = 5;
    CLabelWidget::JustificationH m_JustificationH = CLabelWidget::JustifyCenterH;
    CLabelWidget::JustificationV m_JustificationV = CLabelWidget::JustifyCenterV;
    int32_t m_SelectedLine = -1;
    int32_t m_OverLine = -1;                    // may name no line after RemoveLine until the next move
    float m_ScrollOffset = 0.0f;                // pixels the lines are moved up
    std::wstring m_SelectSound;
    Insets<float> m_LabelInsets;                // added around every line's text
};

}  // namespace oxel::gui
