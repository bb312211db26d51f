// A scene object with a position, a drawn size, the size of what it shows, a colour and an angle;
// the base of image and clip objects, never made on its own.
#pragma once

#include "scene/SceneObject.h"

namespace zorn {

class CObject : public CSceneObject
{
public:
    CObject() = default;
    CObject(const CObject&) = default;
    ~CObject() override = default;

    oxel::misc::Vector<float> GetSize() const override { return m_Size; }
    void SetSize(const oxel::misc::Vector<float>& _size) override { m_Size = _size; }
    oxel::graphics::Color GetColor() const override { return m_Color; }
    void SetColor(const oxel::graphics::Color& _color) override { m_Color = _color; }
    void Save(oxel::misc::CXmlElement& _element, bool _state_only) override;
    void Load(const oxel::core::CSettingsGroup* _group, bool _state_only) override;

    // Stores the position; the kinds read it back through GetPos.
    virtual void SetPos(oxel::misc::Vector<float> _pos) { m_Pos = _pos; }

    oxel::misc::Vector<float> GetSourceSize() const { return m_SourceSize; }

protected:
    oxel::misc::Vector<float> m_SourceSize;     // natural size of what is shown
    oxel::misc::Vector<float> m_Pos;            // the centre, scene coordinates
    oxel::misc::Vector<float> m_Size;           // drawn size; the source is scaled to it
    oxel::graphics::Color m_Color;              // opaque white
    float m_Angle = 0.0f;                       // radians about the centre
};

}  // namespace zorn
