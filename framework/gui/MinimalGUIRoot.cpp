// The least GUI root: viewport and mouse capture.
#include "framework/gui/MinimalGUIRoot.h"

#include "framework/core/Application.h"
#include "framework/core/SystemIntegration.h"
#include "framework/gui/MinimalCursor.h"
#include "platform/win32/Input.h"
#include "platform/win32/Messages.h"

namespace oxel::gui {

// Turns mouse messages into two effects: moves place the shared cursor in virtual-screen
// coordinates, and button messages change a count that decides when the window holds the mouse.
// SetViewport supplies the origin and scale for the conversion. Update, Draw and ReleaseWindows
// have nothing to do.
void CMinimalGUIRoot::Update()
{
}

void CMinimalGUIRoot::Draw(graphics::CRenderer*)
{
}

void CMinimalGUIRoot::ReleaseWindows()
{
}

void CMinimalGUIRoot::SetViewport(const misc::Rect<float>& _active_rect, const misc::Vector<float>& _scale)
{
    m_ActiveRect = _active_rect;
    m_Scale = _scale;
}

void CMinimalGUIRoot::HandleMessage(HWND, uint32_t _message, WPARAM, LPARAM _lparam)
{
    switch (_message)
    {
    case WM_MOUSEMOVE:
    {
        // The cursor follows the pointer in virtual-screen coordinates, and shows the pointer kind.
        const int x = GET_X_LPARAM(_lparam) - static_cast<int>(m_ActiveRect.X);
        const int y = GET_Y_LPARAM(_lparam) - static_cast<int>(m_ActiveRect.Y);
        CMinimalCursor& cursor = CMinimalCursor::Instance();
        // With the active rectangle at x 100 and a scale of 2, a pointer at window x 300 lands at
        // (300 - 100) / 2 = 100.
        cursor.SetPosition(misc::Vector<int>(static_cast<int>(x / m_Scale.X), static_cast<int>(y / m_Scale.Y)));
        cursor.Update();
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        SetMouseCapture(true);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        SetMouseCapture(false);
        break;
    default:
        break;
    }
}

void CMinimalGUIRoot::SetMouseCapture(bool _pressed)
{
    // An unbalanced release never drives the count below 0, so the next press captures again.
    if (!_pressed && m_CaptureCount <= 0)
        return;
    // Pressing two buttons counts 1, 2 and captures once; letting them go counts 1, 0 and releases
    // only at the last.
    m_CaptureCount += _pressed ? 1 : -1;
    if (m_CaptureCount == 1 && _pressed)
    {
        core::CSystemIntegration* shell = core::g_Application ? core::g_Application->GetSystemIntegration() : nullptr;
        if (shell && shell->GetWindow())
            SetCapture(shell->GetWindow());
    }
    else if (m_CaptureCount == 0)
        ReleaseMouseCapture();
}

void CMinimalGUIRoot::ReleaseMouseCapture()
{
    // A direct call forgets the buttons still held; their later releases then stop at the guard in
    // SetMouseCapture.
    m_CaptureCount = 0;
    ReleaseCapture();
}

}  // namespace oxel::gui
