// The renderer's draws and its drawing-state operations.
#include "framework/graphics/Renderer.h"

#include "framework/graphics/PixelShader.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/RenderState.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/TextRender.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/Geometry.h"
#include "framework/misc/MathUtils.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cmath>

namespace oxel::graphics {

namespace {

using misc::Rect;
using misc::Vector;

// Turns each draw into vertices for the render cache. A draw multiplies its colour by the state's,
// stops if the result is transparent, builds triangles or a line in virtual-screen coordinates,
// and lets the drawing state map them to window pixels and clip them. What is left goes to the
// cache after the pixel shader and blend mode are set. The vertex lists are members reused by
// successive draws, so a draw must finish with its list before another one fills it. The state
// operations at the end change what later draws read.
constexpr uint32_t VisibleAlpha = 0x1000000;            // packed colours below this are transparent
constexpr int32_t StringBoxPx = 1000;                   // the layout box around a string at a point

// Depth 0, RHW 1 and no specular are the same for each vertex, because positions reach the device
// already transformed and flat.
RenderVertex MakeVertex(float _x, float _y, float _u, float _v, uint32_t _color)
{
    return RenderVertex{_x, _y, 0.0f, 1.0f, _color, 0, _u, _v};
}

// Where the string box starts on one axis for a string aligned at _at (0 centred, 1 at the end,
// anything else at the start), adding the matching text flag to _flags.
float PlaceStringBox(float _at, int32_t _alignment, uint32_t _centre_flag, uint32_t _end_flag, uint32_t& _flags)
{
    // Centring puts half the box on each side of the point: at 300 it runs from -200 to 800, and
    // the text flag centres the text inside it.
    if (_alignment == 0)
    {
        _flags |= _centre_flag;
        return _at - StringBoxPx / 2;
    }
    // The box ends at the point: at 300 it runs from -700 to 300, and the flag pushes the text
    // against that end.
    if (_alignment == 1)
    {
        _flags |= _end_flag;
        return _at - StringBoxPx;
    }
    return _at;
}

// Fills one vertex list per texture piece through _place, which returns false to leave a piece
// out, and clips each; true when any piece keeps a vertex. The lists are kept between draws.
template <typename Place>
bool FillPieceLists(const CTexture& _texture, std::vector<std::vector<RenderVertex>>& _lists, CRenderState& _state,
                    const Vector<float>& _scale, const Vector<float>& _offset, const Place& _place)
{
    const uint32_t count = _texture.GetPieceCount();
    // The lists only grow, so entries beyond this texture's count may hold another texture's
    // vertices. Callers must loop to GetPieceCount, not to the size of the list.
    if (_lists.size() < count)
        _lists.resize(count);
    bool any = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::vector<RenderVertex>& vertices = _lists[i];
        // Cleared before _place is asked, so a piece left out ends with an empty list, which
        // SubmitPiece skips.
        vertices.clear();
        if (!_place(*_texture.GetPiece(i), vertices))
            continue;
        // Called as a statement of its own, not inside the test below, where a short circuit would
        // leave the later pieces unmapped and unclipped.
        _state.TransformAndClip(vertices, _scale, _offset);
        any = any || !vertices.empty();
    }
    return any;
}

}  // namespace

uint32_t CRenderer::DrawColor(const Color& _color) const
{
    Color color = _color;
    color *= m_State->GetColor();
    // Alpha is the top byte, so one comparison with VisibleAlpha tells whether anything shows:
    // 0x00FFFFFF is below it, 0x01000000 is not.
    return static_cast<uint32_t>(color.ToARGB());
}

// Two triangles that share the diagonal from top right to bottom left and turn the same way. Six
// vertices are written because the cache is given a plain triangle list without indices.
void CRenderer::PushQuad(std::vector<RenderVertex>& _vertices, float _left, float _top, float _right,
                         float _bottom, float _u0, float _v0, float _u1, float _v1, uint32_t _color)
{
    _vertices.push_back(MakeVertex(_left, _top, _u0, _v0, _color));
    _vertices.push_back(MakeVertex(_right, _top, _u1, _v0, _color));
    _vertices.push_back(MakeVertex(_left, _bottom, _u0, _v1, _color));
    _vertices.push_back(MakeVertex(_left, _bottom, _u0, _v1, _color));
    _vertices.push_back(MakeVertex(_right, _top, _u1, _v0, _color));
    _vertices.push_back(MakeVertex(_right, _bottom, _u1, _v1, _color));
}

// Maps m_Vertices in place, so the list must be filled afresh for each call; a second Submit would
// transform window pixels again.
void CRenderer::Submit(uint32_t _type)
{
    m_State->TransformAndClip(m_Vertices, m_Scale, m_Offset);
    if (m_Vertices.empty())
        return;
    BeginTextured();
    // Clears the texture an earlier draw may have left set, which would otherwise colour this
    // shape.
    m_Cache->SetTexture(0, nullptr);
    m_Cache->AddTriangles(_type, m_Vertices.data(), static_cast<uint32_t>(m_Vertices.size()));
}

// Sets the shader and the blending from the top of the state stack. Untextured draws go through
// here too. Only BlendAdditive passes true; other values blend the normal way.
void CRenderer::BeginTextured()
{
    m_Cache->SetPixelShader(CPixelShader::FindDeviceHandle(m_State->GetPixelShader()));
    m_Cache->SetAlphaBlend(m_State->GetBlendMode() == BlendAdditive);
}

void CRenderer::SubmitPiece(CSurface* _surface, std::vector<RenderVertex>& _vertices)
{
    if (_vertices.empty() || _surface == nullptr)
        return;
    // An on-demand surface loads here, when first drawn.
    DXTexture* texture = _surface->GetDeviceTexture();
    // Without a device texture just this piece is skipped; the remaining pieces of the texture are
    // still drawn.
    if (texture == nullptr)
        return;
    m_Cache->SetTexture(0, texture);
    m_Cache->AddTriangles(PrimitiveTriangleList, _vertices.data(), static_cast<uint32_t>(_vertices.size()));
}

// Two vertices are fewer than a triangle, so TransformAndClip maps them but leaves them unclipped:
// lines ignore the clip polygon.
void CRenderer::RenderLine(const Vector<float>& _from, const Vector<float>& _to, const Color& _color)
{
    const uint32_t color = DrawColor(_color);
    if (color < VisibleAlpha)
        return;
    m_Vertices.clear();
    m_Vertices.push_back(MakeVertex(_from.X, _from.Y, 0.0f, 0.0f, color));
    m_Vertices.push_back(MakeVertex(_to.X, _to.Y, 0.0f, 0.0f, color));
    Submit(PrimitiveLineList);
}

void RenderRect(CRenderer* _renderer, const Rect<float>& _rect, const Color& _color)
{
    // Each line joins a corner to the one before it, so the four close the outline with each side
    // drawn once.
    const misc::Poly<4> corners = misc::Poly4FromRect(_rect);
    _renderer->RenderLine(corners.Points[0], corners.Points[3], _color);
    _renderer->RenderLine(corners.Points[1], corners.Points[0], _color);
    _renderer->RenderLine(corners.Points[2], corners.Points[1], _color);
    _renderer->RenderLine(corners.Points[3], corners.Points[2], _color);
}

void CRenderer::RenderFilledPoly4(const misc::Poly<4>& _poly, const Color& _color)
{
    const uint32_t color = DrawColor(_color);
    if (color < VisibleAlpha)
        return;
    const Vector<float>* p = _poly.Points;
    m_Vertices.clear();
    // Triangles 0-1-2 and 0-2-3 split the shape along the diagonal from point 0 to point 2. The
    // points must run round the outline, and that diagonal must lie inside it, or the fill spills
    // over the edge.
    for (int index : {0, 1, 2, 0, 2, 3})
        m_Vertices.push_back(MakeVertex(p[index].X, p[index].Y, 0.0f, 0.0f, color));
    Submit(PrimitiveTriangleList);
}

// Draws the texture unscaled, one virtual pixel per texel, with the texture coordinates stored in
// each piece. A piece with offset 256 drawn at x 100 starts at 356.
void CRenderer::RenderTexture(const CTexture* _texture, float _x, float _y, const Color& _color)
{
    if (_texture == nullptr)
        return;
    const uint32_t color = DrawColor(_color);
    if (color < VisibleAlpha)
        return;
    const auto place = [&](const CTexturePiece& _piece, std::vector<RenderVertex>& _vertices) {
        const float left = _x + static_cast<float>(_piece.Offset.X);
        const float top = _y + static_cast<float>(_piece.Offset.Y);
        const float right = left + static_cast<float>(_piece.Rect.Width);
        const float bottom = top + static_cast<float>(_piece.Rect.Height);
        PushQuad(_vertices, left, top, right, bottom, _piece.TexLeft, _piece.TexTop, _piece.TexRight,
                 _piece.TexBottom, color);
        return true;
    };
    if (!FillPieceLists(*_texture, m_PieceVertices, *m_State, m_Scale, m_Offset, place))
        return;
    BeginTextured();
    for (uint32_t i = 0; i < _texture->GetPieceCount(); ++i)
        SubmitPiece(_texture->GetSurface(i), m_PieceVertices[i]);
}

// Stretches a source rectangle of the texture over the destination. As the texture may be spread
// over several surfaces, each piece is cut to the source rectangle and placed by its share of it.
void CRenderer::RenderTexture(const CTexture* _texture, const Rect<float>& _destination, const Rect<int>& _source,
                              const Color& _color)
{
    if (_texture == nullptr)
        return;
    const uint32_t color = DrawColor(_color);
    if (color < VisibleAlpha)
        return;
    // A source with a zero side means no cutting: each piece is used in full, and the zero side
    // takes the texture's own size for the scale.
    const bool whole = _source.Width == 0 || _source.Height == 0;
    const int source_width = _source.Width != 0 ? _source.Width : _texture->GetRect().Width;
    const int source_height = _source.Height != 0 ? _source.Height : _texture->GetRect().Height;
    const float scale_x = _destination.Width / static_cast<float>(source_width);
    const float scale_y = _destination.Height / static_cast<float>(source_height);

    const auto place = [&](const CTexturePiece& _piece, std::vector<RenderVertex>& _vertices) {
        const CSurface* surface = _piece.GetSurface();
        // The surface size divides the texture coordinates below, so an empty surface is left out
        // here.
        if (surface == nullptr || surface->GetWidth() == 0 || surface->GetHeight() == 0)
            return false;

        int texel_x = _piece.Rect.X, texel_y = _piece.Rect.Y;
        int texel_width = _piece.Rect.Width, texel_height = _piece.Rect.Height;
        int local_x = _piece.Offset.X, local_y = _piece.Offset.Y;
        if (!whole)
        {
            // The overlap of piece and source, in texture pixels. With 256-wide pieces at 0 and
            // 256 and a source from 200 to 300, the first piece gives 200 to 256 and the second
            // 256 to 300.
            const int left = std::max(_piece.Offset.X, _source.X);
            const int top = std::max(_piece.Offset.Y, _source.Y);
            const int right = std::min(_piece.Offset.X + _piece.Rect.Width, _source.X + _source.Width);
            const int bottom = std::min(_piece.Offset.Y + _piece.Rect.Height, _source.Y + _source.Height);
            if (right - left <= 0 || bottom - top <= 0)
                return false;
            // The position inside the source sets where the piece lands; the shift inside the
            // piece sets which texels it reads. In that example, drawn 200 wide, the scale is 2:
            // the first piece covers 0 to 112 and the second 112 to 200, so they meet without a
            // gap.
            local_x = left - _source.X;
            local_y = top - _source.Y;
            texel_x += left - _piece.Offset.X;
            texel_y += top - _piece.Offset.Y;
            texel_width = right - left;
            texel_height = bottom - top;
        }
        const float x0 = scale_x * static_cast<float>(local_x) + _destination.X;
        const float y0 = scale_y * static_cast<float>(local_y) + _destination.Y;
        const float x1 = x0 + static_cast<float>(texel_width) * scale_x;
        const float y1 = y0 + static_cast<float>(texel_height) * scale_y;
        const float surface_width = static_cast<float>(surface->GetWidth());
        const float surface_height = static_cast<float>(surface->GetHeight());
        // Coordinates are fractions of the surface, not of the piece or texture: texels 200 to 256
        // on a surface 256 wide give 0.78125 to 1.
        const float u0 = static_cast<float>(texel_x) / surface_width;
        const float u1 = static_cast<float>(texel_x + texel_width) / surface_width;
        const float v0 = static_cast<float>(texel_y) / surface_height;
        const float v1 = static_cast<float>(texel_y + texel_height) / surface_height;
        PushQuad(_vertices, x0, y0, x1, y1, u0, v0, u1, v1, color);
        return true;
    };
    if (!FillPieceLists(*_texture, m_PieceVertices, *m_State, m_Scale, m_Offset, place))
        return;
    BeginTextured();
    for (uint32_t i = 0; i < _texture->GetPieceCount(); ++i)
        SubmitPiece(_texture->GetSurface(i), m_PieceVertices[i]);
}

// Draws a freely shaped quadrilateral as four triangles around its centre. With RHW 1 the texture
// is interpolated linearly in each triangle, so two triangles would bend it visibly along one
// diagonal; the shared centre spreads the distortion over all four sides.
void CRenderer::RenderTexturePoly4(const CTexture* _texture, const misc::Poly<4>& _poly, const Color& _color)
{
    if (_texture == nullptr || _texture->GetPieceCount() == 0)
        return;
    // The corners are matched to the coordinates of a single piece, so a texture of several pieces
    // is not drawn at all; a debug level of 2 or more also shows a message.
    if (_texture->GetPieceCount() >= 2)
    {
        if (GetDebugLevel() >= 2)
            MessageBoxW(nullptr, L"Trying to draw distorted multisurface texture!", L"Error!", MB_OK);
        return;
    }
    const uint32_t color = DrawColor(_color);
    if (color < VisibleAlpha)
        return;
    const CTexturePiece& piece = *_texture->GetPiece(0);
    const Vector<float> centre = misc::Poly4ConvertToAbsPos(_poly, Vector<float>(0.5f, 0.5f));
    const float centre_u = (piece.TexLeft + piece.TexRight) / 2.0f;
    const float centre_v = (piece.TexTop + piece.TexBottom) / 2.0f;
    // Coordinates in corner order: top left, top right, bottom right, bottom left. The polygon's
    // points have to come in the same order or the picture is turned or mirrored.
    const float u[4] = {piece.TexLeft, piece.TexRight, piece.TexRight, piece.TexLeft};
    const float v[4] = {piece.TexTop, piece.TexTop, piece.TexBottom, piece.TexBottom};
    const Vector<float>* p = _poly.Points;

    m_Vertices.clear();
    for (int corner : {0, 1, 2, 3})
    {
        // Adding 3 instead of subtracting 1 keeps the index positive: corner 0 pairs with 3,
        // corner 1 with 0. The loop gives 12 vertices.
        const int previous = (corner + 3) % 4;
        m_Vertices.push_back(MakeVertex(centre.X, centre.Y, centre_u, centre_v, color));
        m_Vertices.push_back(MakeVertex(p[corner].X, p[corner].Y, u[corner], v[corner], color));
        m_Vertices.push_back(MakeVertex(p[previous].X, p[previous].Y, u[previous], v[previous], color));
    }
    m_State->TransformAndClip(m_Vertices, m_Scale, m_Offset);
    if (m_Vertices.empty())
        return;
    BeginTextured();
    SubmitPiece(piece.GetSurface(), m_Vertices);
}

// The texture coordinates are passed on unchanged, so they are fractions of the first piece's
// surface. Only that piece is drawn, however many the texture has.
void CRenderer::RenderTexturedTriangle(const CTexture* _texture, const Vector<float>& _p0, const Vector<float>& _p1,
                                       const Vector<float>& _p2, const Vector<float>& _uv0,
                                       const Vector<float>& _uv1, const Vector<float>& _uv2, const Color& _color)
{
    if (_texture == nullptr || _texture->GetPieceCount() == 0)
        return;
    const uint32_t color = DrawColor(_color);
    if (color < VisibleAlpha)
        return;
    m_Vertices.clear();
    m_Vertices.push_back(MakeVertex(_p0.X, _p0.Y, _uv0.X, _uv0.Y, color));
    m_Vertices.push_back(MakeVertex(_p1.X, _p1.Y, _uv1.X, _uv1.Y, color));
    m_Vertices.push_back(MakeVertex(_p2.X, _p2.Y, _uv2.X, _uv2.Y, color));
    m_State->TransformAndClip(m_Vertices, m_Scale, m_Offset);
    if (m_Vertices.empty())
        return;
    BeginTextured();
    SubmitPiece(_texture->GetSurface(0), m_Vertices);
}

// Draws a frame whose corners keep their size while the edges and the middle are repeated to fill
// the box. The source is cut into three bands per axis, and each crossing of a column and a row is
// one RenderTexture call.
void CRenderer::RenderTextureBox(const CTexture* _texture, const Rect<float>& _destination, const Rect<int>& _source,
                                 const Color& _color)
{
    if (_texture == nullptr || _source.Width <= 0 || _source.Height <= 0)
        return;
    const int w = _source.Width;
    const int h = _source.Height;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    // A box smaller than the source on either axis has no room for unscaled corners, and one of
    // equal size needs no tiling; both are drawn as a single rectangle.
    if (_destination.Width < fw || _destination.Height < fh || (_destination.Width == fw && _destination.Height == fh))
    {
        RenderTexture(_texture, _destination, _source, _color);
        return;
    }

    // Corners take a third rounded down and the middle takes the remainder, so a source of 32
    // splits into 10, 12 and 10. The middle is at least 1 for any positive size, which keeps the
    // divisions below valid.
    const int cw = w / 3;
    const int ch = h / 3;
    const int mw = w - 2 * cw;
    const int mh = h - 2 * ch;
    const float rest_x = _destination.Width - static_cast<float>(2 * cw);
    const float rest_y = _destination.Height - static_cast<float>(2 * ch);
    // Tiles are counted in ints: a box past that range, or of no size at all (NaN), is not drawn.
    constexpr float IntRangeEnd = 2147483648.0f;
    // Written as a negated range check because comparisons with NaN are false, so NaN ends up in
    // the return as well.
    if (!(std::fabs(rest_x) < IntRangeEnd && std::fabs(rest_y) < IntRangeEnd))
        return;
    // Whole middle tiles, then the length left over. A source of 24 has bands of 8; a box of 60
    // leaves 44 between the corners, which makes 5 tiles and a remainder of 4: 8 + 40 + 4 + 8 =
    // 60.
    const int nx = misc::TruncateToInteger<int>(rest_x) / mw;
    const float rx = (rest_x / static_cast<float>(mw) - static_cast<float>(nx)) * static_cast<float>(mw);
    const int ny = misc::TruncateToInteger<int>(rest_y) / mh;
    const float ry = (rest_y / static_cast<float>(mh) - static_cast<float>(ny)) * static_cast<float>(mh);

    auto bands = [](int _origin, int _corner, int _middle, int _count, float _rest, std::vector<BoxBand>& _out) {
        _out.clear();
        _out.push_back({_origin, _corner, static_cast<float>(_corner)});
        for (int i = 0; i < _count; ++i)
            _out.push_back({_origin + _corner, _middle, static_cast<float>(_middle)});
        // The last partial tile reads only as many texels as it is long, so the pattern is cut
        // off, not squeezed. A remainder under 1 has no whole texel and gets no band.
        if (_rest >= 1.0f)
            _out.push_back({_origin + _corner, misc::TruncateToInteger<int>(_rest), _rest});
        _out.push_back({_origin + _corner + _middle, _corner, static_cast<float>(_corner)});
    };
    // The bands have lists of their own because the RenderTexture calls below refill
    // m_PieceVertices while these are being walked.
    bands(_source.X, cw, mw, nx, rx, m_BoxColumns);
    bands(_source.Y, ch, mh, ny, ry, m_BoxRows);

    float y = _destination.Y;
    // Tiles without texels must not reach RenderTexture, which takes a zero source side as the
    // whole texture. The position still advances by the drawn size, which is 0 for such corners.
    for (const BoxBand& row : m_BoxRows)
    {
        float x = _destination.X;
        for (const BoxBand& column : m_BoxColumns)
        {
            // A tile of no source texels (a source under 3 pixels) has nothing to show.
            if (column.Size > 0 && row.Size > 0)
                RenderTexture(_texture, Rect<float>(x, y, column.Drawn, row.Drawn),
                              Rect<int>(column.Start, row.Start, column.Size, row.Size), _color);
            x += column.Drawn;
        }
        y += row.Drawn;
    }
}

bool CRenderer::RenderText(const CFont* _font, const wchar_t* _text, const Rect<int>& _box, uint32_t _flags,
                           uint32_t _length, const Color& _text_color, const Color& _line_background_color,
                           const Color& _selected_text_color, const Color& _selection_color,
                           int32_t _selection_first, int32_t _selection_last)
{
    return m_TextRender->RenderText(this, m_State.get(), _font, _text, _box, _flags, _length, _text_color,
                                    _line_background_color, _selected_text_color, _selection_color,
                                    _selection_first, _selection_last);
}

void CRenderer::RenderString(const CFont* _font, const std::wstring& _text, float _x, float _y,
                             int32_t _horizontal, int32_t _vertical, int32_t, const Color& _text_color,
                             const Color& _line_background_color)
{
    if (_font == nullptr || _text.empty())
        return;
    uint32_t flags = 0;
    // Each call adds its own axis's flag to the same variable, so both must run before flags is
    // handed to RenderText.
    const float x = PlaceStringBox(_x, _horizontal, TextCenterH, TextRight, flags);
    const float y = PlaceStringBox(_y, _vertical, TextCenterV, TextBottom, flags);
    const Color none(0, 0, 0, 0);
    RenderText(_font, _text.c_str(),
               Rect<int>(x, y, StringBoxPx, StringBoxPx), flags, 0,
               _text_color, _line_background_color, none, none, -1, -1);
}

void CRenderer::SetBlendMode(BlendModes _mode)
{
    m_State->SetBlendMode(_mode);
}

BlendModes CRenderer::GetBlendMode() const
{
    return static_cast<BlendModes>(m_State->GetBlendMode());
}

void CRenderer::ApplyMatrix(const misc::Matrix<float>& _matrix)
{
    // Combines with the current matrix instead of replacing it, so successive calls add up until
    // the state is popped or reset. The order of the factors matters: the new matrix stands on the
    // left.
    m_State->SetMatrix(_matrix * m_State->GetMatrix());
}

const misc::Matrix<float>& CRenderer::GetMatrix() const
{
    return m_State->GetMatrix();
}

void CRenderer::SetColor(const Color& _color)
{
    m_State->SetColor(_color);
}

const Color& CRenderer::GetColor() const
{
    return m_State->GetColor();
}

void CRenderer::SetClipPoly(const misc::Poly<4>& _poly)
{
    // The polygon is stored in window pixels with the matrix, scale and offset of this moment, so
    // a later ApplyMatrix moves the draws but not the clip.
    m_State->SetClipPoly(_poly, m_Scale, m_Offset);
}

void CRenderer::PushState()
{
    m_State->Push();
}

void CRenderer::PopState()
{
    m_State->Pop();
}

void CRenderer::SetRenderTarget(CSurface* _surface)
{
    if (_surface == nullptr)
    {
        m_Cache->SetRenderTarget(nullptr);
        // A size of (0, 0) stands for the back buffer, and GetTargetSize then answers with the
        // window's size.
        m_TargetSize = Vector<int>(0, 0);
    }
    else if ((_surface->GetFlags() & CSurface::FlagRenderTarget) != 0)
    {
        // Reached only for render-target surfaces. Any other surface is ignored, and draws keep
        // going to the previous target.
        m_Cache->SetRenderTarget(_surface->GetDeviceTexture());
        m_TargetSize = Vector<int>(static_cast<int>(_surface->GetWidth()), static_cast<int>(_surface->GetHeight()));
    }
}

Vector<int> CRenderer::GetTargetSize() const
{
    if (m_TargetSize.X > 0 || m_TargetSize.Y > 0)
        return m_TargetSize;
    return Vector<int>(static_cast<int>(m_Width), static_cast<int>(m_Height));
}

}  // namespace oxel::graphics
