// The frame-rate statistics that scripts read: frames and time since the last reset, and the
// lowest and highest rate of one measured interval.
#pragma once

#include <cstdint>

namespace brim {

class CFPSCounter
{
public:
    CFPSCounter() { Reset(); }

    void Reset();
    // Counts the frames of an interval of that many milliseconds.
    void Update(float _milliseconds, int32_t _frames);

    // Frames per second over everything counted; 0 while less than 0.001 ms was counted.
    float GetAvrFPS() const;
    // -1 until the first interval of more than 0.001 ms.
    float GetMaxFPS() const { return m_Max; }
    float GetMinFPS() const { return m_Min; }

private:
    int32_t m_Frames = 0;
    float m_Time = 0.0f;                        // milliseconds
    float m_Max = -1.0f;                        // frames per second; -1 = none yet
    float m_Min = -1.0f;
};

}  // namespace brim
