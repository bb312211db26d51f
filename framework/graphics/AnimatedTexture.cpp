// A sequence of texture frames with delays and a play order.
#include "framework/graphics/AnimatedTexture.h"

#include <cmath>

namespace oxel::graphics {

namespace {
constexpr float FrameTolerance = 0.0001f;               // a frame still shows this long past its end
}

int32_t CAnimatedTexture::GetFrameIndex(float _time) const
{
    if (m_Frames.empty())
        return -1;
    if (m_Frames.size() == 1)
        return 0;
    if (m_FrameMap.empty())
        return -1;
    if (m_FrameMap.size() == 1)
        return static_cast<int32_t>(m_FrameMap[0]);

    float t = _time;
    if (!m_PlayOnce)
        t = t - std::floor(t / m_TotalTime) * m_TotalTime;    // a total of 0 gives no number: no frame
    else if (t >= m_TotalTime)
        return static_cast<int32_t>(m_FrameMap.back());

    for (uint32_t entry : m_FrameMap)
    {
        // An entry past the frames shows nothing rather than reading beyond them.
        if (entry >= m_Frames.size())
            return -1;
        t -= m_Frames[entry].Delay;
        if (t <= FrameTolerance)
            return static_cast<int32_t>(entry);
    }
    return -1;
}

CTexture* CAnimatedTexture::GetTexture(float _time)
{
    const int32_t index = GetFrameIndex(_time);
    if (index < 0 || static_cast<size_t>(index) >= m_Frames.size())
        return nullptr;
    return &m_Frames[index].Texture;
}

float CAnimatedTexture::GetFrameTime(uint32_t _position) const
{
    if (_position >= m_FrameMap.size())
        return 0.0f;
    float time = 0.0f;
    for (uint32_t i = 0; i < _position; ++i)
        if (m_FrameMap[i] < m_Frames.size())
            time += m_Frames[m_FrameMap[i]].Delay;
    return time;
}

void CAnimatedTexture::ComputeTotalTime()
{
    if (m_Frames.empty())
        return;
    m_TotalTime = 0.0f;
    for (uint32_t entry : m_FrameMap)
    {
        if (entry >= m_Frames.size())
            break;
        m_TotalTime += m_Frames[entry].Delay;
    }
}

void CAnimatedTexture::ForgetSurfaces()
{
    for (Frame& frame : m_Frames)
        frame.Texture.ForgetSurfaces();
}

std::weak_ptr<const void> TetherLiveness(const CAnimatedTexture* _texture)
{
    return _texture->weak_from_this();
}

}  // namespace oxel::graphics
