// A cell of the field and its drawing passes.
#include "game/gameplay/FieldCell.h"

#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "game/effects/CursorLight.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/NameTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brim {

namespace {

constexpr float Pi = 3.1415927f;
constexpr float CenterOffset = 41.0f;           // GetCapPos's centre, in whole pixels
constexpr float WobbleMinAmplitude = 0.001f;
constexpr float WobbleMaxPixels = 3.0f;
constexpr float WobbleFallPerSecond = 0.4f;
constexpr float WobbleVerticalRate = 1.8379263877868652f;

}  // namespace

CFieldCell::CFieldCell()
{
    UpdateCapPosition();
}

CFieldCell::~CFieldCell() = default;

void CFieldCell::SetCap(CFieldCap* _cap)
{
    m_Cap.reset(_cap);
}

void CFieldCell::SwapCap(CFieldCell& _other)
{
    m_Cap.swap(_other.m_Cap);
}

void CFieldCell::SetCellPos(int _x, int _y)
{
    m_X = _x;
    m_Y = _y;
    UpdateCapPosition();
}

oxel::misc::Vector<float> CFieldCell::GetCellOffset() const
{
    return oxel::misc::Vector<float>(m_X * CellSize, m_Y * CellSize);
}

oxel::misc::Vector<float> CFieldCell::GetCapPos(bool _center) const
{
    const float c = _center ? CenterOffset : 0.0f;
    return oxel::misc::Vector<float>(m_X * CellSize + c, m_Y * CellSize + c) + m_CapOffset;
}

void CFieldCell::SetCapOffset(const oxel::misc::Vector<float>& _offset)
{
    m_CapOffset = _offset;
    UpdateCapPosition();
}

void CFieldCell::ClearCapEffects()
{
    if (m_Cap)
        m_Cap->ClearEffects();
}

void CFieldCell::Update(float _elapsed_ms)
{
    if (m_Cap)
        m_Cap->UpdateEffects();
    if (m_WobbleAmplitude < WobbleMinAmplitude)
        return;
    const float seconds = _elapsed_ms / 1000.0f;
    m_WobbleTime += seconds;
    const float t = m_WobbleTime;
    m_Wobble = oxel::misc::Vector<float>(std::sin((2.0f * t) * Pi + 1.0f),
                                         std::cos(t * WobbleVerticalRate * Pi + 2.0f))
               * (m_WobbleAmplitude * WobbleMaxPixels);
    m_WobbleAmplitude = std::max(0.0f, m_WobbleAmplitude - seconds * WobbleFallPerSecond);
    UpdateCapPosition();
}

void CFieldCell::UpdateCapPosition()
{
    const oxel::misc::Vector<float> d = m_CapOffset + m_Wobble;
    m_CapMatrix = oxel::misc::MatrixTranslation(m_X * CellSize + d.X, m_Y * CellSize + d.Y);
    m_CenterMatrix = oxel::misc::MatrixTranslation((m_X + 0.5f) * CellSize + d.X, (m_Y + 0.5f) * CellSize + d.Y);
}

void CFieldCell::ApplyMatrix(oxel::graphics::CRenderer* _renderer, bool _center) const
{
    _renderer->ApplyMatrix(_center ? m_CenterMatrix : m_CapMatrix);
}

void CFieldCell::DrawEffectsUnder(oxel::graphics::CRenderer* _renderer) const
{
    // Most caps carry no effect: no state to save for them.
    if (!m_Cap || m_Cap->GetEffectsCount() == 0)
        return;
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, true);
    for (int i = 0; i < m_Cap->GetEffectsCount(); ++i)
        m_Cap->GetEffectAt(i)->DrawUnderCap(_renderer);
}

void CFieldCell::DrawCapImage(oxel::graphics::CRenderer* _renderer) const
{
    if (!m_Cap)
        return;
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, false);
    m_Cap->DrawCap(_renderer);
}

namespace {

// A cap image to draw: the surface its one draw uses, and the field pixels it covers.
struct CapDraw
{
    const CFieldCell* Cell;
    const void* Surface;                        // null: drawn alone, in its place
    float Left, Top, Right, Bottom;
    int Batch;
};

// Fills in what a cap draws when its image is drawn plainly (at its texture's size from one
// surface, moved only); false otherwise, when the cap keeps its place among the others.
bool PlainDraw(const CFieldCell& _cell, const oxel::graphics::CImage& _image, CapDraw& _draw)
{
    const oxel::graphics::CTexture* texture = _image.GetCurrentTexture();
    if (texture == nullptr || texture->GetPieceCount() != 1)
        return false;
    const oxel::misc::Rect<int>& bounds = texture->GetRect();
    const oxel::misc::Rect<float>& rect = _image.GetRect();
    const oxel::misc::Rect<int>& source = _image.GetSourceRect();
    const bool size_plain = (rect.Width == 0.0f && rect.Height == 0.0f) ||
                            (rect.Width == static_cast<float>(bounds.Width) && rect.Height == static_cast<float>(bounds.Height));
    const bool source_plain = source == oxel::misc::Rect<int>(0, 0, 0, 0) || source == bounds;
    if (!size_plain || !source_plain || _image.GetScale() != 1.0f || _image.GetFlags() != 0 ||
        !(_image.GetTransformationMatrix() == oxel::misc::MatrixIdentity()))
        return false;
    const oxel::graphics::CTexturePiece& piece = *texture->GetPiece(0);
    const oxel::misc::Matrix<float>& at = _cell.GetCapMatrix();
    _draw.Surface = piece.GetSurface();
    _draw.Left = at.M[6] + rect.X + static_cast<float>(piece.Offset.X);
    _draw.Top = at.M[7] + rect.Y + static_cast<float>(piece.Offset.Y);
    _draw.Right = _draw.Left + static_cast<float>(piece.Rect.Width);
    _draw.Bottom = _draw.Top + static_cast<float>(piece.Rect.Height);
    return _draw.Surface != nullptr;
}

// Whether two draws may cover one pixel. Caps side by side share an edge only: the rasteriser
// gives each pixel on it to one of them.
bool Overlap(const CapDraw& _a, const CapDraw& _b)
{
    if (_a.Surface == nullptr || _b.Surface == nullptr)
        return true;
    return _a.Left < _b.Right && _b.Left < _a.Right && _a.Top < _b.Bottom && _b.Top < _a.Bottom;
}

}  // namespace

void CFieldCell::DrawCapImages(oxel::graphics::CRenderer* _renderer, const CFieldCell* const* _cells, int _count)
{
    // A field's cells fit on the stack: a frame allocates nothing.
    constexpr int OnStack = 64;
    CapDraw stack_draws[OnStack];
    const void* stack_batches[OnStack];         // the surface of each batch, in drawing order
    std::vector<CapDraw> heap_draws;
    std::vector<const void*> heap_batches;
    CapDraw* draws = stack_draws;
    const void** batches = stack_batches;
    if (_count > OnStack)
    {
        heap_draws.resize(static_cast<size_t>(_count));
        heap_batches.resize(static_cast<size_t>(_count));
        draws = heap_draws.data();
        batches = heap_batches.data();
    }
    int draw_count = 0;
    int batch_count = 0;
    for (int i = 0; i < _count; ++i)
    {
        const CFieldCap* cap = _cells[i]->GetCap();
        const oxel::graphics::CImage* image = cap ? cap->GetDrawnImage() : nullptr;
        if (image == nullptr)
            continue;
        CapDraw draw{_cells[i], nullptr, 0.0f, 0.0f, 0.0f, 0.0f, -1};
        if (!PlainDraw(*_cells[i], *image, draw))
            draw.Surface = nullptr;
        // Joins the latest batch of its surface unless a cap of a batch after that one, which
        // would then be drawn over it, covers it; else starts a batch of its own.
        if (draw.Surface != nullptr)
            for (int b = batch_count - 1; b >= 0; --b)
            {
                if (batches[b] == draw.Surface)
                {
                    draw.Batch = b;
                    break;
                }
                if (std::any_of(draws, draws + draw_count,
                                [&](const CapDraw& _earlier) { return _earlier.Batch == b && Overlap(_earlier, draw); }))
                    break;
            }
        if (draw.Batch < 0)
        {
            draw.Batch = batch_count;
            batches[batch_count++] = draw.Surface;
        }
        draws[draw_count++] = draw;
    }
    for (int b = 0; b < batch_count; ++b)
        for (int i = 0; i < draw_count; ++i)
            if (draws[i].Batch == b)
                draws[i].Cell->DrawCapImage(_renderer);
}

void CFieldCell::DrawSpecular(oxel::graphics::CRenderer* _renderer, const effects::CCursorLight& _light) const
{
    if (!m_Cap)
        return;
    const int type = m_Cap->GetType();
    if (type < 0 || type >= CapImagesCount)
        return;
    const oxel::misc::Vector<float> centre(m_CenterMatrix.M[6], m_CenterMatrix.M[7]);
    if (!_light.IsInRadius(centre))
        return;
    const oxel::graphics::CTexture* const* frames = g_CapSpecularFrames[type];
    // The frames lie centred on the cap: they are drawn from half their size before the centre.
    oxel::misc::Vector<float> draw_pos(-CellSize / 2.0f, -CellSize / 2.0f);
    for (int k = 0; k < SpecularFramesCount; ++k)
        if (frames[k])
        {
            draw_pos = oxel::misc::Vector<float>(-frames[k]->GetRect().Width / 2.0f, -frames[k]->GetRect().Height / 2.0f);
            break;
        }
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, true);
    _light.Calculate(_renderer, centre, frames, draw_pos);
}

void CFieldCell::DrawEffects(oxel::graphics::CRenderer* _renderer) const
{
    // Most caps carry no effect: no state to save for them.
    if (!m_Cap || m_Cap->GetEffectsCount() == 0)
        return;
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, true);
    for (int i = 0; i < m_Cap->GetEffectsCount(); ++i)
        m_Cap->GetEffectAt(i)->Draw(_renderer);
}

void CFieldCell::DrawEffectsTop(oxel::graphics::CRenderer* _renderer) const
{
    // Most caps carry no effect: no state to save for them.
    if (!m_Cap || m_Cap->GetEffectsCount() == 0)
        return;
    oxel::graphics::CRenderStateGuard state(_renderer);
    ApplyMatrix(_renderer, true);
    for (int i = 0; i < m_Cap->GetEffectsCount(); ++i)
        m_Cap->GetEffectAt(i)->DrawShaderPass(_renderer);
}

}  // namespace brim
