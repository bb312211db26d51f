// The clip object that shows an image resource stretched onto its contour.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/graphics/ResourceHold.h"
#include "framework/misc/Location.h"
#include "framework/misc/animation/ClipObject.h"

#include <string>

namespace oxel::graphics {
class CAnimatedTexture;
}

namespace oxel::misc::anim {

class CImageObject : public CClipObject
{
public:
    // Shows the image of that id at its natural size, placed at 0, 0.
    explicit CImageObject(const std::string& _image_id = std::string());
    // Shares the texture; the frame animation gets its own timer cloned from the source's.
    CImageObject(const CImageObject& _other) = default;

    static const char* GetClassType() { return "image"; }

    // An id without an image is kept, so that a later Reload can find it.
    void SetImage(const std::string& _image_id);
    const std::string& GetImageId() const { return m_ImageId; }
    graphics::CAnimatedTexture* GetImage() const { return m_Image; }
    // The frame animation's clock: it runs on while the clip pauses.
    core::CTimer* GetAnimationTimer() const { return m_AnimationTimer.Get(); }

    void Draw(graphics::CRenderer* _renderer) const override;
    std::string GetResourceId() const override { return m_ImageId; }
    misc::Vector<float> GetPos() const override { return m_Location.Pos; }
    void SetPoly(const misc::Poly<4>& _poly) override;
    misc::Poly<4> GetPoly() const override { return m_Location.Contour; }
    // The image's pixel size centred on the position; nothing without an image.
    void ResetPoly() override;
    void SetAngle(float _angle) override;
    float GetAngle() const override { return m_Location.Angle; }
    void SetColor(const graphics::Color& _color) override { m_Color = _color; }
    graphics::Color GetColor() const override { return m_Color; }
    void SetAdditiveBlend(bool _additive) override { m_AdditiveBlend = _additive; }
    bool IsAdditiveBlend() const override { return m_AdditiveBlend; }
    int32_t GetFlipFlags() const override { return m_FlipFlags; }
    void SetFlipFlags(int32_t _flags) override;
    int32_t GetCustomFlags() const override { return 0; }
    void SetCustomFlags(int32_t) override {}
    misc::Location GetLocation() const override { return m_Location; }
    void Reload() override;
    void Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths) override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CImageObject(*this); }
    // Restarts the frame animation with the clip.
    void Play() override;
    void SaveAttributes(misc::CXmlElement& _element) const override;

    // Whether the drawn polygon waits to be computed again (tests look at the cache).
    bool IsPolyDirty() const { return m_PolyDirty; }

protected:
    void DoSetPos(const misc::Vector<float>& _pos) override;

private:
    graphics::CResourceHold<graphics::CAnimatedTexture> m_Image;
    std::string m_ImageId;
    misc::Location m_Location;
    graphics::Color m_Color;                            // opaque white
    core::CTimerWrapper m_AnimationTimer;
    bool m_AdditiveBlend = false;
    int32_t m_FlipFlags = 0;
    mutable misc::Poly<4> m_DrawnPoly;                  // clip coordinates, flips applied
    mutable bool m_PolyDirty = false;
};

}  // namespace oxel::misc::anim
