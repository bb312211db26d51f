// Drawings for scripts: the renderer's no-clip switch, a sector of a texture and an image with a
// border around it.
#include "game/misc/GameDrawing.h"

#include "framework/core/Application.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/RenderState.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"

#include <algorithm>
#include <cmath>

namespace brim::misc {

namespace {

// Draws straight through the renderer it is given, or, for the no-clip switch, through the
// application's own. A sector is built as a fan of up to eight triangles around the texture's
// centre, one for each eighth of a turn, with the outer points moved along the texture's border
// where an angle cuts an octant; the edge textures go on top afterwards. A bordered image is drawn
// after up to four strips of colour that surround its rectangle on the virtual screen.
constexpr float Pi = 3.1415927f;
constexpr float FullTurn = 2.0f * Pi;
constexpr float Octant = Pi / 4.0f;

const oxel::graphics::Color Opaque(0xFFFFFFFFu);

// A point of the texture's rectangle with its texture coordinate.
struct SectorPoint
{
    oxel::misc::Vector<float> Position;
    oxel::misc::Vector<float> Uv;
};

// Position and texture coordinate move by the same fraction, so the picture is cut at the new
// point and not squeezed towards it.
SectorPoint Between(const SectorPoint& _from, const SectorPoint& _to, float _t)
{
    return {_from.Position + (_to.Position - _from.Position) * _t, _from.Uv + (_to.Uv - _from.Uv) * _t};
}

// The steps apply from left to right: mirror the texture, lift it by its height so that its bottom
// edge lies on the origin, turn it, then move the origin to the texture's centre. Lifting after
// the turn would shift it off the ray. A _mirror of -1 puts it on the other side of the ray.
void RenderSectorEdge(oxel::graphics::CRenderer* _renderer, const oxel::graphics::CTexture* _edge, float _mirror,
                      float _angle, float _width, float _height)
{
    using namespace oxel::misc;
    const float edge_height = static_cast<float>(_edge->GetRect().Height);
    _renderer->PushState();
    _renderer->ApplyMatrix(MatrixScale(_mirror, 1.0f) * MatrixTranslation(0.0f, -edge_height) *
                           MatrixRotation(_angle) * MatrixTranslation(_width / 2.0f, _height / 2.0f));
    _renderer->RenderTexture(_edge, 0.0f, 0.0f, Opaque);
    _renderer->PopState();
}

void FillRect(oxel::graphics::CRenderer* _renderer, float _x, float _y, float _width, float _height,
              const oxel::graphics::Color& _color)
{
    _renderer->RenderFilledPoly4(
        oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(_x, _y, _width, _height)), _color);
}

}  // namespace

void SetRendererSwitch(bool _on)
{
    oxel::core::CApplication* application = oxel::core::g_Application;
    oxel::graphics::CRenderer* renderer = application ? application->GetRenderer() : nullptr;
    if (renderer)
        renderer->SetNoClip(_on);
}

void RenderTextureSector(oxel::graphics::CRenderer* _renderer, const oxel::graphics::CTexture* _texture,
                         const oxel::graphics::CTexture* _edge, float _start, float _end)
{
    // Written as a negated comparison, so that a NaN angle is refused as well.
    if (!_renderer || !_texture || !(_start < _end))
        return;
    _start = std::max(_start, 0.0f);
    _end = std::min(_end, FullTurn);
    const float w = static_cast<float>(_texture->GetRect().Width);
    const float h = static_cast<float>(_texture->GetRect().Height);
    const oxel::graphics::CTexturePiece* piece = _texture->GetPiece(0);
    if (!piece || !(w > 0.0f) || !(h > 0.0f))
        return;
    // Maps 0..w and 0..h linearly onto the texture coordinates of piece 0, which need not run from
    // 0 to 1.
    const auto point = [&](float _x, float _y) {
        return SectorPoint{oxel::misc::Vector<float>(_x, _y),
                           oxel::misc::Vector<float>(piece->TexLeft + (piece->TexRight - piece->TexLeft) * _x / w,
                                                     piece->TexTop + (piece->TexBottom - piece->TexTop) * _y / h)};
    };
    const SectorPoint middle = point(w / 2.0f, h / 2.0f);
    // The outer edge of each octant, clockwise from the top middle.
    const float corners[9][2] = {{w / 2, 0}, {w, 0}, {w, h / 2}, {w, h}, {w / 2, h},
                                 {0, h},     {0, h / 2}, {0, 0}, {w / 2, 0}};
    const float across = (h / 2.0f) / (w / 2.0f);     // a of the octants that meet a top or bottom edge
    const float along = (w / 2.0f) / (h / 2.0f);      // of those that meet a side
    for (int k = 0; k < 8; ++k)
    {
        const float low = k * Octant;
        const float high = (k + 1) * Octant;
        // Both comparisons are strict, so an octant that the range only touches at its border is
        // skipped. A start of exactly Pi / 4 leaves out octant 0 and takes octant 1 from its first
        // corner, with no cut.
        if (!(_start < high && _end > low))
            continue;
        SectorPoint p1 = point(corners[k][0], corners[k][1]);
        SectorPoint p2 = point(corners[k + 1][0], corners[k + 1][1]);
        const bool start_inside = low < _start && _start < high;
        const bool end_inside = low < _end && _end < high;
        if (start_inside || end_inside)
        {
            const float angle = start_inside ? _start : _end;
            const float a = (k == 0 || k == 3 || k == 4 || k == 7) ? across : along;
            // The tangent measures from the middle of a side, which is the first point of even
            // octants and the second of odd ones, hence the 1 - form. In a 100 by 100 texture,
            // where a is 1, a start of Pi / 8 in octant 0 gives t = 0.414 and a cut at (70.7, 0);
            // a start of 3 * Pi / 8 in octant 1 gives t = 0.586 and a cut at (100, 29.3).
            const float t = (k % 2 == 0) ? std::tan(angle - low) * a : 1.0f - std::tan(high - angle) * a;
            const SectorPoint cut = Between(p1, p2, t);
            if (start_inside)
                p1 = cut;
            else
                p2 = cut;
        }
        _renderer->RenderTexturedTriangle(_texture, middle.Position, p1.Position, p2.Position, middle.Uv, p1.Uv,
                                          p2.Uv, Opaque);
    }
    if (_edge)
    {
        // The start ray gets the mirrored edge and the end ray the plain one, so that both lie
        // outside the sector.
        RenderSectorEdge(_renderer, _edge, -1.0f, _start, w, h);
        RenderSectorEdge(_renderer, _edge, 1.0f, _end, w, h);
    }
}

void RenderBorderedImage(oxel::graphics::CRenderer* _renderer, const oxel::graphics::CAnimatedTexture* _image,
                         float _x, float _y, const oxel::graphics::Color& _color,
                         const oxel::misc::Vector<float>* _size)
{
    if (!_renderer || !_image)
        return;
    const oxel::misc::Vector<int> screen = _renderer->GetSourceResolution();
    const float screen_width = static_cast<float>(screen.X);
    const float screen_height = static_cast<float>(screen.Y);
    // These are the image's sides clamped to the screen and serve only the strips; the image
    // itself is drawn at the unclamped position.
    const float left = std::max(_x, 0.0f);
    const float top = std::max(_y, 0.0f);
    const float right = std::min(_x + (_size ? _size->X : static_cast<float>(_image->GetWidth())), screen_width);
    const float bottom = std::min(_y + (_size ? _size->Y : static_cast<float>(_image->GetHeight())), screen_height);
    // The top and bottom strips take the full width, the side strips only the height between them,
    // so none overlap and a translucent colour is not laid twice. On a 1024 by 768 screen, an 800
    // by 600 image at (112, 84) has strips above 84, left of 112, right of 912 and below 684.
    if (top > 0.0f)
        FillRect(_renderer, 0.0f, 0.0f, screen_width, top, _color);
    if (!(right >= 0.0f && bottom >= 0.0f && left < screen_width && top < screen_height))
        return;
    if (left > 0.0f)
        FillRect(_renderer, 0.0f, top, left, bottom - top, _color);
    // These two reach past the screen's right and bottom edges, where nothing shows.
    if (right < screen_width)
        FillRect(_renderer, right, top, screen_width, bottom - top, _color);
    if (bottom < screen_height)
        FillRect(_renderer, 0.0f, bottom, screen_width, screen_height, _color);
    // The frame at time 0 is all this drawing shows, so the image is not advanced.
    oxel::graphics::CTexture* texture = const_cast<oxel::graphics::CAnimatedTexture*>(_image)->GetTexture(0.0f);
    // Without a texture the strips already drawn stay and only the image is left out.
    if (!texture)
        return;
    oxel::graphics::CRenderStateGuard guard(_renderer);
    // The tint is set on the renderer, so the draw calls below pass Opaque and do not apply the
    // colour a second time.
    _renderer->SetColor(_color);
    if (_size)
        _renderer->RenderTexturePoly4(
            texture, oxel::misc::Poly4FromRect(oxel::misc::Rect<float>(_x, _y, _size->X, _size->Y)), Opaque);
    else
        _renderer->RenderTexture(texture, _x, _y, Opaque);
}

}  // namespace brim::misc
