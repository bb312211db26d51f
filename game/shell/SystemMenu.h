// The window buttons the game draws itself in full screen, where the window has no frame: each
// sends the main window the system command a frame's button would.
#pragma once

#include "framework/gui/Widget.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace brim {

// Main thread only. Lives outside the GUI tree: the application offers it every window message
// first, updates it and draws it after the GUI.
class CSystemMenu : public oxel::gui::CWidget
{
public:
    CSystemMenu();
    ~CSystemMenu() override;

    // The game's system menu, made on first use; it lives until the process ends.
    static CSystemMenu& Instance();

    // Adds the buttons of "Constants/app_buttons_options"; earlier ones stay.
    void Load();
    // True when the message was a mouse message for the buttons in full screen, and they took it.
    bool HandleWindowMessage(UINT _message, WPARAM _wparam, LPARAM _lparam);

    void OnChildAction(const std::wstring& _action, oxel::gui::CWidget* _child) override;
    void DoDraw(oxel::graphics::CRenderer* _renderer) const override;

private:
    std::map<std::wstring, std::pair<int32_t, int32_t>> m_ButtonCommandParams;     // id: wpar, lpar
};

}  // namespace brim
