// GUI effects and the timed position and colour changes.
#include "framework/gui/Effect.h"

#include "framework/core/Application.h"
#include "framework/gui/BaseWidget.h"
#include "framework/misc/MathUtils.h"

namespace oxel::gui {

namespace {

// A new unnamed timer under the parent, or under the root of the application's time manager.
core::CTimer* AttachEffectTimer(core::CTimer* _parent)
{
    if (_parent)
        return _parent->AttachTimer(std::wstring());
    if (core::g_Application)
        return core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr);
    return nullptr;
}

// Without a timer (no time manager) the effect waits for ever.
float TimerTime(const core::CTimerWrapper& _timer)
{
    return _timer.Get() ? _timer.Get()->GetTime() : 0.0f;
}

}  // namespace

void CEffect::InitWidget(CBaseWidget&)
{
}

void CEffect::UpdateWidget(CBaseWidget&)
{
}

bool CEffect::PreDraw(const CBaseWidget&, graphics::CRenderer*)
{
    // An effect without drawing of its own just reports its dead flag.
    return m_Dead;
}

bool CEffect::PostDraw(const CBaseWidget&, graphics::CRenderer*)
{
    return m_Dead;
}

CPositionChangeEffect::CPositionChangeEffect(const misc::Vector<float>& _target, float _duration, float _delay,
                                             core::CTimer* _parent_timer)
    : m_Target(_target), m_StartTime(_delay), m_Duration(_duration), m_Timer(AttachEffectTimer(_parent_timer))
{
}

void CPositionChangeEffect::InitWidget(CBaseWidget& _widget)
{
    m_StartPosition = _widget.GetOffset();
    // Turns the delay into a point on the timer: delay 200 attached at time 50 gives 250. A second
    // call would add the timer's time again, so an effect object serves one widget once.
    m_StartTime += TimerTime(m_Timer);
}

void CPositionChangeEffect::UpdateWidget(CBaseWidget& _widget)
{
    const float now = TimerTime(m_Timer);
    // Tested first, so a late frame still lands exactly on the target, and a duration of 0 jumps
    // there once the delay is over without reaching the division.
    if (now >= m_StartTime + m_Duration)
    {
        _widget.SetOffset(m_Target.X, m_Target.Y);
        OnFinished(_widget);
    }
    else if (m_Duration != 0.0f && now >= m_StartTime)
    {
        // From 100 to 300 with start 250 and duration 1000, time 500 gives 100 + 200 * 250 / 1000
        // = 150. Until the start time neither branch runs and the widget keeps its offset; the
        // path still begins at the offset stored when attached.
        const misc::Vector<float> position =
            m_StartPosition + (m_Target - m_StartPosition) * (now - m_StartTime) / m_Duration;
        _widget.SetOffset(position.X, position.Y);
    }
}

void CPositionChangeEffect::OnFinished(CBaseWidget&)
{
    // An override has to call this or set the flag itself; otherwise the effect stays alive and
    // UpdateWidget finishes it again on each update.
    SetDead(true);
}

CColorChangeEffect::CColorChangeEffect(const graphics::Color& _target, float _duration, float _delay,
                                       core::CTimer* _parent_timer)
    : m_Target(_target), m_StartTime(_delay), m_Duration(_duration), m_Timer(AttachEffectTimer(_parent_timer))
{
}

void CColorChangeEffect::InitWidget(CBaseWidget& _widget)
{
    // The blend starts from this stored colour instead of the current one, so each step is
    // computed afresh and truncation does not add up over the frames.
    m_StartColor = _widget.GetColor();
    m_StartTime += TimerTime(m_Timer);
}

void CColorChangeEffect::UpdateWidget(CBaseWidget& _widget)
{
    const float now = TimerTime(m_Timer);
    if (now >= m_StartTime + m_Duration)
    {
        // Set directly rather than through the blend, so the final colour is exact.
        _widget.SetColor(m_Target);
        SetDead(true);
    }
    else if (m_Duration != 0.0f && now >= m_StartTime)
    {
        const float part = now - m_StartTime;
        // Each channel, alpha included, is blended on its own and cut to a whole number.
        auto blend = [&](int32_t _start, int32_t _target) {
            return misc::TruncateToInteger<int32_t>(misc::StepBetween(_start, _target, part, m_Duration));
        };
        graphics::Color color(blend(m_StartColor.Alpha, m_Target.Alpha), blend(m_StartColor.Red, m_Target.Red),
                              blend(m_StartColor.Green, m_Target.Green), blend(m_StartColor.Blue, m_Target.Blue));
        color.Clamp();
        _widget.SetColor(color);
    }
}

}  // namespace oxel::gui
