// The GUI root: main-window switching and the translation of window messages into events.
#include "framework/gui/GUIRoot.h"

#include "framework/core/Application.h"
#include "framework/core/SystemIntegration.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Cursor.h"
#include "platform/screen/ScreenFit.h"
#include "platform/win32/Input.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

#include <algorithm>

namespace oxel::gui {

namespace {

// Keeps one main window and feeds it updates, drawing and the input taken from Windows messages. A
// window handed to SetMainWindow waits until Update closes the old one and opens it. HandleMessage
// reads the position, button and modifiers of a message, converts client points with the active
// rectangle and scale from SetViewport, and calls the window's handlers, for mouse input once
// without and once with the broadcast flag. InputWindow is the common gate: a disabled or dead
// window is neither drawn nor given input. Button presses are counted so that the mouse stays
// captured while buttons are down.
constexpr int WheelDelta = 120;

HWND ShellWindow()
{
    // Null while the application or its system integration does not exist; callers then skip the
    // conversion or the capture.
    if (!core::g_Application || !core::g_Application->GetSystemIntegration())
        return nullptr;
    return core::g_Application->GetSystemIntegration()->GetWindow();
}

bool IsFullscreen()
{
    return core::g_Application && core::g_Application->GetRenderer() &&
           core::g_Application->GetRenderer()->IsFullscreen();
}

bool KeyHeld(int _key)
{
    // The top bit of the 16-bit result means the key is down, which makes the value negative.
    return GetAsyncKeyState(_key) < 0;
}

misc::Vector<int> PointOf(LPARAM _lparam)
{
    // These macros keep the sign: while the mouse is captured, a point left of or above the client
    // area has negative coordinates.
    return misc::Vector<int>(GET_X_LPARAM(_lparam), GET_Y_LPARAM(_lparam));
}

}  // namespace

CGUIRoot::CGUIRoot() = default;

CGUIRoot::~CGUIRoot() = default;

void CGUIRoot::SetMainWindow(const boost::intrusive_ptr<CBaseWindow>& _window)
{
    // Just remembered, so a window can ask for its own replacement from one of its handlers
    // without being closed in the middle of the call. A later request before Update replaces this
    // one, and null withdraws it, leaving the current window in place.
    m_PendingWindow = _window;
}

boost::intrusive_ptr<CBaseWindow> CGUIRoot::GetMainWindow() const
{
    return m_MainWindow;
}

void CGUIRoot::Update()
{
    if (m_PendingWindow)
    {
        // The old window's answer does not matter: the switch always happens.
        if (m_MainWindow)
            m_MainWindow->OnClose();
        m_MainWindow = m_PendingWindow;
        // Cleared before OnOpen, so that a switch requested from OnOpen stays pending for the next
        // Update instead of being wiped here.
        m_PendingWindow.reset();
        if (m_MainWindow)
            m_MainWindow->OnOpen();
    }
    if (!m_MainWindow)
        return;
    // Comes after the switch, so a new window that marks itself dead while opening is dropped in
    // the same Update.
    if (m_MainWindow->GetFlags() & CBaseWidget::FlagDead)
    {
        m_MainWindow.reset();
        return;
    }
    if (!(m_MainWindow->GetFlags() & CBaseWidget::FlagDisabled))
    {
        // The extra reference keeps the window alive through its own Update, even if that leads to
        // ReleaseWindows.
        const boost::intrusive_ptr<CBaseWindow> window = m_MainWindow;
        window->Update();
    }
}

void CGUIRoot::Draw(graphics::CRenderer* _renderer)
{
    if (CBaseWindow* window = InputWindow())
        window->Draw(_renderer);
}

void CGUIRoot::ReleaseWindows()
{
    // The windows are dropped without OnClose, unlike in a switch.
    m_MainWindow.reset();
    m_PendingWindow.reset();
}

void CGUIRoot::SetViewport(const misc::Rect<float>& _active_rect, const misc::Vector<float>& _scale)
{
    m_ActiveRect = _active_rect;
    m_Scale = _scale;
}

misc::Vector<int> CGUIRoot::ToWindowSpace(const misc::Vector<int>& _point) const
{
    // The platform's rule, which the input script aims its points with too.
    const misc::Vector<int> virtual_point(platform::VirtualPixelOf(_point.X, m_ActiveRect.X, m_Scale.X),
                                          platform::VirtualPixelOf(_point.Y, m_ActiveRect.Y, m_Scale.Y));
    if (!m_MainWindow)
        return virtual_point;
    return m_MainWindow->AdaptPos(virtual_point);
}

CBaseWindow* CGUIRoot::InputWindow() const
{
    if (!m_MainWindow || (m_MainWindow->GetFlags() & (CBaseWidget::FlagDisabled | CBaseWidget::FlagDead)))
        return nullptr;
    return m_MainWindow.get();
}

void CGUIRoot::HandleMessage(HWND, uint32_t _message, WPARAM _wparam, LPARAM _lparam)
{
    switch (_message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        HandleButton(_message, _wparam, _lparam);
        break;
    case WM_MOUSEWHEEL:
    {
        // The wheel message carries screen coordinates, while the other mouse messages carry
        // client ones, hence the conversion.
        POINT screen{GET_X_LPARAM(_lparam), GET_Y_LPARAM(_lparam)};
        if (HWND window = ShellWindow())
            ScreenToClient(window, &screen);
        // The cast to short keeps the direction: 240 gives 2 steps and -120 gives -1. The division
        // drops the remainder, so a fine turn of 60 gives 0 and is still delivered.
        const int steps = static_cast<short>(HIWORD(_wparam)) / WheelDelta;
        // Read like the buttons' key flags: the raw flags would put Shift where Alt belongs.
        const int modifiers = GetMouseModifiers(LOWORD(_wparam));
        const misc::Vector<int> client(screen.x, screen.y);
        if (CBaseWindow* window = InputWindow())
            window->OnMouseWheel(ToWindowSpace(client), steps, modifiers, false);
        // Looked up again because the first pass may have replaced, disabled or killed the window.
        if (CBaseWindow* window = InputWindow())
            window->OnMouseWheel(ToWindowSpace(client), steps, modifiers, true);
        break;
    }
    case WM_MOUSEMOVE:
        HandleMouseMove(_wparam, _lparam);
        break;
    case WM_KEYDOWN:
    // Windows sends the SYS variants for keys pressed with Alt and for F10; they take the same way
    // as plain keys. Keys get a single pass, without broadcast.
    case WM_SYSKEYDOWN:
        if (CBaseWindow* window = InputWindow())
            window->OnKeyDown(static_cast<int>(_wparam), GetKeyModifiers(), static_cast<int>(_lparam), false);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (CBaseWindow* window = InputWindow())
            window->OnKeyUp(static_cast<int>(_wparam), GetKeyModifiers(), static_cast<int>(_lparam), false);
        break;
    case WM_CHAR:
    {
        const auto code = static_cast<uint16_t>(_wparam);
        // Codes above 255 must convert to the system code page, which is UTF-8 here: all do but
        // a lone half of a surrogate pair, which is dropped as unconvertible.
        if (code >= 0xD800 && code <= 0xDFFF)
            break;
        if (CBaseWindow* window = InputWindow())
            window->OnChar(static_cast<wchar_t>(code), GetKeyModifiers(), static_cast<int>(_lparam), false);
        break;
    }
    default:
        break;
    }
}

void CGUIRoot::HandleButton(uint32_t _message, WPARAM _wparam, LPARAM _lparam)
{
    // Windows sends a double click in place of the second press, and a release follows it.
    // Counting it as a press keeps the capture count balanced.
    const bool down = _message == WM_LBUTTONDOWN || _message == WM_LBUTTONDBLCLK || _message == WM_RBUTTONDOWN ||
                      _message == WM_MBUTTONDOWN;
    // Done before the window is asked for, so presses and releases are counted even when no window
    // takes input.
    SetMouseCapture(down);

    const misc::Vector<int> client = PointOf(_lparam);
    const int modifiers = GetMouseModifiers(_wparam);
    CBaseWidget::MouseButtons button = CBaseWidget::LeftButton;
    if (_message == WM_RBUTTONDOWN || _message == WM_RBUTTONUP)
        button = CBaseWidget::RightButton;
    else if (_message == WM_MBUTTONDOWN || _message == WM_MBUTTONUP)
        button = CBaseWidget::MiddleButton;

    // The first pass may change the window, so it is looked at again before the second.
    for (const bool broadcast : {false, true})
    {
        CBaseWindow* window = InputWindow();
        if (!window)
            continue;
        // Holds the window through the handler, which may cause the root to let go of it.
        const boost::intrusive_ptr<CBaseWindow> held(window);
        const misc::Vector<int> point = ToWindowSpace(client);
        if (_message == WM_LBUTTONDBLCLK)
            window->OnDoubleClick(point, modifiers, broadcast);
        else if (down)
            window->OnMouseDown(point, button, modifiers, broadcast);
        else
            window->OnMouseUp(point, button, modifiers, broadcast);
    }
}

void CGUIRoot::HandleMouseMove(WPARAM _wparam, LPARAM _lparam)
{
    const misc::Vector<int> client = PointOf(_lparam);
    const int modifiers = GetMouseModifiers(_wparam);
    const float left = m_ActiveRect.X;
    const float top = m_ActiveRect.Y;
    const float right = m_ActiveRect.X + m_ActiveRect.Width;
    const float bottom = m_ActiveRect.Y + m_ActiveRect.Height;
    const auto x = static_cast<float>(client.X);
    const auto y = static_cast<float>(client.Y);
    // The pointer is confined to the active rectangle in fullscreen; its edges count as inside. In
    // windowed mode the point is clamped for the widgets, but the real pointer is left alone.
    const bool outside = IsFullscreen() && (x < left || x > right || y < top || y > bottom);
    const misc::Vector<int> clamped(std::clamp(x, left, right), std::clamp(y, top, bottom));

    if (outside)
    {
        // The move this causes comes back as a message of its own.
        POINT screen{clamped.X, clamped.Y};
        if (HWND window = ShellWindow())
            ClientToScreen(window, &screen);
        SetCursorPos(screen.x, screen.y);
        // Neither the cursor nor the window hears of the outside position.
        return;
    }

    // With the rectangle's left edge at 100 and a scale of 2, client x 500 gives 200; in windowed
    // mode x 50 is clamped to 100 first and gives 0. The scale must not be 0.
    const misc::Vector<float> on_screen((static_cast<float>(clamped.X) - left) / m_Scale.X,
                                        (static_cast<float>(clamped.Y) - top) / m_Scale.Y);
    // The cursor is placed before the window hears of the move, so handlers already find it at the
    // new position. It takes the point without AdaptPos, which belongs to the main window.
    CCursor::Instance().SetPosition(misc::Vector<int>(on_screen));
    for (const bool broadcast : {false, true})
    {
        CBaseWindow* window = InputWindow();
        if (!window)
            continue;
        const boost::intrusive_ptr<CBaseWindow> held(window);
        window->OnMouseMove(ToWindowSpace(clamped), modifiers, broadcast);
    }
    // Runs after both passes, once the widgets have reacted to the move, and also when no window
    // takes input.
    CCursor::Instance().Update();
}

void CGUIRoot::SetMouseCapture(bool _pressed)
{
    if (_pressed)
    {
        // The first button down captures and the last one up releases: after left down, right
        // down, left up the count is 1 and the mouse is still captured, so a drag keeps getting
        // messages outside the window.
        if (++m_CaptureCount == 1)
        {
            if (HWND window = ShellWindow())
                SetCapture(window);
        }
        return;
    }
    // An unbalanced release (after a double click of another button) must not leave the count
    // below 0, or the next press would not capture.
    if (m_CaptureCount == 0)
        return;
    if (--m_CaptureCount == 0)
        ReleaseMouseCapture();
}

void CGUIRoot::ReleaseMouseCapture()
{
    // Zeroes the count for a release in the middle of a press as well; the button-up messages that
    // follow then find 0 and are ignored.
    m_CaptureCount = 0;
    ReleaseCapture();
}

int CGUIRoot::GetKeyModifiers()
{
    int modifiers = 0;
    // Reads the keyboard as it is now, not as it was when the message was queued. VK_SHIFT,
    // VK_CONTROL and VK_MENU each cover the left and the right key.
    if (KeyHeld(VK_SHIFT))
        modifiers |= CBaseWidget::ShiftPressed;
    if (KeyHeld(VK_CONTROL))
        modifiers |= CBaseWidget::ControlPressed;
    if (KeyHeld(VK_MENU))
        modifiers |= CBaseWidget::AltPressed;
    return modifiers;
}

int CGUIRoot::GetMouseModifiers(WPARAM _key_flags)
{
    int modifiers = 0;
    if (_key_flags & MK_SHIFT)
        modifiers |= CBaseWidget::ShiftPressed;
    if (_key_flags & MK_CONTROL)
        modifiers |= CBaseWidget::ControlPressed;
    // The key flags of mouse messages have no bit for Alt, so it is asked from the keyboard, while
    // Shift and Ctrl are those of the message itself.
    if (KeyHeld(VK_MENU))
        modifiers |= CBaseWidget::AltPressed;
    return modifiers;
}

}  // namespace oxel::gui
