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
    if (_child == m_FocusedWidget.get())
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
bool CBaseWindow::OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast)
{
    if (m_ChildWindow)
    {
        const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
        if (ChildWindowTakesInput())
            child->OnChar(_char, _modifiers, _lparam, _broadcast);
        return true;
    }
    bool handled = false;
    const boost::intrusive_ptr<CWidget> focused = m_FocusedWidget;
    if (focused && !(focused->GetFlags() & DeadOrDisabled))
        handled = focused->OnChar(_char, _modifiers, _lparam, _broadcast);
    return CBaseWidget::OnChar(_char, _modifiers, _lparam, _broadcast) || handled;
}

bool CBaseWindow::OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    if (m_ChildWindow)
    {
        const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
        if (ChildWindowTakesInput())
            child->OnKeyDown(_key, _modifiers, _lparam, _broadcast);
        return true;
    }
    bool handled = false;
    const boost::intrusive_ptr<CWidget> focused = m_FocusedWidget;
    if (focused && !(focused->GetFlags() & DeadOrDisabled))
        handled = focused->OnKeyDown(_key, _modifiers, _lparam, _broadcast);
    return CBaseWidget::OnKeyDown(_key, _modifiers, _lparam, _broadcast) || handled;
}

bool CBaseWindow::OnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    if (m_ChildWindow)
    {
        const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
        if (ChildWindowTakesInput())
            child->OnKeyUp(_key, _modifiers, _lparam, _broadcast);
        return true;
    }
    bool handled = false;
    const boost::intrusive_ptr<CWidget> focused = m_FocusedWidget;
    if (focused && !(focused->GetFlags() & DeadOrDisabled))
        handled = focused->OnKeyUp(_key, _modifiers, _lparam, _broadcast);
    return CBaseWidget::OnKeyUp(_key, _modifiers, _lparam, _broadcast) || handled;
}

// Mouse: with a child window it gets the event in its own space and nothing below sees it;
// otherwise the base dispatch.
bool CBaseWindow::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    if (!m_ChildWindow)
        return CBaseWidget::OnMouseMove(_point, _modifiers, _broadcast);
    const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
    if (ChildWindowTakesInput())
        child->OnMouseMove(child->AdaptPos(_point), _modifiers, _broadcast);
    return true;
}

bool CBaseWindow::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    if (!m_ChildWindow)
        return CBaseWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
    const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
    if (ChildWindowTakesInput())
        child->OnMouseDown(child->AdaptPos(_point), _button, _modifiers, _broadcast);
    return true;
}

bool CBaseWindow::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    if (!m_ChildWindow)
        return CBaseWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
    const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
    if (ChildWindowTakesInput())
        child->OnMouseUp(child->AdaptPos(_point), _button, _modifiers, _broadcast);
    return true;
}

bool CBaseWindow::OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    if (!m_ChildWindow)
        return CBaseWidget::OnDoubleClick(_point, _modifiers, _broadcast);
    const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
    if (ChildWindowTakesInput())
        child->OnDoubleClick(child->AdaptPos(_point), _modifiers, _broadcast);
    return true;
}

bool CBaseWindow::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    if (!m_ChildWindow)
        return CBaseWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast);
    const boost::intrusive_ptr<CBaseWindow> child = m_ChildWindow;
    if (ChildWindowTakesInput())
        child->OnMouseWheel(child->AdaptPos(_point), _steps, _modifiers, _broadcast);
    return true;
}

void CBaseWindow::DoDraw(graphics::CRenderer* _renderer) const
{
    if (!(m_Flags & FlagHidden))
        CBaseWidget::DoDraw(_renderer);
    // On top of everything, whether or not this window is hidden.
    if (m_ChildWindow)
        m_ChildWindow->Draw(_renderer);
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

void CBaseWindow::AddChildWindow(const boost::intrusive_ptr<CBaseWindow>& _window)
{
    if (!_window)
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
    if (!_window)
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
