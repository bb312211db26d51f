// Polygon areas of a scene.
#include "scene/Area.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Geometry.h"
#include "framework/misc/Rect.h"
#include "framework/misc/XmlWriter.h"

#include <algorithm>

namespace zorn {

namespace {

// Keeps a polygon as an ordered ring of corner points, draws its outline, tests points against it
// and writes and reads it as XML. Drawing and hit testing walk the ring in the same way, pairing
// each corner with the next and the last with the first, so the closing edge is not stored. Load
// and Clone rebuild the ring through AddPoint. The order of the corners is the shape, so code that
// fills the list must keep it.
constexpr float CornerSquare = 6.0f;

}  // namespace

CArea::~CArea() = default;

oxel::misc::Vector<float> CArea::GetPos() const
{
    oxel::misc::Vector<float> sum(0.0f, 0.0f);
    // Keeps the division below from dividing by zero.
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
        // The last corner joins the first. A single corner is its own neighbour and gives an edge
        // of no length.
        if (next == m_Points.end())
            next = m_Points.begin();
        const oxel::misc::Vector<float>& p = (*point)->m_Offset;
        _renderer->RenderLine(p, (*next)->m_Offset, yellow);
        // Half the side is taken off so that the square is centred: a corner at (10, 20) gives a
        // square starting at (7, 17).
        const oxel::misc::Rect<float> square(p.X - CornerSquare / 2.0f, p.Y - CornerSquare / 2.0f, CornerSquare,
                                             CornerSquare);
        _renderer->RenderFilledPoly4(oxel::misc::Poly4FromRect(square), white);
    }
}

bool CArea::HitTest(const oxel::misc::Vector<float>& _point) const
{
    // Even-odd count of the edges crossed right of the point along its row. An edge counts only
    // when it straddles the row half-open, so a corner on the row counts once and an edge along
    // the row not at all; the outline itself, corners and edges along the row too, is inside.
    const double x = _point.X, y = _point.Y;
    bool inside = false;
    for (auto point = m_Points.begin(); point != m_Points.end(); ++point)
    {
        auto next = std::next(point);
        if (next == m_Points.end())
            next = m_Points.begin();
        const double px = (*point)->m_Offset.X, py = (*point)->m_Offset.Y;
        const double qx = (*next)->m_Offset.X, qy = (*next)->m_Offset.Y;
        const bool within = std::min(px, qx) <= x && x <= std::max(px, qx) && std::min(py, qy) <= y &&
                            y <= std::max(py, qy);
        // Equal products mean the point is on the line through both corners; the box check limits
        // that to the edge. For the edge (0, 0) to (4, 2), both (2, 1) and (6, 3) are on the line,
        // but only (2, 1) is within.
        if (within && (qx - px) * (y - py) == (qy - py) * (x - px))
            return true;
        // Horizontal edges are skipped here too, so the divisor qy - py below is never zero.
        if ((py > y) == (qy > y))
            continue;
        const double crossing = px + (y - py) * (qx - px) / (qy - py);
        if (crossing == x)
            return true;
        if (crossing > x)
            inside = !inside;
    }
    return inside;
}

void CArea::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    oxel::misc::CXmlElement area(&_element, "area");
    CSceneObject::Save(area, _state_only);
    // Load with the same switch returns before it clears the list, so a state load keeps the
    // corners already there.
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
    // The copy constructor shares the point objects, so the copy drops its references and gets new
    // ones. Otherwise moving a corner of one area would move it in the other.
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
