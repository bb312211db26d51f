// The renderer's drawing state, the mapping into window pixels and the clipper.
#include "framework/graphics/RenderState.h"

#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "framework/misc/MathUtils.h"

#include <cmath>

namespace oxel::graphics {

namespace {

using misc::Matrix;
using misc::Vector;

constexpr float InsideTolerance = -0.5f;                // points this close outside an edge count as inside
constexpr float SameClipTolerance = 0.5f;               // per coordinate, for replacing a clip

// Intersection of the line a0·x + b0·y + c0 = 0 with the line through p and q.
Vector<float> Intersect(float _a0, float _b0, float _c0, const Vector<float>& _p, const Vector<float>& _q)
{
    const float a1 = _q.Y - _p.Y;
    const float b1 = _p.X - _q.X;
    const float c1 = -a1 * _p.X - b1 * _p.Y;
    // There is no test for parallel lines. ClipByEdge calls this only when p and q fall on
    // different sides of its limit, so the line through them is not parallel to the edge. For the
    // line x = 5 with p (0, 0) and q (10, 10), k is -0.1 and the result is (5, 5).
    const float k = 1.0f / (b1 * _a0 - _b0 * a1);
    return Vector<float>((_b0 * c1 - b1 * _c0) * k, (a1 * _c0 - _a0 * c1) * k);
}

float ClampUnit(float _value)
{
    return misc::Clamp<float>(_value, 0.0f, 1.0f);
}

}  // namespace

CRenderState::CRenderState(CRenderer* _renderer)
    : m_Renderer(_renderer),
      m_Matrices(StackDepth),
      m_Colors(StackDepth),
      m_Clips(StackDepth),
      m_BlendModes(StackDepth),
      m_PixelShaders(StackDepth)
{
    // Never leave the stacks empty: the accessors read the top.
    Reset();
}

void CRenderState::Reset()
{
    m_MatrixTop = 0;
    m_Matrices[0] = misc::MatrixIdentity();
    m_ColorTop = 0;
    m_Colors[0] = Color(0xFFFFFFFFu);
    m_BlendModeTop = 0;
    m_BlendModes[0] = 0;
    m_PixelShaderTop = 0;
    m_PixelShaders[0] = nullptr;
    // A top of -1 means no clip at all, which differs from an empty polygon on the stack: that one
    // hides every triangle.
    m_ClipTop = -1;
}

void CRenderState::Push()
{
    // Every stack is at most as deep as the matrix stack, so one check covers all five.
    if (!OXEL_ASSERT(m_MatrixTop + 1 < StackDepth))
        return;
    m_Matrices[m_MatrixTop + 1] = m_Matrices[m_MatrixTop];
    ++m_MatrixTop;
    m_Colors[m_ColorTop + 1] = m_Colors[m_ColorTop];
    ++m_ColorTop;
    m_BlendModes[m_BlendModeTop + 1] = m_BlendModes[m_BlendModeTop];
    ++m_BlendModeTop;
    // The clip stack starts with the first SetClipPoly and can be shallower than the others. A
    // clip first set after two pushes sits at 0; a further push copies it to 1, one pop returns to
    // 0, and the next pop leaves no clip.
    if (m_ClipTop >= 0)
    {
        m_Clips[m_ClipTop + 1] = m_Clips[m_ClipTop];
        ++m_ClipTop;
    }
    m_PixelShaders[m_PixelShaderTop + 1] = m_PixelShaders[m_PixelShaderTop];
    ++m_PixelShaderTop;
}

void CRenderState::Pop()
{
    // The bottom entry is never popped, because the accessors need a top to read.
    if (!OXEL_ASSERT(m_MatrixTop > 0))
        return;
    --m_MatrixTop;
    --m_ColorTop;
    --m_BlendModeTop;
    if (m_ClipTop >= 0)
        --m_ClipTop;
    --m_PixelShaderTop;
}

Matrix<float> CRenderState::WindowMatrix(const Vector<float>& _scale, const Vector<float>& _offset) const
{
    // Points are multiplied from the left, so the current matrix acts first, then the scale, then
    // the offset. With an identity matrix, scale 2 and offset 10, x = 5 lands on 20.
    return GetMatrix() * misc::MatrixScale(_scale.X, _scale.Y) * misc::MatrixTranslation(_offset.X, _offset.Y);
}

void CRenderState::SetClipPoly(const misc::Poly<4>& _poly, const Vector<float>& _scale,
                               const Vector<float>& _offset)
{
    // The clip is kept in window coordinates, so later changes to the matrix do not move it.
    const Matrix<float> window = WindowMatrix(_scale, _offset);
    // The scratch polygon holds four corners here, despite its name.
    m_Triangle.clear();
    for (int i = 0; i < 4; ++i)
        m_Triangle.push_back(_poly.Points[i] * window);

    if (m_ClipTop < 0)
    {
        if (!OXEL_ASSERT(m_MatrixTop < StackDepth))
            return;
        m_ClipTop = 0;
        m_Clips[0] = m_Triangle;
        return;
    }

    Polygon& top = m_Clips[m_ClipTop];
    // An empty clip stays empty at this level, as a further clip can only narrow it.
    if (top.empty())
        return;

    // Corners are compared in order, so the same area started from another corner goes through the
    // clipper instead. An x of 100.2 against 100.4 counts as the same.
    bool same = top.size() == m_Triangle.size();
    for (size_t i = 0; same && i < top.size(); ++i)
        same = std::fabs(top[i].X - m_Triangle[i].X) < SameClipTolerance &&
               std::fabs(top[i].Y - m_Triangle[i].Y) < SameClipTolerance;
    if (same)
    {
        top = m_Triangle;
        return;
    }
    // The result goes to a separate polygon because ClipPolygon clears its result before it reads
    // the clip; passing top for both would lose the clip. Only this level narrows, and Pop brings
    // back the outer one.
    ClipPolygon(top, m_Triangle, m_Clipped);
    top = m_Clipped;
}

void CRenderState::TransformAndClip(std::vector<RenderVertex>& _vertices, const Vector<float>& _scale,
                                    const Vector<float>& _offset)
{
    const Matrix<float> window = WindowMatrix(_scale, _offset);
    for (RenderVertex& vertex : _vertices)
    {
        const Vector<float> mapped = Vector<float>(vertex.X, vertex.Y) * window;
        // Direct3D 9 puts pixel centres on whole coordinates, so the half pixel lines texels up
        // with pixels: an edge at 10 moves to 9.5, the border of pixel 10.
        vertex.X = mapped.X - 0.5f;
        vertex.Y = mapped.Y - 0.5f;
    }

    // The vertices are already mapped at this point; these exits skip only the clipping.
    if ((m_Renderer != nullptr && m_Renderer->GetNoClip()) || m_ClipTop < 0)
        return;
    // Lines are never clipped, not even by a clip that leaves nothing.
    if (_vertices.size() < 3)
        return;
    const Polygon& clip = m_Clips[m_ClipTop];
    if (clip.empty())
    {
        _vertices.clear();
        return;
    }

    const RenderVertex pattern = _vertices[0];          // Z, RHW and colours of every new vertex
    m_Output.clear();
    // From here on the vertices are read as separate triangles, and a remainder is dropped: 7
    // vertices give 2 triangles.
    const size_t triangle_count = _vertices.size() / 3;
    for (size_t t = 0; t < triangle_count; ++t)
    {
        const RenderVertex& p0 = _vertices[t * 3];
        const RenderVertex& p1 = _vertices[t * 3 + 1];
        const RenderVertex& p2 = _vertices[t * 3 + 2];
        m_Triangle.clear();
        m_Triangle.push_back(Vector<float>(p0.X, p0.Y));
        m_Triangle.push_back(Vector<float>(p1.X, p1.Y));
        m_Triangle.push_back(Vector<float>(p2.X, p2.Y));
        ClipPolygon(clip, m_Triangle, m_Clipped);
        if (m_Clipped.size() < 3)
            continue;

        const float x0 = p0.X, y0 = p0.Y, x1 = p1.X, y1 = p1.Y, x2 = p2.X, y2 = p2.Y;
        // The size of d is twice the triangle's area, and its sign depends on the winding. The
        // sign cancels out in the divisions below.
        const float d = (x1 - x2) * y0 + (y2 - y1) * x0 + y1 * x2 - x1 * y2;
        // A triangle of no area covers no pixel; its texture mapping has no solution.
        if (d == 0.0f)
            continue;
        // Finds a, b and e so that a·x + b·y + e gives the value at each of the three corners. For
        // corners (0, 0), (100, 0), (0, 100) with U of 0, 1, 0, d is -10000, a is 0.01 and b and e
        // are 0, so a cut at x = 25 gets U 0.25.
        auto affine = [&](float _c0, float _c1, float _c2, float& _a, float& _b, float& _e) {
            const float d01 = _c0 - _c1;
            const float d20 = _c2 - _c0;
            _a = ((y2 - y0) * d01 + (y1 - y0) * d20) / d;
            _b = ((x0 - x2) * d01 + (x0 - x1) * d20) / d;
            _e = ((y0 * x2 - x0 * y2) * d01 + (y0 * x1 - x0 * y1) * d20) / d + _c0;
        };
        float au, bu, eu, av, bv, ev;
        affine(p0.U, p1.U, p2.U, au, bu, eu);
        affine(p0.V, p1.V, p2.V, av, bv, ev);

        auto emit = [&](const Vector<float>& _q) {
            RenderVertex vertex = pattern;
            vertex.X = _q.X;
            vertex.Y = _q.Y;
            // A cut can lie slightly outside the triangle through tolerance or rounding, so 1.002
            // becomes 1. Coordinates meant to go beyond 0 to 1 are held to that range as well.
            vertex.U = ClampUnit(au * _q.X + bu * _q.Y + eu);
            vertex.V = ClampUnit(av * _q.X + bv * _q.Y + ev);
            m_Output.push_back(vertex);
        };
        // The clipped shape is convex, so a fan from its first corner fills it: five corners give
        // three triangles, or nine vertices.
        for (size_t i = 1; i + 1 < m_Clipped.size(); ++i)
        {
            emit(m_Clipped[0]);
            emit(m_Clipped[i]);
            emit(m_Clipped[i + 1]);
        }
    }
    // The caller's old storage becomes the scratch buffer of the next call, which clears it before
    // use.
    _vertices.swap(m_Output);
}

// Cuts the subject by one clip edge after another, each keeping the half-plane on its inner side,
// so the clip must be convex. A subject of fewer than three points returns with _result untouched,
// while a clip of fewer than three empties it.
void CRenderState::ClipPolygon(const Polygon& _clip, const Polygon& _subject, Polygon& _result)
{
    if (_subject.size() < 3)
        return;
    _result.clear();
    const size_t n = _clip.size();
    if (n < 3)
        return;

    // ClipByEdge needs the inside on the positive side, so a clip wound the other way is walked
    // backwards. For (0, 0), (10, 0), (10, 10) cross is 100, and the edge from (10, 0) to (0, 0)
    // gives a point at y = 5 the value 50, which is inside.
    const float cross = (_clip[1].X - _clip[0].X) * (_clip[2].Y - _clip[0].Y) -
                        (_clip[2].X - _clip[0].X) * (_clip[1].Y - _clip[0].Y);
    m_Edges.clear();
    if (cross <= 0.0f)
    {
        m_Edges.emplace_back(_clip[n - 1], _clip[0]);
        for (size_t i = 0; i + 1 < n; ++i)
            m_Edges.emplace_back(_clip[i], _clip[i + 1]);
    }
    else
    {
        m_Edges.emplace_back(_clip[0], _clip[n - 1]);
        for (size_t i = n - 1; i > 0; --i)
            m_Edges.emplace_back(_clip[i], _clip[i - 1]);
    }

    m_Work[0] = _subject;
    int current = 0;
    for (const auto& edge : m_Edges)
    {
        // The two work polygons swap roles for each edge, since ClipByEdge clears its output
        // before reading its input.
        ClipByEdge(edge.first, edge.second, m_Work[current], m_Work[1 - current]);
        current = 1 - current;
    }
    _result = m_Work[current];
}

void CRenderState::ClipByEdge(const Vector<float>& _from, const Vector<float>& _to, const Polygon& _in,
                              Polygon& _out) const
{
    _out.clear();
    if (_in.size() < 2)
        return;
    const float a = _to.Y - _from.Y;
    const float b = _from.X - _to.X;
    const float c = -a * _from.X - b * _from.Y;
    auto inside = [&](const Vector<float>& _p) {
        // This is the distance from the edge times the edge's length, so the tolerance in pixels
        // shrinks for long edges: at a length of 100, -0.5 is 0.005 pixels.
        const float side = a * _p.X + b * _p.Y + c;
        return side > InsideTolerance;
    };

    // Starting from the last point brings in the side that closes the polygon.
    Vector<float> prev = _in.back();
    bool prev_inside = inside(prev);
    for (const Vector<float>& cur : _in)
    {
        const bool cur_inside = inside(cur);
        // Staying inside keeps the point, leaving adds the crossing, entering adds the crossing
        // and the point, and staying outside adds nothing. Both crossings pass the outside point
        // first, so a side shared by two triangles is cut at the same place in either direction.
        if (cur_inside && prev_inside)
            _out.push_back(cur);
        else if (!cur_inside && prev_inside)
            _out.push_back(Intersect(a, b, c, cur, prev));
        else if (cur_inside && !prev_inside)
        {
            _out.push_back(Intersect(a, b, c, prev, cur));
            _out.push_back(cur);
        }
        prev = cur;
        prev_inside = cur_inside;
    }
}

}  // namespace oxel::graphics
