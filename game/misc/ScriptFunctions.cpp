// The game's free script functions.
#include "game/misc/ScriptFunctions.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Effect.h"
#include "framework/gui/Window.h"
#include "framework/misc/Format.h"
#include "game/effects/gui/WindowEffects.h"

#include <algorithm>

namespace brim {

namespace {

// Counted in characters and shared by all the StringFormat overloads, so they cut at the same
// length.
constexpr size_t StringFormatLimit = 1023;

// A script passed nil where a widget belongs.
bool Missing(const void* _widget, const wchar_t* _function)
{
    if (_widget)
        return false;
    // The warning carries the script function's name, since the null pointer itself tells nothing
    // about the call. The caller then skips its work instead of dereferencing the widget.
    oxel::core::GetLog().LogString(oxel::core::CLogClient::Warning,
                                   std::wstring(_function) + L": no widget to put the effect on");
    return true;
}

// Expects an effect fresh from new that nobody owns yet: the smart pointer made here takes the
// first reference. Passing null or an object owned in another way would break that.
void Add(oxel::gui::CBaseWidget& _widget, oxel::gui::CEffect* _effect)
{
    _widget.AddEffect(boost::intrusive_ptr<oxel::gui::CEffect>(_effect));
}

}  // namespace

// The overloads differ only in the number and kind of values they pass on. The conversions in the
// format have to match those kinds, as an integer is not converted to text for a "%s" here.
std::wstring StringFormat(const std::wstring& _format, int _a, int _b)
{
    return oxel::misc::FormatWideValues(_format, StringFormatLimit, _a, _b);
}

std::wstring StringFormat(const std::wstring& _format, int _a)
{
    return oxel::misc::FormatWideValues(_format, StringFormatLimit, _a);
}

std::wstring StringFormat(const std::wstring& _format, const std::wstring& _a)
{
    return oxel::misc::FormatWideValues(_format, StringFormatLimit, _a);
}

std::wstring StringFormat(const std::wstring& _format, const std::wstring& _a, const std::wstring& _b)
{
    return oxel::misc::FormatWideValues(_format, StringFormatLimit, _a, _b);
}

bool IsAllSpaces(const std::wstring& _text)
{
    // The test for an empty text is needed because all_of is true for an empty range.
    return !_text.empty() && std::all_of(_text.begin(), _text.end(), [](wchar_t _c) { return _c == L' '; });
}

std::wstring ReplaceDollarByS(const std::wstring& _text)
{
    // Works on a copy and leaves the argument as it was. The length stays the same: "$5" becomes
    // "S5".
    std::wstring result = _text;
    std::replace(result.begin(), result.end(), L'$', L'S');
    return result;
}

void AddEffectToWidget(oxel::gui::CBaseWidget* _widget, const oxel::graphics::Color& _color, float _duration,
                       float _delay)
{
    // The check comes before the new, so no effect is made that nothing would own. The other
    // functions of this kind follow the same order.
    if (!Missing(_widget, L"AddEffectToWidget"))
        Add(*_widget, new oxel::gui::CColorChangeEffect(_color, _duration, _delay, nullptr));
}

void AddShowEffectToWidget(oxel::gui::CBaseWidget* _widget, float _second_time, float _first_time, float _delay,
                           oxel::gui::CBaseWidget* _other)
{
    // Only _widget is checked. _other goes to the effect as it is, null included.
    if (!Missing(_widget, L"AddShowEffectToWidget"))
        Add(*_widget, new effects::gui::CShowEffect(_second_time, _first_time, _delay, _other));
}

void AddHideEffectToWidget(oxel::gui::CBaseWidget* _widget, float _second_time, float _first_time, float _delay,
                           oxel::gui::CBaseWidget* _other)
{
    if (!Missing(_widget, L"AddHideEffectToWidget"))
        Add(*_widget, new effects::gui::CHideEffect(_second_time, _first_time, _delay, _other));
}

void AddShowToWidget(oxel::gui::CBaseWidget* _widget, const oxel::graphics::Color& _from,
                     const oxel::graphics::Color& _to, float _time, float _delay, bool _add_shadow)
{
    if (!Missing(_widget, L"AddShowToWidget"))
        Add(*_widget, new effects::gui::CWindowChangeShadowEffect(_from, _to, _time, _delay, _add_shadow));
}

void AddRemoveEffectToWidget(oxel::gui::CBaseWidget* _widget, float _delay)
{
    if (!Missing(_widget, L"AddRemoveEffectToWidget"))
        Add(*_widget, new effects::gui::CRemoveWidget(_delay));
}

bool AddChangeMainWindowEffect(float _fade_time, float _show_time, float _delay,
                               boost::intrusive_ptr<oxel::gui::CBaseWindow> _window, bool _unload_surfaces)
{
    // The window is tested first, so a missing one is logged even without an application. A
    // missing application gives false without a message.
    if (Missing(_window.get(), L"AddChangeMainWindowEffect") || !oxel::core::g_Application)
        return false;
    const boost::intrusive_ptr<oxel::gui::CBaseWindow> main = oxel::core::g_Application->GetMainWindow();
    // An iterator that is at its end straight away means an empty effect list. Any effect on the
    // main window, not just another change of window, therefore refuses the call, and the caller
    // has to ask again later; nothing is queued.
    if (!main || !main->GetEffects().IsEnd())
        return false;
    // The effect goes on the window that is being left, while _window is only handed to it as the
    // target.
    Add(*main, new effects::gui::CChangeMainWindowEffect(_fade_time, _show_time, _delay, _window, _unload_surfaces));
    return true;
}

bool WindowHasEffects(const oxel::gui::CWindow& _window)
{
    return !_window.GetEffects().IsEnd();
}

// The system's colours are read and set as a full set of five, so all of them are fetched, three
// are altered and the whole set is written back. _color is only read, although it is taken by a
// non-const reference.
void SetParticleSystemColor(oxel::graphics::CParticleSystem& _system, oxel::graphics::Color& _color)
{
    oxel::graphics::Color keys[5];
    _system.GetColors(keys[0], keys[1], keys[2], keys[3], keys[4]);
    // Indices 0 to 2 are the start, mid and end keys. Keys 3 and 4 go back unchanged, and Alpha is
    // left alone so that a fade set up in the system survives the tint.
    for (int i = 0; i < 3; ++i)
    {
        keys[i].Red = _color.Red;
        keys[i].Green = _color.Green;
        keys[i].Blue = _color.Blue;
    }
    _system.SetColors(keys[0], keys[1], keys[2], keys[3], keys[4]);
}

}  // namespace brim
