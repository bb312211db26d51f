// GUI effects: objects a widget runs every frame until they declare themselves dead, and the
// two timed ones that move a widget and blend its colour.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/misc/Color.h"
#include "framework/misc/RefCountedObj.h"
#include "framework/misc/Vector.h"

namespace oxel::graphics { class CRenderer; }

namespace oxel::gui {

class CBaseWidget;

// A dead effect is erased at the start of its widget's next Update and not called again, except
// that it still draws if the widget draws before that Update.
class CEffect : public misc::CRefCountedObj
{
public:
    CEffect() = default;

    // Called once by AddEffect, right after the effect joined the widget's list.
    virtual void InitWidget(CBaseWidget& _widget);
    // Called once per Update of the widget while the effect is alive.
    virtual void UpdateWidget(CBaseWidget& _widget);
    // Around the widget's DoDraw, inside its transform, colour and clip; the results are the
    // dead flag and are ignored by the widget.
    virtual bool PreDraw(const CBaseWidget& _widget, graphics::CRenderer* _renderer);
    virtual bool PostDraw(const CBaseWidget& _widget, graphics::CRenderer* _renderer);

    bool IsDead() const { return m_Dead; }
    void SetDead(bool _dead) { m_Dead = _dead; }

private:
    bool m_Dead = false;
};

// Moves the widget in a straight line from where it was when attached to the target.
class CPositionChangeEffect : public CEffect
{
public:
    // Times in milliseconds of an own timer under the parent timer (the root timer when null).
    CPositionChangeEffect(const misc::Vector<float>& _target, float _duration, float _delay,
                          core::CTimer* _parent_timer);

    void InitWidget(CBaseWidget& _widget) override;
    void UpdateWidget(CBaseWidget& _widget) override;
    virtual void OnFinished(CBaseWidget& _widget);

private:
    misc::Vector<float> m_Target;
    misc::Vector<float> m_StartPosition;        // the widget's offset when attached
    float m_StartTime;                          // the delay, plus the timer's time when attached
    float m_Duration;
    core::CTimerWrapper m_Timer;                // own timer, destroyed with the effect
};

// Blends the widget's colour from what it was when attached to the target.
class CColorChangeEffect : public CEffect
{
public:
    CColorChangeEffect(const graphics::Color& _target, float _duration, float _delay, core::CTimer* _parent_timer);

    void InitWidget(CBaseWidget& _widget) override;
    void UpdateWidget(CBaseWidget& _widget) override;

private:
    graphics::Color m_Target;
    graphics::Color m_StartColor;               // the widget's colour when attached
    float m_StartTime;
    float m_Duration;
    core::CTimerWrapper m_Timer;
};

}  // namespace oxel::gui
