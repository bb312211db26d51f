// The root kind of widget tree: a window that may hold one child window, which then takes all
// input, runs modal dialogs in a nested frame loop and keeps the keyboard focus.
#pragma once

#include "framework/gui/BaseWidget.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace oxel::gui {

class CBaseWindow : public CBaseWidget
{
public:
    explicit CBaseWindow(const std::wstring& _id);
    // Releases the child window, which no longer points back here.
    ~CBaseWindow() override;

    // False: (0, 0), positions inside a window count from the window. True: the window's
    // position on the virtual screen.
    misc::Vector<float> GetAbsPos(bool _screen) const override;
    // A widget that holds this window is refused with a report: the focus counts it.
    void SetChildFocused(CWidget* _child) override;
    // Also through the child window and the focused widget.
    void PushHeldBesideChildren(std::vector<const CBaseWidget*>& _held) const override;

    bool OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;

    void DoDraw(graphics::CRenderer* _renderer) const override;
    void DoUpdate() override;

    // Replaces the child window (the old one's OnClose is not asked) and opens the new one. A
    // window that holds this one (itself, this one among its child windows, or a widget that
    // draws it) is refused with a report.
    virtual void AddChildWindow(const boost::intrusive_ptr<CBaseWindow>& _window);
    // Asks the child window's OnClose and releases it when it agrees; false without a child.
    virtual bool RemoveChildWindow();
    // Runs when the window becomes a child window or the main window.
    virtual void OnOpen();
    // Runs before the window is removed; true allows the removal.
    virtual bool OnClose();

    // Shows the window as the child window and runs frames until it calls EndModal; returns
    // the result it ended with. Without a window, 0; without a shell to run frames, the window
    // is shown and removed at once. A window refused as the child window gives 0 at once.
    int DoModal(const boost::intrusive_ptr<CBaseWindow>& _window);
    // Stores the result and ends the innermost running frame loop.
    void EndModal(int _result);

    boost::intrusive_ptr<CBaseWindow> GetChildWindow() const { return m_ChildWindow; }
    CBaseWindow* GetParentWindow() const { return m_ParentWindow; }
    CWidget* GetFocusedWidget() const { return m_FocusedWidget.get(); }
    int32_t GetModalResult() const { return m_ModalResult; }

private:
    // True when the child window exists and may receive input.
    bool ChildWindowTakesInput() const;
    // The routing of keys and of mouse events, with the call to pass on and the base dispatch.
    template <typename ToWidget, typename ToBase>
    bool RouteKey(const ToWidget& _to_widget, const ToBase& _to_base);
    template <typename ToChild, typename ToBase>
    bool RouteMouse(const ToChild& _to_child, const ToBase& _to_base);

    int32_t m_ModalResult = 0;                  // written by EndModal, read by the parent's DoModal
    CBaseWindow* m_ParentWindow = nullptr;      // not owned; cleared when the parent lets go
    boost::intrusive_ptr<CBaseWindow> m_ChildWindow;
    // Held, so that a focused widget freed elsewhere cannot be reached through a dangling
    // pointer; a dead or disabled one is skipped.
    boost::intrusive_ptr<CWidget> m_FocusedWidget;
    CHoldsBesideChildren m_HoldsBeside{*this};  // the child window and the focused widget
};

}  // namespace oxel::gui
