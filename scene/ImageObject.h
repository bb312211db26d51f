// A scene object that shows an image resource, scaled to its size and centred on its position;
// hit on the opaque pixels of the image, or of its mask image when it has one.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/graphics/ResourceHold.h"
#include "scene/Object.h"

namespace oxel::graphics {
class CAnimatedTexture;
}

namespace zorn {

class CImageObject : public CObject
{
public:
    CImageObject() = default;
    // Copies the image, its id, the mask size and the mask.
    CImageObject(const CImageObject& _other);
    ~CImageObject() override;

    std::wstring GetSourceId() const override { return m_ImageId; }
    oxel::misc::Vector<float> GetPos() const override { return m_Pos; }
    void SetPos(const oxel::misc::Vector<float>& _pos) override { m_Pos = _pos; }
    float GetAngle() const override { return m_Angle; }
    void SetAngle(float _angle) override { m_Angle = _angle; }
    void Draw(oxel::graphics::CRenderer* _renderer) const override;
    bool HitTest(const oxel::misc::Vector<float>& _point) const override;
    void Save(oxel::misc::CXmlElement& _element, bool _state_only) override;
    void Load(const oxel::core::CSettingsGroup* _group, bool _state_only) override;
    CBaseSceneObject* Clone() override;

    // The image of that id, and the mask "<id>_mask" when the resources have one.
    void SetTextureId(const std::wstring& _id);
    void PlayFromStart();
    float GetTotalTime();

private:
    oxel::graphics::CImage m_Image;             // with its own animation timer
    std::wstring m_ImageId;
    oxel::misc::Vector<float> m_MaskSize;       // the mask's width and height
    oxel::graphics::CResourceHold<oxel::graphics::CAnimatedTexture> m_Mask;
};

}  // namespace zorn
