// The colour chooser of the system, owned by the main window.
#include "framework/misc/ColorDialog.h"

#include "framework/core/Application.h"
#include "framework/core/SystemIntegration.h"
#include "platform/win32/ColorDialog.h"

namespace oxel::misc {

namespace {

constexpr int CustomColorCount = 16;

}  // namespace

graphics::Color ShowColorDialog(const graphics::Color& _color)
{
    // The person's custom colours stay for the rest of the run (main thread only).
    static COLORREF custom_colors[CustomColorCount] = {};
    core::CSystemIntegration* shell = core::g_Application ? core::g_Application->GetSystemIntegration() : nullptr;
    CHOOSECOLORW choice{};
    choice.lStructSize = sizeof(choice);
    choice.hwndOwner = shell ? shell->GetWindow() : nullptr;
    choice.lpCustColors = custom_colors;
    choice.Flags = CC_ANYCOLOR;
    if (!ChooseColorW(&choice))
        return _color;
    const COLORREF chosen = choice.rgbResult;
    return graphics::Color(_color.Alpha, static_cast<int32_t>(chosen & 0xFF), static_cast<int32_t>((chosen >> 8) & 0xFF),
                           static_cast<int32_t>((chosen >> 16) & 0xFF));
}

}  // namespace oxel::misc
