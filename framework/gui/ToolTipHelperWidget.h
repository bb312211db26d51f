// The tooltip helper: a hidden child covering its parent that notes where and since when the
// pointer rests over it.
#pragma once

#include "framework/gui/Widget.h"
#include "framework/misc/StringTable.h"

#include <cstdint>
#include <string>

namespace oxel::gui {

class CToolTipHelperWidget : public CWidget
{
public:
    CToolTipHelperWidget();

    // String references ("$12") resolve through the string table.
    void SetToolTip(const std::wstring& _text);
    std::wstring GetToolTip() const;
    // A pending tooltip is not shown; a shown one stays.
    void StopShowToolTip() { m_HoverStart = 0; }

    // Never consumes the move.
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    // Once the pointer has rested over the parent for more than ShowDelayMs, asks the window
    // that holds the parent to show the text ToolTipDropPx below the pointer.
    void DoUpdate() override;
    // Also anchors itself to all four sides, so it always covers the parent.
    void SetParent(CBaseWidget* _parent) override;

    // The clock the rest is measured on: the system's tick count, unless a test gives another.
    using TickSource = uint32_t (*)();
    void SetTickSource(TickSource _source) { m_TickSource = _source; }

    static constexpr uint32_t ShowDelayMs = 500;
    static constexpr int32_t ToolTipDropPx = 30;

    uint32_t GetHoverStart() const { return m_HoverStart; }
    bool IsShown() const { return m_Shown; }
    const misc::Vector<int>& GetMousePosition() const { return m_MousePosition; }

private:
    bool IsInside(const misc::Vector<int>& _point) const;

    uint32_t m_HoverStart = 0;                  // tick count of the first move over the parent; 0: none
    bool m_Shown = false;                       // the tooltip was asked of the window
    misc::Vector<int> m_MousePosition;          // last pointer position over the parent, local
    misc::CLocalString m_Text;
    TickSource m_TickSource;                    // wall-clock milliseconds, running on while the game pauses
};

}  // namespace oxel::gui
