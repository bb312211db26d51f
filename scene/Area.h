// A polygon of a scene (a hot spot) that shows no picture: hit by an even-odd count of the
// crossings of a horizontal segment, drawn only as an outline.
#pragma once

#include "framework/misc/RefCountedObj.h"
#include "scene/SceneObject.h"

#include <list>

namespace zorn {

class CArea : public CSceneObject
{
public:
    // One corner of the polygon, in scene coordinates.
    class CAreaPoint : public oxel::misc::CRefCountedObj
    {
    public:
        explicit CAreaPoint(const oxel::misc::Vector<float>& _offset) : m_Offset(_offset) {}
        CAreaPoint(const CAreaPoint&) = default;
        ~CAreaPoint() override = default;

        oxel::misc::Vector<float> m_Offset;
    };
    using CAreaPointPtr = boost::intrusive_ptr<CAreaPoint>;
    using PointList = std::list<CAreaPointPtr>;

    CArea() = default;
    // The copy shares the points.
    CArea(const CArea&) = default;
    ~CArea() override;

    // The mean of the points; (0, 0) without points.
    oxel::misc::Vector<float> GetPos() const override;
    // Yellow edges and white 6 by 6 squares on the corners, untransformed.
    void Draw(oxel::graphics::CRenderer* _renderer) const override;
    // On the outline counts as inside.
    bool HitTest(const oxel::misc::Vector<float>& _point) const override;
    void Save(oxel::misc::CXmlElement& _element, bool _state_only) override;
    void Load(const oxel::core::CSettingsGroup* _group, bool _state_only) override;
    // A copy with points of its own.
    CBaseSceneObject* Clone() override;

    void AddPoint(const oxel::misc::Vector<float>& _offset);
    const PointList& GetPoints() const { return m_Points; }

private:
    PointList m_Points;                         // the corners in order
};

using CAreaPtr = boost::intrusive_ptr<CArea>;

}  // namespace zorn
