// The least GUI root the application needs until the widget tree exists: the viewport of the
// virtual screen and the mouse capture count. There are no windows yet, so nothing is drawn,
// updated or sent events.
#pragma once

#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"
#include "platform/win32/Types.h"

#include <cstdint>

namespace oxel::graphics {
class CRenderer;
}

namespace oxel::gui {

class CMinimalGUIRoot
{
public:
    void Update();
    void Draw(graphics::CRenderer* _renderer);
    void ReleaseWindows();
    void SetViewport(const misc::Rect<float>& _active_rect, const misc::Vector<float>& _scale);
    // Counts mouse captures from the button messages.
    void HandleMessage(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam);
    // Grows or shrinks the capture count; the window is captured while it is above 0.
    void SetMouseCapture(bool _pressed);
    void ReleaseMouseCapture();

    const misc::Rect<float>& GetActiveRect() const { return m_ActiveRect; }
    const misc::Vector<float>& GetScale() const { return m_Scale; }
    int32_t GetCaptureCount() const { return m_CaptureCount; }

private:
    misc::Rect<float> m_ActiveRect;             // where the virtual screen lies, in window pixels
    misc::Vector<float> m_Scale{1.0f, 1.0f};    // window pixels per virtual pixel
    int32_t m_CaptureCount = 0;                 // buttons held over the window
};

}  // namespace oxel::gui
