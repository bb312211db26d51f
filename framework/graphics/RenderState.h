// The renderer's drawing state: stacks of matrices, colours, clip polygons, blend modes and
// pixel shaders, the mapping into window pixels and the clipper.
#pragma once

#include "framework/misc/Color.h"
#include "framework/graphics/RenderVertex.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Vector.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace oxel::graphics {

class CPixelShader;
class CRenderer;

class CRenderState
{
public:
    using Polygon = std::vector<misc::Vector<float>>;   // convex, window pixels, any point count

    static constexpr int32_t StackDepth = 1024;         // levels per stack, base level included

    // The renderer is not owned; it may be null (no-clip flag then off).
    explicit CRenderState(CRenderer* _renderer);

    // Empties every stack, then the identity, opaque white, blend mode 0, no pixel shader and
    // no clip polygon.
    void Reset();
    // A push past the stack depth and a pop of the base level are refused and reported.
    void Push();
    void Pop();

    const misc::Matrix<float>& GetMatrix() const { return m_Matrices[m_MatrixTop]; }
    void SetMatrix(const misc::Matrix<float>& _matrix) { m_Matrices[m_MatrixTop] = _matrix; }
    const Color& GetColor() const { return m_Colors[m_ColorTop]; }
    void SetColor(const Color& _color) { m_Colors[m_ColorTop] = _color; }
    uint32_t GetBlendMode() const { return m_BlendModes[m_BlendModeTop]; }
    void SetBlendMode(uint32_t _mode) { m_BlendModes[m_BlendModeTop] = _mode; }
    CPixelShader* GetPixelShader() const { return m_PixelShaders[m_PixelShaderTop]; }
    void SetPixelShader(CPixelShader* _shader) { m_PixelShaders[m_PixelShaderTop] = _shader; }

    bool HasClip() const { return m_ClipTop >= 0; }
    // The top clip polygon; only meaningful while HasClip.
    const Polygon& GetClip() const { return m_Clips[m_ClipTop < 0 ? 0 : m_ClipTop]; }

    // Narrows the clip to the quadrilateral, mapped into window pixels through the top matrix,
    // the scale and the offset. A quadrilateral within half a pixel of the current clip
    // replaces it instead of being intersected with it.
    void SetClipPoly(const misc::Poly<4>& _poly, const misc::Vector<float>& _scale,
                     const misc::Vector<float>& _offset);

    // Maps the vertices into window pixels (pixel centres at .5) and, unless clipping is off
    // or absent, replaces the triangle list by its clipped triangles. Lists of fewer than 3
    // vertices are lines and are never clipped. The vector's capacity is reused.
    void TransformAndClip(std::vector<RenderVertex>& _vertices, const misc::Vector<float>& _scale,
                          const misc::Vector<float>& _offset);

    // The intersection of a convex subject with a convex clip polygon of either orientation.
    void ClipPolygon(const Polygon& _clip, const Polygon& _subject, Polygon& _result);

    // The top matrix followed by the mapping into window pixels.
    misc::Matrix<float> WindowMatrix(const misc::Vector<float>& _scale, const misc::Vector<float>& _offset) const;

private:
    void ClipByEdge(const misc::Vector<float>& _from, const misc::Vector<float>& _to,
                    const Polygon& _in, Polygon& _out) const;

    CRenderer* m_Renderer;                              // not owned; for its no-clip flag

    std::vector<misc::Matrix<float>> m_Matrices;        // StackDepth levels, allocated once
    int32_t m_MatrixTop = -1;
    std::vector<Color> m_Colors;
    int32_t m_ColorTop = -1;
    std::vector<Polygon> m_Clips;                       // polygons keep their capacity
    int32_t m_ClipTop = -1;                             // -1: no clipping
    std::vector<uint32_t> m_BlendModes;
    int32_t m_BlendModeTop = -1;
    std::vector<CPixelShader*> m_PixelShaders;          // not owned
    int32_t m_PixelShaderTop = -1;

    // Scratch lists kept between calls, so steady frames allocate nothing for clipping.
    std::vector<RenderVertex> m_Output;
    Polygon m_Triangle;
    Polygon m_Clipped;
    Polygon m_Work[2];
    std::vector<std::pair<misc::Vector<float>, misc::Vector<float>>> m_Edges;
};

}  // namespace oxel::graphics
