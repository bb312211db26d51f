// Polygon areas of a scene.
#include "scene/Area.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Geometry.h"
#include "framework/misc/Rect.h"
#include "framework/misc/XmlWriter.h"

namespace zorn {

namespace {

constexpr float TestSegmentHalf = 10000.0f;
constexpr float CornerSquare = 6.0f;

// Whether the point on the line through s1 and s2 lies on that segment, its ends included.
bool OnSegment(const oxel::misc::Vector<float>& _point, const oxel::misc::Vector<float>& _s1,
               const oxel::misc::Vector<float>& _s2)
{
    const float length = (_s2 - _s1).ModSqr();
    return (_s1 - _point).ModSqr() <= length && (_s2 - _point).ModSqr() <= length;
}

}  // namespace

CArea::~CArea() = default;

oxel::misc::Vector<float> CArea::GetPos() const
{
    oxel::misc::Vector<float> sum(0.0f, 0.0f);
    if (m_Points.empty())
        return sum;
    for (const CAreaPointPtr& point : m_Points)
        sum += point->m_Offset;
    return sum / static_cast<float>(m_Points.size());
}

void CArea::Draw(oxel::graphics::CRenderer* _renderer) const
{
    if (_renderer == nullptr || m_Points.empty())
        return;
    oxel::graphics::CRenderStateGuard guard(_renderer);
    const oxel::graphics::Color yellow(255, 255, 255, 0);
    const oxel::graphics::Color white(255, 255, 255, 255);
    for (auto point = m_Points.begin(); point != m_Points.end(); ++point)
    {
        auto next = std::next(point);
        if (next == m_Points.end())
            next = m_Points.begin();
        const oxel::misc::Vector<float>& p = (*point)->m_Offset;
        _renderer->RenderLine(p, (*next)->m_Offset, yellow);
        const oxel::misc::Rect<float> square(p.X - CornerSquare / 2.0f, p.Y - CornerSquare / 2.0f, CornerSquare,
                                             CornerSquare);
        _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(square), white);
    }
}

bool CArea::HitTest(const oxel::misc::Vector<float>& _point) const
{
    const oxel::misc::Vector<float> from = _point - oxel::misc::Vector<float>(TestSegmentHalf, 0.0f);
    const oxel::misc::Vector<float> to = _point + oxel::misc::Vector<float>(TestSegmentHalf, 0.0f);
    int left = 0, right = 0;
    for (auto point = m_Points.begin(); point != m_Points.end(); ++point)
    {
        auto next = std::next(point);
        if (next == m_Points.end())
            next = m_Points.begin();
        const oxel::misc::Vector<float>& p = (*point)->m_Offset;
        const oxel::misc::Vector<float>& q = (*next)->m_Offset;
        // An edge along the point's row.
        if (p.Y == _point.Y && q.Y == _point.Y)
            continue;
        oxel::misc::Vector<float> crossing;
        if (!oxel::misc::GetLinesIntersect(from, to, p, q, crossing))
            continue;
        // A crossing at a corner counts for both edges that meet there.
        const bool intersects = OnSegment(crossing, from, to) && OnSegment(crossing, p, q);
        if (!intersects && crossing.Y != p.Y)
            continue;
        if (crossing.X == _point.X)
            return true;
        if (_point.X > crossing.X)
            ++left;
        else
            ++right;
    }
    return left % 2 == 1 && right % 2 == 1;
}

void CArea::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    oxel::misc::CXmlElement area(&_element, "area");
    CSceneObject::Save(area, _state_only);
    if (!_state_only)
    {
        for (const CAreaPointPtr& point : m_Points)
        {
            oxel::misc::CXmlElement element(&area, "point");
            element.Attr("offset", point->m_Offset);
        }
    }
    area.Flush();
}

void CArea::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    CSceneObject::Load(_group, _state_only);
    if (_state_only)
        return;
    m_Points.clear();
    // The first "point" below, then the siblings that are points too.
    for (const oxel::core::CSettingsGroup* element = _group->GetChildRef(L"point", true); element != nullptr;
         element = element->GetNextSiblingRef())
    {
        if (element->GetName() != L"point")
            continue;
        oxel::misc::Vector<float> offset(0.0f, 0.0f);
        element->ReadValue(L"offset", offset);
        AddPoint(offset);
    }
}

CBaseSceneObject* CArea::Clone()
{
    auto* copy = new CArea(*this);
    copy->m_Points.clear();
    for (const CAreaPointPtr& point : m_Points)
        copy->AddPoint(point->m_Offset);
    return copy;
}

void CArea::AddPoint(const oxel::misc::Vector<float>& _offset)
{
    m_Points.push_back(new CAreaPoint(_offset));
}

}  // namespace zorn
