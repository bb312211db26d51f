// The tooltip helper's bookkeeping of the pointer over its parent.
#include "framework/gui/ToolTipHelperWidget.h"

#include "framework/core/Application.h"
#include "framework/gui/Window.h"
#include "platform/win32/Time.h"

#include <cmath>

namespace oxel::gui {

namespace {

uint32_t SystemTicks()
{
    return timeGetTime();
}

// The application's top window; none without an application.
boost::intrusive_ptr<CBaseWindow> GetTopWindow()
{
    return core::g_Application ? core::g_Application->GetTopWindow() : nullptr;
}

}  // namespace

CToolTipHelperWidget::CToolTipHelperWidget()
    : CWidget(L"ToolTipHelperWidget", LayerTop, BroadcastOnMouseMove), m_TickSource(&SystemTicks)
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
                m_HoverStart = m_TickSource();
            m_MousePosition = _point;           // on every move, so the tooltip shows where it rests
        }
        return false;
    }
    if (!inside)
    {
        if (m_Shown)
        {
            const boost::intrusive_ptr<CBaseWindow> top = GetTopWindow();
            if (auto* window = dynamic_cast<CWindow*>(top.get()))
                window->HideToolTip();
        }
        m_Shown = false;
        m_HoverStart = 0;
    }
    return false;
}

void CToolTipHelperWidget::DoUpdate()
{
    if (m_HoverStart == 0 || m_Shown)
        return;
    if (m_TickSource() - m_HoverStart <= ShowDelayMs)
        return;
    const misc::Vector<float> position = GetAbsPos(false);
    const boost::intrusive_ptr<CBaseWindow> top = GetTopWindow();
    CBaseWidget* holder = m_Parent;
    while (holder != nullptr && dynamic_cast<CBaseWindow*>(holder) == nullptr)
    {
        auto* widget = dynamic_cast<CWidget*>(holder);
        holder = widget != nullptr ? widget->GetParentWidget() : nullptr;
    }
    // Over a window that is not on top (a modal child window covers it) nothing is shown,
    // yet the tooltip counts as shown until the pointer leaves.
    if (holder != nullptr && holder == top.get())
    {
        if (auto* window = dynamic_cast<CWindow*>(holder))
        {
            const misc::Vector<int> point(std::trunc(position.X + static_cast<float>(m_MousePosition.X)),
                                          std::trunc(position.Y + static_cast<float>(m_MousePosition.Y)));
            window->ShowToolTip(misc::Vector<int>(point.X, point.Y + ToolTipDropPx), m_Text.c_str());
        }
    }
    m_HoverStart = 0;
    m_Shown = true;
}

void CToolTipHelperWidget::SetParent(CBaseWidget* _parent)
{
    CWidget::SetParent(_parent);
    SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
}

}  // namespace oxel::gui
