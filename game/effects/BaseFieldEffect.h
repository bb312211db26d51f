// The base of every timed effect of the field: its own timer under the field's game timer and
// the finished flag by which the field knows to delete it.
#pragma once

#include "framework/core/TimeManager.h"

#include <cstdint>

namespace oxel::graphics {
class CRenderer;
}

namespace brim::effects {

// Made with new and handed at once to the field, which updates, draws and deletes it.
class CBaseFieldEffect
{
public:
    // The own timer is attached with an empty id under the parent; a null parent means the
    // time manager's root.
    explicit CBaseFieldEffect(oxel::core::CTimer* _parent);
    CBaseFieldEffect(const CBaseFieldEffect&) = delete;
    CBaseFieldEffect& operator=(const CBaseFieldEffect&) = delete;

    virtual void Update() {}
    // Before the caps; the field calls it only for visual effects.
    virtual void DrawUnderCaps(oxel::graphics::CRenderer* /*_renderer*/) {}
    // After the caps.
    virtual void Draw(oxel::graphics::CRenderer* /*_renderer*/) {}
    virtual bool IsVisual() const { return false; }
    virtual ~CBaseFieldEffect();

    bool IsFinished() const { return m_Finished; }
    void SetFinished(bool _finished) { m_Finished = _finished; }

    // Milliseconds since the effect was made, as its parent timer runs; null once the time
    // manager is gone.
    oxel::core::CTimer* GetTimer() const { return m_Timer.Get(); }
    // Counts the effects made, from 1: tells apart an effect from a later one at its freed
    // address, whatever their timers show.
    uint64_t GetSerial() const { return m_Serial; }

private:
    oxel::core::CTimerWrapper m_Timer;          // destroyed with the effect
    bool m_Finished = false;
    uint64_t m_Serial;
};

}  // namespace brim::effects
