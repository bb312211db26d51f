// An image: a drawable instance of an animated texture, with where and how it is drawn and,
// for an animated texture, a timer of its own that drives the frames.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/graphics/ResourceHold.h"
#include "framework/misc/Color.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <cstdint>
#include <string>

namespace oxel::core {
class CSettingsGroup;
}

namespace oxel::graphics {

class CAnimatedTexture;
class CRenderer;
class CTexture;

// A plain value, used on the main thread: copies get their own clone of the timer.
class CImage
{
public:
    enum Flags : uint32_t
    {
        FlagBoxImage = 1,                       // the texture cut into 3 × 3 tiles over the rectangle
        FlagIntDest = 2,                        // the destination cut to whole pixels
    };

    // The texture is not owned; null makes an image of nothing.
    explicit CImage(CAnimatedTexture* _texture = nullptr);
    // The texture of that id in the application's resource manager, or none.
    explicit CImage(const std::wstring& _texture_id);

    // Resets the image for its texture: its frame size at 0, 0, the whole texture, no
    // transformation, and a timer from 0 when the texture is animated.
    void Init();
    // Reads an image description; false when "image_id" names no texture.
    bool Load(const core::CSettingsGroup& _node);
    void SetTexture(CAnimatedTexture* _texture, bool _reinit);
    void SetTexture(const std::wstring& _texture_id, bool _reinit);
    CAnimatedTexture* GetTexture() const { return m_Texture; }
    bool IsAnimated() const;
    uint32_t GetFrameCount() const;
    // The texture's frame size, 0, 0 without texture.
    misc::Vector<int> GetTextureSize() const;

    // A width or height of 0 takes the texture's frame size.
    void SetRect(const misc::Rect<float>& _rect);
    const misc::Rect<float>& GetRect() const { return m_Rect; }
    // Ignored by an animated image. A size of -1 stands for the whole texture shown.
    void SetSourceRect(const misc::Rect<int>& _rect);
    const misc::Rect<int>& GetSourceRect() const { return m_SourceRect; }
    void SetTransformationMatrix(const misc::Matrix<float>& _matrix) { m_Matrix = _matrix; }
    const misc::Matrix<float>& GetTransformationMatrix() const { return m_Matrix; }
    void SetScale(float _scale) { m_Scale = _scale; }
    float GetScale() const { return m_Scale; }
    void SetColor(const Color& _color) { m_Color = _color; }
    const Color& GetColor() const { return m_Color; }
    void SetFlags(uint32_t _flags) { m_Flags = _flags; }
    uint32_t GetFlags() const { return m_Flags; }

    // The animation; without a timer these do nothing.
    void SetTime(float _time);
    float GetTime() const;
    // Shows the frame at that play-order position from now on.
    void SetFrame(uint32_t _position);
    void PauseAnimation(bool _pause);
    void SetAnimationK(float _k);
    float GetAnimationK() const;
    // The frame shown now, null without texture.
    CTexture* GetCurrentTexture() const;

    void Draw(CRenderer* _renderer) const;
    void Draw(CRenderer* _renderer, const misc::Rect<float>& _rect) const;
    void DrawTransformed(CRenderer* _renderer, const misc::Matrix<float>& _matrix) const;
    void DrawTransformed(CRenderer* _renderer, const misc::Rect<float>& _rect, const misc::Matrix<float>& _matrix) const;

private:
    core::CTimer* Timer() const { return m_Timer.Get(); }

    core::CTimerWrapper m_Timer;                // present only while the texture is animated
    CResourceHold<CAnimatedTexture> m_Texture;
    misc::Rect<float> m_Rect;                   // destination
    misc::Rect<int> m_SourceRect;               // part of the texture drawn; zero when animated
    misc::Matrix<float> m_Matrix;               // on top of the renderer's while drawn
    float m_Scale = 1.0f;                       // on the destination's width and height
    Color m_Color;                              // opaque white
    uint32_t m_Flags = 0;
};

}  // namespace oxel::graphics
