// The shake of the field after explosions: a force that jumps the shaken widget around its
// resting place in a randomly turning direction and dies out over time.
#pragma once

#include "framework/misc/Vector.h"

namespace brim {

class CFieldShake
{
public:
    // The defaults, then "Constants"/"shake_options" ("fade", "max_force", "fps"), where a
    // missing key reads 0.
    CFieldShake();

    // Adds to the force, up to the largest, and starts the shake.
    void AddForce(float _force);
    // Advances by the elapsed seconds; true when the shake has just ended.
    bool Update(float _elapsed);
    // The displacement while running, else (0, 0).
    oxel::misc::Vector<float> GetOffset() const;
    bool IsRunning() const { return m_Running; }
    // Ends the shake at the next update.
    void Stop() { m_StopRequest = true; }

    float GetForce() const { return m_Force; }
    float GetAngle() const { return m_Angle; }

private:
    bool m_Running = false;
    float m_Force = 0.0f;                       // pixels
    float m_Angle = 0.0f;                       // radians, 0..2π
    float m_DirectionClock = 0.0f;              // part of a direction step
    bool m_StopRequest = false;
    float m_Fade = 8.0f;                        // force lost per second
    float m_Fps = 30.0f;                        // direction changes per second
    float m_MaxForce = 8.0f;
};

}  // namespace brim
