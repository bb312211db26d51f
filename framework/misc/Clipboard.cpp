// Text on the system clipboard, through the main window.
#include "framework/misc/Clipboard.h"

#include "framework/core/Application.h"
#include "framework/core/SystemIntegration.h"
#include "platform/win32/Clipboard.h"

namespace oxel::misc {

namespace {

HWND MainWindow()
{
    core::CSystemIntegration* shell = core::g_Application ? core::g_Application->GetSystemIntegration() : nullptr;
    return shell ? shell->GetWindow() : nullptr;
}

}  // namespace

bool GetClipboardText(std::wstring& _text)
{
    _text.clear();
    // The format is tested first, so the clipboard is not opened when it has no Unicode text to
    // give.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(MainWindow()))
        return false;
    // The result is kept until the clipboard is closed, since other programs cannot open it before
    // that.
    const bool result = GetClipboardUnicodeText(_text);
    CloseClipboard();
    return result;
}

bool SetClipboardText(const std::wstring& _text)
{
    if (!OpenClipboard(MainWindow()))
        return false;
    // The old content goes here, before the new text is placed, so a failure in the next step does
    // not bring it back.
    EmptyClipboard();
    const bool result = SetClipboardUnicodeText(_text);
    CloseClipboard();
    return result;
}

}  // namespace oxel::misc
