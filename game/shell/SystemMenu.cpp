// The window buttons of the full screen.
#include "game/shell/SystemMenu.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/core/SystemIntegration.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/LabelWidget.h"
#include "framework/misc/Assert.h"
#include "framework/misc/MathUtils.h"
#include "game/misc/Constants.h"
#include "platform/win32/Messages.h"

#include <cmath>
#include <string>

namespace brim {

namespace {

// Each value a button needs; a missing one is reported by its name.
const char* const ButtonKeys[] = {"id", "image", "x", "y", "wpar", "lpar"};

// Null while there is no application. HandleWindowMessage then returns false, just as it does
// outside full screen.
oxel::graphics::CRenderer* Renderer()
{
    return oxel::core::g_Application ? oxel::core::g_Application->GetRenderer() : nullptr;
}

// (window pixel − the active area's whole origin) / scale, cut towards zero; kept within int.
int ToVirtual(uint32_t _pixel, float _origin, float _scale)
{
    // Pixel 110 with origin 10.6 and scale 2 gives (110 - 10) / 2 = 50. Pixel 9 gives -0.5, which
    // is cut to 0, so a pixel just before the area can still land on its first unit.
    return oxel::misc::TruncateToInteger<int>((static_cast<double>(_pixel) - std::trunc(_origin)) / _scale);
}

}  // namespace

CSystemMenu::CSystemMenu() : CWidget(L"", 0, 0) {}

CSystemMenu::~CSystemMenu() = default;

CSystemMenu& CSystemMenu::Instance()
{
    // Held for the process; the application's end removes the buttons.
    static const boost::intrusive_ptr<CSystemMenu> menu(new CSystemMenu());
    return *menu;
}

// Children with other names are skipped. A button's id is what ties the widget to its command:
// OnChildAction gets only the widget and looks the two parameters up by that id.
void CSystemMenu::Load()
{
    const oxel::core::CSettingsGroup& options = misc::GetConstants().GetChild(L"app_buttons_options");
    for (const auto& button : options.GetChildren())
    {
        if (button->GetName() != L"button")
            continue;
        for (const char* key : ButtonKeys)
        {
            // The keys are plain ASCII, so widening them character by character gives the right
            // wide string.
            if (!button->IsValue(std::wstring(key, key + std::char_traits<char>::length(key))))
                oxel::misc::Assert(key, __FILE__, __LINE__);
        }
        const std::wstring& id = button->GetValue(L"id");
        boost::intrusive_ptr<oxel::gui::CButtonWidget> widget(new oxel::gui::CButtonWidget(
            oxel::graphics::CImage(button->GetValue(L"image")), nullptr, id, 0, 0));
        widget->SetOffset(button->GetFloatValue(L"x"), button->GetFloatValue(L"y"));
        AddWidget(widget);
        // A repeated id overwrites the earlier parameters, so both buttons then send the later
        // ones.
        m_ButtonCommandParams[id] = {button->GetIntValue(L"wpar"), button->GetIntValue(L"lpar")};
    }
}

// False leaves the message to the caller. Only three mouse messages get past the filter, and their
// position is turned from window pixels into GUI units before a button sees it.
bool CSystemMenu::HandleWindowMessage(UINT _message, WPARAM, LPARAM _lparam)
{
    const oxel::graphics::CRenderer* renderer = Renderer();
    if (!renderer || !renderer->IsFullscreen())
        return false;
    if (_message != WM_MOUSEMOVE && _message != WM_LBUTTONDOWN && _message != WM_LBUTTONUP)
        return false;
    const oxel::misc::Vector<float>& scale = renderer->GetScale();
    // A minimised window has no area to map onto.
    if (!(scale.X > 0.0f) || !(scale.Y > 0.0f))
        return false;
    const oxel::misc::Rect<float> area = renderer->GetActiveRect();
    const oxel::misc::Vector<int> point(ToVirtual(LOWORD(static_cast<uintptr_t>(_lparam)), area.X, scale.X),
                                        ToVirtual(HIWORD(static_cast<uintptr_t>(_lparam)), area.Y, scale.Y));
    // Two positions are kept: the widget's handlers take the local one, the cursor the one before
    // AdaptPos.
    const oxel::misc::Vector<int> local = AdaptPos(point);
    switch (_message)
    {
    case WM_LBUTTONUP:
        return OnMouseUp(local, LeftButton, 0, true);
    case WM_LBUTTONDOWN:
        return OnMouseDown(local, LeftButton, 0, false);
    default:
        oxel::gui::CCursor::Instance().SetPosition(point);
        // A move is handed on twice with a different last flag; only the second call's result
        // decides whether the message was taken.
        OnMouseMove(local, 0, true);
        return OnMouseMove(local, 0, false);
    }
}

void CSystemMenu::OnChildAction(const std::wstring& _action, oxel::gui::CWidget* _child)
{
    if (_action != L"pressed")
        return;
    if (!OXEL_ASSERT(_child))
        return;
    const auto params = m_ButtonCommandParams.find(_child->GetId());
    // The iterator may be read only after this check, as an unknown id leaves it at the end.
    if (!OXEL_ASSERT(m_ButtonCommandParams.find(_child->GetId()) != m_ButtonCommandParams.end()))
        return;
    oxel::core::CSystemIntegration* shell =
        oxel::core::g_Application ? oxel::core::g_Application->GetSystemIntegration() : nullptr;
    if (!shell)
        return;
    // SendMessageW returns only after the window procedure has handled the command. The first
    // parameter goes through uint32_t, so -1 becomes 0xFFFFFFFF and is not sign-extended in a
    // 64-bit build; the second one is.
    SendMessageW(shell->GetWindow(), WM_SYSCOMMAND, static_cast<WPARAM>(static_cast<uint32_t>(params->second.first)),
                 static_cast<LPARAM>(params->second.second));
}

void CSystemMenu::DoDraw(oxel::graphics::CRenderer* _renderer) const
{
    // The same full-screen test as in HandleWindowMessage, so buttons that are not drawn take no
    // clicks either.
    if (_renderer && _renderer->IsFullscreen())
        CWidget::DoDraw(_renderer);
}

}  // namespace brim
