// The game's free script functions: text formatting and tests, the GUI effects put on widgets,
// the change of the main window through black, and the tint of particle systems.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace oxel::graphics {
class CParticleSystem;
struct Color;
}
namespace oxel::gui {
class CBaseWidget;
class CBaseWindow;
class CWindow;
}

namespace brim {

// Formats with the typed formatter: exactly the given values are read, "%n" and conversions
// without a value of their kind are not run, and the result is cut to 1023 characters.
std::wstring StringFormat(const std::wstring& _format, int _a, int _b);
std::wstring StringFormat(const std::wstring& _format, int _a);
std::wstring StringFormat(const std::wstring& _format, const std::wstring& _a);
std::wstring StringFormat(const std::wstring& _format, const std::wstring& _a, const std::wstring& _b);
// False for an empty text; otherwise true when every character is U+0020 (a tab is no space).
bool IsAllSpaces(const std::wstring& _text);
// Every "$" becomes "S".
std::wstring ReplaceDollarByS(const std::wstring& _text);

// Each adds its effect to the widget; a null widget gets nothing and is reported.
void AddEffectToWidget(oxel::gui::CBaseWidget* _widget, const oxel::graphics::Color& _color, float _duration,
                       float _delay);
void AddShowEffectToWidget(oxel::gui::CBaseWidget* _widget, float _second_time, float _first_time, float _delay,
                           oxel::gui::CBaseWidget* _other);
void AddHideEffectToWidget(oxel::gui::CBaseWidget* _widget, float _second_time, float _first_time, float _delay,
                           oxel::gui::CBaseWidget* _other);
void AddShowToWidget(oxel::gui::CBaseWidget* _widget, const oxel::graphics::Color& _from,
                     const oxel::graphics::Color& _to, float _time, float _delay, bool _add_shadow);
void AddRemoveEffectToWidget(oxel::gui::CBaseWidget* _widget, float _delay);
// Puts the change on the current main window when it carries no effect; true when it did. No
// window to change to, or no main window, gives false.
bool AddChangeMainWindowEffect(float _fade_time, float _show_time, float _delay,
                               boost::intrusive_ptr<oxel::gui::CBaseWindow> _window, bool _unload_surfaces);
bool WindowHasEffects(const oxel::gui::CWindow& _window);
// The colour's red, green and blue into the start, mid and end keys; their alphas and the two
// variation keys stay.
void SetParticleSystemColor(oxel::graphics::CParticleSystem& _system, oxel::graphics::Color& _color);

}  // namespace brim
