// The tooltip helper's bookkeeping of the pointer over its parent.
#include "framework/gui/ToolTipHelperWidget.h"

#include "platform/win32/Time.h"

namespace oxel::gui {

CToolTipHelperWidget::CToolTipHelperWidget()
    : CWidget(L"ToolTipHelperWidget", LayerTop, BroadcastOnMouseMove)
{
    m_Flags = FlagHidden;
}

void CToolTipHelperWidget::SetToolTip(const std::wstring& _text)
{
    m_Text = _text;
}

std::wstring CToolTipHelperWidget::GetToolTip() const
{
    return m_Text.c_str();
}

bool CToolTipHelperWidget::IsInside(const misc::Vector<int>& _point) const
{
    return _point.X >= 0 && static_cast<float>(_point.X) < m_Size.X && _point.Y >= 0 &&
           static_cast<float>(_point.Y) < m_Size.Y;
}

bool CToolTipHelperWidget::OnMouseMove(const misc::Vector<int>& _point, int, bool _broadcast)
{
    const bool inside = IsInside(_point);
    if (!_broadcast)
    {
        if (inside)
        {
            if (m_HoverStart == 0)
                m_HoverStart = timeGetTime();
            m_MousePosition = _point;           // on every move, so the tooltip shows where it rests
        }
        return false;
    }
    if (!inside)
    {
        // Hiding a shown tooltip is the window's part, which comes with the framework window.
        m_Shown = false;
        m_HoverStart = 0;
    }
    return false;
}

void CToolTipHelperWidget::SetParent(CBaseWidget* _parent)
{
    CWidget::SetParent(_parent);
    SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
}

}  // namespace oxel::gui
