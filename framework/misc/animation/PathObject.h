// The clip object that places a path in a clip, so that other objects can snap to it.
#pragma once

#include "framework/misc/Location.h"
#include "framework/misc/animation/ClipObject.h"

namespace oxel::misc::anim {

class CPathObject : public CClipObject
{
public:
    CPathObject() = default;
    CPathObject(const CPathObject& _other) = default;

    static const char* GetClassType() { return "path"; }

    void Draw(graphics::CRenderer*) const override {}
    misc::Vector<float> GetPos() const override { return m_Location.Pos; }
    void SetPoly(const misc::Poly<4>& _poly) override { m_Location.Contour = _poly; }
    misc::Poly<4> GetPoly() const override { return m_Location.Contour; }
    void ResetPoly() override {}
    void SetAngle(float _angle) override { m_Location.Angle = _angle; }
    float GetAngle() const override { return m_Location.Angle; }
    void SetColor(const graphics::Color&) override {}
    graphics::Color GetColor() const override { return graphics::Color(); }
    void SetAdditiveBlend(bool) override {}
    bool IsAdditiveBlend() const override { return false; }
    int32_t GetFlipFlags() const override { return 0; }
    void SetFlipFlags(int32_t) override {}
    int32_t GetCustomFlags() const override { return 0; }
    void SetCustomFlags(int32_t) override {}
    misc::Location GetLocation() const override { return m_Location; }
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CPathObject(*this); }

protected:
    void DoSetPos(const misc::Vector<float>& _pos) override { m_Location.Pos = _pos; }

private:
    misc::Location m_Location;
};

}  // namespace oxel::misc::anim
