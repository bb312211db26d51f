// A sequence of texture frames with delays and a play order: what an "image" resource holds.
#pragma once

#include "framework/graphics/Texture.h"
#include "framework/misc/LifeToken.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::graphics {

// The resource manager shares its textures with their users (see ResourceHold.h), so that a
// removed texture lives on until its last user lets go.
class CAnimatedTexture : public std::enable_shared_from_this<CAnimatedTexture>
{
public:
    struct Frame
    {
        CTexture Texture;
        float Delay = 0.0f;                             // milliseconds the frame is shown
    };

    CAnimatedTexture() = default;

    // The frame shown at the time (milliseconds), or -1 when none is.
    int32_t GetFrameIndex(float _time) const;
    // The texture shown at the time, or null.
    CTexture* GetTexture(float _time);
    // The sum of the delays before the play-order position; 0 past the end.
    float GetFrameTime(uint32_t _position) const;
    bool IsAnimated() const { return m_Frames.size() >= 2 && m_FrameMap.size() >= 2; }
    int32_t GetWidth() const { return m_FrameWidth; }
    int32_t GetHeight() const { return m_FrameHeight; }
    // Sums the delays along the play order, up to the first entry that names no frame.
    void ComputeTotalTime();
    // The frames let go of their surfaces without giving their uses back: the resource manager
    // that owned them is gone while a user still holds this texture.
    void ForgetSurfaces();
    // Expires whenever the frames are replaced (another texture assigned over this one, a
    // rebuild from the sheet) and with the texture: script records of a frame watch it.
    std::weak_ptr<const void> WatchFrames() const { return m_FramesLife.Watch(); }
    void FramesReplaced() { m_FramesLife.Expire(); }

    std::vector<uint32_t> m_FrameMap;                   // play order: indices into the frames
    std::vector<Frame> m_Frames;                        // the cells, in sheet order
    float m_TotalTime = 0.0f;                           // sum of the delays along the play order
    bool m_PlayOnce = false;                            // stay on the last frame once played
    int32_t m_FrameWidth = 0;
    int32_t m_FrameHeight = 0;

private:
    misc::CLifeToken m_FramesLife;                      // of m_Frames, see WatchFrames
};

// Script records of a shared texture read nil once it is gone.
std::weak_ptr<const void> TetherLiveness(const CAnimatedTexture* _texture);

}  // namespace oxel::graphics
