// SDL keys to virtual-key codes and PC scan codes: one table, read both ways.
#include "platform/win32/KeyTable.h"

#include "platform/win32/Input.h"

#include <SDL.h>

namespace platform::detail {

namespace {

// Letters and digits follow one rule each; this table holds every other key.
const KeyEntry g_Keys[] = {
    {SDLK_BACKSPACE, VK_BACK, 0x0E, false},
    {SDLK_TAB, VK_TAB, 0x0F, false},
    {SDLK_RETURN, VK_RETURN, 0x1C, false},
    {SDLK_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDLK_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDLK_RSHIFT, VK_SHIFT, 0x36, false},
    {SDLK_LCTRL, VK_CONTROL, 0x1D, false},
    {SDLK_RCTRL, VK_CONTROL, 0x1D, true},
    {SDLK_LALT, VK_MENU, 0x38, false},
    {SDLK_RALT, VK_MENU, 0x38, true},
    {SDLK_PAUSE, VK_PAUSE, 0x45, false},
    {SDLK_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDLK_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDLK_SPACE, VK_SPACE, 0x39, false},
    {SDLK_PAGEUP, VK_PRIOR, 0x49, true},
    {SDLK_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDLK_END, VK_END, 0x4F, true},
    {SDLK_HOME, VK_HOME, 0x47, true},
    {SDLK_LEFT, VK_LEFT, 0x4B, true},
    {SDLK_UP, VK_UP, 0x48, true},
    {SDLK_RIGHT, VK_RIGHT, 0x4D, true},
    {SDLK_DOWN, VK_DOWN, 0x50, true},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDLK_INSERT, VK_INSERT, 0x52, true},
    {SDLK_DELETE, VK_DELETE, 0x53, true},
    {SDLK_KP_0, VK_NUMPAD0 + 0, 0x52, false},
    {SDLK_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDLK_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {SDLK_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDLK_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDLK_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {SDLK_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDLK_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDLK_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {SDLK_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDLK_KP_PLUS, VK_ADD, 0x4E, false},
    {SDLK_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDLK_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDLK_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDLK_F1, VK_F1 + 0, 0x3B, false},
    {SDLK_F2, VK_F1 + 1, 0x3C, false},
    {SDLK_F3, VK_F1 + 2, 0x3D, false},
    {SDLK_F4, VK_F1 + 3, 0x3E, false},
    {SDLK_F5, VK_F1 + 4, 0x3F, false},
    {SDLK_F6, VK_F1 + 5, 0x40, false},
    {SDLK_F7, VK_F1 + 6, 0x41, false},
    {SDLK_F8, VK_F1 + 7, 0x42, false},
    {SDLK_F9, VK_F1 + 8, 0x43, false},
    {SDLK_F10, VK_F1 + 9, 0x44, false},
    {SDLK_F11, VK_F1 + 10, 0x57, false},
    {SDLK_F12, VK_F1 + 11, 0x58, false},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, false},
    {SDLK_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDLK_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDLK_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDLK_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDLK_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDLK_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDLK_SLASH, VK_OEM_2, 0x35, false},
    {SDLK_BACKQUOTE, VK_OEM_3, 0x29, false},
    {SDLK_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDLK_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDLK_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDLK_QUOTE, VK_OEM_7, 0x28, false},
};

// Scan codes of the letters in alphabetical order, and of the digits 0 to 9.
const uint8_t g_LetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                   0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// The list starts with 0, although that key stands after 9 on a keyboard, so the first entry holds
// the highest scan code of the row. Digit 3 reads index 3 and gets 0x04.
const uint8_t g_DigitScans[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// Each letter or digit lookup on a thread overwrites this slot, so a pointer from an earlier
// lookup then shows the newer key. Copy the entry if it must outlive the next call; pointers into
// g_Keys keep their contents.
thread_local KeyEntry t_Computed;               // the answer for letters and digits

}  // namespace

// Computes letters and digits from their offset in the SDL range and searches g_Keys for the rest.
// The caller gets a pointer to storage held here and must not free it.
const KeyEntry* FindBySdl(int32_t _sdl_key)
{
    if (_sdl_key >= SDLK_a && _sdl_key <= SDLK_z)
    {
        const int index = _sdl_key - SDLK_a;
        // SDL codes letters in lower case, virtual-key codes are the upper-case ASCII letters.
        // SDLK_c has index 2 and becomes virtual key 'C' with scan code 0x2E.
        t_Computed = KeyEntry{_sdl_key, 'A' + index, g_LetterScans[index], false};
        return &t_Computed;
    }
    if (_sdl_key >= SDLK_0 && _sdl_key <= SDLK_9)
    {
        const int index = _sdl_key - SDLK_0;
        t_Computed = KeyEntry{_sdl_key, '0' + index, g_DigitScans[index], false};
        return &t_Computed;
    }
    // No SDL key occurs twice in the table, so its order does not matter in this direction.
    for (const KeyEntry& entry : g_Keys)
        if (entry.Sdl == _sdl_key)
            return &entry;
    return nullptr;
}

// Several SDL keys share one virtual key, and the first table entry wins: VK_SHIFT gives the left
// Shift and VK_RETURN the main Return key. Going from SDL to virtual and back may therefore end at
// another key, as SDLK_RSHIFT comes back as SDLK_LSHIFT.
const KeyEntry* FindByVirtual(int _virtual_key)
{
    // Only upper-case letters are letter keys here. 'Q' is 16 past 'A', so it is looked up as
    // SDLK_q and gets scan code 0x10; the value of 'a' (0x61) is VK_NUMPAD1 and is found in the
    // table.
    if (_virtual_key >= 'A' && _virtual_key <= 'Z')
        return FindBySdl(SDLK_a + (_virtual_key - 'A'));
    if (_virtual_key >= '0' && _virtual_key <= '9')
        return FindBySdl(SDLK_0 + (_virtual_key - '0'));
    for (const KeyEntry& entry : g_Keys)
        if (entry.Virtual == _virtual_key)
            return &entry;
    return nullptr;
}

}  // namespace platform::detail
