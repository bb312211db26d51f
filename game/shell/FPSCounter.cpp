// The frame-rate statistics.
#include "game/shell/FPSCounter.h"

namespace brim {

namespace {

constexpr float ShortestTimeMs = 0.001f;
constexpr float NoRate = -1.0f;

}  // namespace

void CFPSCounter::Reset()
{
    m_Frames = 0;
    m_Time = 0.0f;
    m_Max = NoRate;
    m_Min = NoRate;
}

void CFPSCounter::Update(float _milliseconds, int32_t _frames)
{
    m_Frames += _frames;
    m_Time += _milliseconds;
    // Too short an interval still counts towards the average but sets no extreme: one frame in
    // 0.001 ms would read as 1,000,000 frames per second.
    if (!(_milliseconds > ShortestTimeMs))
        return;
    const float rate = static_cast<float>(_frames) * 1000.0f / _milliseconds;
    // NoRate needs its own test, since -1 lies below real rates and would stay the minimum.
    if (m_Min == NoRate || rate < m_Min)
        m_Min = rate;
    if (m_Max == NoRate || rate > m_Max)
        m_Max = rate;
}

float CFPSCounter::GetAvrFPS() const
{
    if (m_Time < ShortestTimeMs)
        return 0.0f;
    return static_cast<float>(m_Frames) * 1000.0f / m_Time;
}

}  // namespace brim
