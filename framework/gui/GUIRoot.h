// The application's GUI root: the main window and its replacement at the next update, the
// virtual screen's place in the window, the mouse capture count, and window messages turned
// into input events in the main window's space.
#pragma once

#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"
#include "platform/win32/Types.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace oxel::graphics { class CRenderer; }

namespace oxel::gui {

class CBaseWindow;

// Main thread only.
class CGUIRoot
{
public:
    CGUIRoot();
    ~CGUIRoot();
    CGUIRoot(const CGUIRoot&) = delete;
    CGUIRoot& operator=(const CGUIRoot&) = delete;

    // Installed at the next Update; an empty pointer clears the pending window.
    void SetMainWindow(const boost::intrusive_ptr<CBaseWindow>& _window);
    boost::intrusive_ptr<CBaseWindow> GetMainWindow() const;
    // Switches the main window when one is pending, then updates it.
    void Update();
    void Draw(graphics::CRenderer* _renderer);
    void ReleaseWindows();
    // Where the virtual screen lies in the client area, in window pixels, and window pixels per
    // virtual pixel.
    void SetViewport(const misc::Rect<float>& _active_rect, const misc::Vector<float>& _scale);
    // A client-area point in the main window's own space.
    misc::Vector<int> ToWindowSpace(const misc::Vector<int>& _point) const;
    // Mouse and keyboard messages become the main window's input events.
    void HandleMessage(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam);
    // Counts buttons held over the window; the window holds the mouse capture while any is.
    void SetMouseCapture(bool _pressed);
    void ReleaseMouseCapture();

    static int GetKeyModifiers();
    // From a mouse message's key flags; Alt from the keyboard state.
    static int GetMouseModifiers(WPARAM _key_flags);

    const misc::Rect<float>& GetActiveRect() const { return m_ActiveRect; }
    const misc::Vector<float>& GetScale() const { return m_Scale; }
    int32_t GetCaptureCount() const { return m_CaptureCount; }

private:
    // The main window when it may receive input: present, neither disabled nor dead.
    CBaseWindow* InputWindow() const;
    void HandleButton(uint32_t _message, WPARAM _wparam, LPARAM _lparam);
    void HandleMouseMove(WPARAM _wparam, LPARAM _lparam);

    boost::intrusive_ptr<CBaseWindow> m_PendingWindow;  // installed at the next Update
    boost::intrusive_ptr<CBaseWindow> m_MainWindow;
    misc::Rect<float> m_ActiveRect;             // window pixels
    misc::Vector<float> m_Scale{1.0f, 1.0f};    // window pixels per virtual pixel
    int32_t m_CaptureCount = 0;                 // mouse buttons held over the window; never below 0
};

}  // namespace oxel::gui
