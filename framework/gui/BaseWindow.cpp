// Windows: the child window, the modal loop, key and mouse routing and the keyboard focus.
#include "framework/gui/BaseWindow.h"

#include "framework/core/Application.h"
#include "framework/core/SystemIntegration.h"
#include "framework/gui/Widget.h"

namespace oxel::gui {

namespace {

constexpr int DeadOrDisabled = CBaseWidget::FlagDisabled | CBaseWidget::FlagDead;

core::CSystemIntegration* Shell()
{
    return core::g_Application ? core::g_Application->GetSystemIntegration() : nullptr;
}

}  // namespace

CBaseWindow::CBaseWindow(const std::wstring& _id)
    : CBaseWidget(_id)
{
}

CBaseWindow::~CBaseWindow()
{
    // A script may still hold the child window; it must not reach this one any more.
    if (m_ChildWindow)
        m_ChildWindow->m_ParentWindow = nullptr;
    m_ChildWindow.reset();
}

misc::Vector<float> CBaseWindow::GetAbsPos(bool _screen) const
{
    if (!_screen)
        return misc::Vector<float>();
    const misc::Vector<float> parent = m_ParentWindow ? m_ParentWindow->GetAbsPos(true) : misc::Vector<float>();
    return parent + m_Offset;
}

void CBaseWindow::SetChildFocused(CWidget* _child)
{
    if (_child == m_FocusedWidget.get() || (_child && !OXEL_ASSERT(!_child->HoldsWidget(*this))))
        return;
    if (m_FocusedWidget && !(m_FocusedWidget->GetFlags() & DeadOrDisabled))
        m_FocusedWidget->SetFocused(false);
    if (_child && !(_child->GetFlags() & DeadOrDisabled))
        _child->SetFocused(true);
    m_FocusedWidget = _child;
}

bool CBaseWindow::ChildWindowTakesInput() const
{
    return m_ChildWindow && !(m_ChildWindow->GetFlags() & DeadOrDisabled);
}

// Keys: with a child window it gets them and nothing below sees them; otherwise the focused
// widget first, then the broadcast to the children in every case.
template <typename ToWidget, typename ToBase>
bool CBaseWindow::RouteKey(const ToWidget& _to_widget, const ToBase& _to_base)
{
    if (m_ChildWindow)
    {
        const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
        if (ChildWindowTakesInput())
            _to_widget(*child);
        return true;
    }
    bool handled = false;
    const boost::intrusive_ptr<CWidget> focused = m_FocusedWidget;
    if (focused && !(focused->GetFlags() & DeadOrDisabled))
        handled = _to_widget(*focused);
    return _to_base() || handled;
}

bool CBaseWindow::OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast)
{
    return RouteKey([&](CBaseWidget& _target) { return _target.OnChar(_char, _modifiers, _lparam, _broadcast); },
                    [&] { return CBaseWidget::OnChar(_char, _modifiers, _lparam, _broadcast); });
}

bool CBaseWindow::OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    return RouteKey([&](CBaseWidget& _target) { return _target.OnKeyDown(_key, _modifiers, _lparam, _broadcast); },
                    [&] { return CBaseWidget::OnKeyDown(_key, _modifiers, _lparam, _broadcast); });
}

bool CBaseWindow::OnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    return RouteKey([&](CBaseWidget& _target) { return _target.OnKeyUp(_key, _modifiers, _lparam, _broadcast); },
                    [&] { return CBaseWidget::OnKeyUp(_key, _modifiers, _lparam, _broadcast); });
}

// Mouse: with a child window it gets the event in its own space and nothing below sees it;
// otherwise the base dispatch.
template <typename ToChild, typename ToBase>
bool CBaseWindow::RouteMouse(const ToChild& _to_child, const ToBase& _to_base)
{
    if (!m_ChildWindow)
        return _to_base();
    const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
    if (ChildWindowTakesInput())
        _to_child(*child);
    return true;
}

bool CBaseWindow::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    return RouteMouse(
        [&](CBaseWindow& _child) { _child.OnMouseMove(_child.AdaptPos(_point), _modifiers, _broadcast); },
        [&] { return CBaseWidget::OnMouseMove(_point, _modifiers, _broadcast); });
}

bool CBaseWindow::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    return RouteMouse(
        [&](CBaseWindow& _child) { _child.OnMouseDown(_child.AdaptPos(_point), _button, _modifiers, _broadcast); },
        [&] { return CBaseWidget::OnMouseDown(_point, _button, _modifiers, _broadcast); });
}

bool CBaseWindow::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    return RouteMouse(
        [&](CBaseWindow& _child) { _child.OnMouseUp(_child.AdaptPos(_point), _button, _modifiers, _broadcast); },
        [&] { return CBaseWidget::OnMouseUp(_point, _button, _modifiers, _broadcast); });
}

bool CBaseWindow::OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    return RouteMouse(
        [&](CBaseWindow& _child) { _child.OnDoubleClick(_child.AdaptPos(_point), _modifiers, _broadcast); },
        [&] { return CBaseWidget::OnDoubleClick(_point, _modifiers, _broadcast); });
}

bool CBaseWindow::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    return RouteMouse(
        [&](CBaseWindow& _child) { _child.OnMouseWheel(_child.AdaptPos(_point), _steps, _modifiers, _broadcast); },
        [&] { return CBaseWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast); });
}

void CBaseWindow::DoDraw(graphics::CRenderer* _renderer) const
{
    if (!(m_Flags & FlagHidden))
        CBaseWidget::DoDraw(_renderer);
    // On top of everything, whether or not this window is hidden. Held: the child's drawing may
    // replace or remove it.
    if (const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow)
        child->Draw(_renderer);
}

void CBaseWindow::DoUpdate()
{
    CBaseWidget::DoUpdate();
    // A child window closes itself by marking itself dead.
    if (m_ChildWindow && (m_ChildWindow->GetFlags() & FlagDead))
        RemoveChildWindow();
    if (m_ChildWindow)
    {
        const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
        child->Update();
    }
}

void CBaseWindow::PushHeldBesideChildren(std::vector<const CBaseWidget*>& _held) const
{
    _held.push_back(m_ChildWindow.get());
    _held.push_back(m_FocusedWidget.get());
}

void CBaseWindow::AddChildWindow(const boost::intrusive_ptr<CBaseWindow>& _window)
{
    if (!_window || !OXEL_ASSERT(!_window->HoldsWidget(*this)))
        return;
    const boost::intrusive_ptr<CBaseWindow> old = m_ChildWindow;
    m_ChildWindow = _window;
    if (old && old != _window)
        old->m_ParentWindow = nullptr;
    _window->m_ParentWindow = this;
    _window->OnOpen();
}

bool CBaseWindow::RemoveChildWindow()
{
    // Scripts may call this without a child window.
    if (!m_ChildWindow)
        return false;
    const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
    if (!child->OnClose())
        return false;
    if (m_ChildWindow == child)
    {
        child->m_ParentWindow = nullptr;
        m_ChildWindow.reset();
    }
    return true;
}

void CBaseWindow::OnOpen()
{
}

bool CBaseWindow::OnClose()
{
    return true;
}

int CBaseWindow::DoModal(const boost::intrusive_ptr<CBaseWindow>& _window)
{
    // Scripts may call this without a window; a loop with nothing to end it would never return.
    if (!_window || !OXEL_ASSERT(!_window->HoldsWidget(*this)))
        return 0;
    core::CSystemIntegration* shell = Shell();
    AddChildWindow(_window);
    if (shell)
        shell->RunNestedLoop();
    RemoveChildWindow();
    return _window->m_ModalResult;
}

void CBaseWindow::EndModal(int _result)
{
    m_ModalResult = _result;
    if (core::CSystemIntegration* shell = Shell())
        shell->StopLoop();
}

}  // namespace oxel::gui
