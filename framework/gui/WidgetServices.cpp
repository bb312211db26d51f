// The application's sounds and timers for widgets.
#include "framework/gui/WidgetServices.h"

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/sound/AudioManager.h"

#include <cstdint>
#include <cstdlib>

namespace oxel::gui {

namespace {

// Sounds and timers are reached through the global application, and both calls pass quietly when
// it is missing: no sound plays, and the timer comes back null. The snapping at the end shares no
// state with them and works only on the sizes passed in.
constexpr float SoundDefault = -2.0f;           // keeps the sound type's own value
constexpr int32_t SoundDefaultInt = -2;

}  // namespace

void PlayWidgetSound(const std::wstring& _type)
{
    sound::CAudioManager* audio = core::g_Application ? core::g_Application->GetAudioManager() : nullptr;
    if (audio != nullptr)
        audio->Play(_type, SoundDefault, SoundDefault, SoundDefaultInt, SoundDefaultInt, SoundDefault);
}

core::CTimer* AttachWidgetTimer()
{
    if (core::g_Application == nullptr)
        return nullptr;
    core::CTimeManager& times = core::g_Application->GetTimeManager();
    return times.AttachTimer(std::wstring(), times.GetRoot());
}

bool SnapToTiles(float& _width, float& _height, const misc::Vector<int>& _border, const misc::Vector<int>& _step)
{
    constexpr int64_t ExactFloats = int64_t(1) << 24;
    const misc::Vector<int> inner(_width - static_cast<float>(_border.X), _height - static_cast<float>(_border.Y));
    // Wide, so that neither a step nor the border can overflow.
    int64_t lengths[2] = {int64_t(inner.X) + _border.X, int64_t(inner.Y) + _border.Y};
    bool changed = false;
    // Both sides go through the same steps. With length 100, border 20 and step 32 the inner
    // length is 80; 80 / 32 gives 2, so the result is 3 * 32 + 20 = 116. An exact multiple returns
    // early, so a second call with the snapped size reports no change.
    const auto snap = [&changed](int64_t& _length, int64_t _inner, int64_t _border, int64_t _step) {
        if (_step == 0 || _inner % _step == 0)
            return;
        const int64_t snapped = (_inner / _step + 1) * _step + _border;
        if (std::llabs(snapped) > ExactFloats)
            return;
        _length = snapped;
        changed = true;
    };
    snap(lengths[0], inner.X, _border.X, _step.X);
    snap(lengths[1], inner.Y, _border.Y, _step.Y);
    if (changed)
    {
        _width = static_cast<float>(lengths[0]);
        _height = static_cast<float>(lengths[1]);
    }
    return changed;
}

}  // namespace oxel::gui
